#pragma once

// Starting outside programs. Every program Korvane starts goes through
// StartProgram: an argument list, never a shell, detached from Korvane (the
// user's sessions outlive it), optionally with bytes on its standard input.
// Tests observe or replace the start through SetProgramStarter.

#include "platform/WindowSystem.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QProcess;

namespace korvane::ssh {

struct ProgramStart {
    QString program;
    QStringList arguments;
    QByteArray standardInput;
    QString workingDirectory;
};

// Starts the program; pid receives its process id. On failure returns false
// and error says why.
bool StartProgram(const ProgramStart& start, qint64* pid, QString* error);

// Tests: every start goes to the starter instead (which may call
// StartRealProgram to let it happen). Empty restores the real start.
using ProgramStarter = std::function<bool(const ProgramStart&, qint64*, QString*)>;
void SetProgramStarter(ProgramStarter starter);
bool StartRealProgram(const ProgramStart& start, qint64* pid, QString* error);

// Starts a program that stays attached to Korvane, for programs whose output
// and end matter (xfreerdp tells on its output why a connection failed). The
// process belongs to parent, its output and error channels are merged, and
// standardInput is written through a pipe that is then closed. nullptr on
// failure, and error says why. Tests observe or replace the start through
// SetAttachedProgramStarter.
QProcess* StartAttachedProgram(const ProgramStart& start, QObject* parent, QString* error);
using AttachedProgramStarter = std::function<QProcess*(const ProgramStart&, QObject*, QString*)>;
void SetAttachedProgramStarter(AttachedProgramStarter starter);
QProcess* StartRealAttachedProgram(const ProgramStart& start, QObject* parent, QString* error);

// Starts a program and waits for its main window (about 2.5 s at most),
// parked out of sight at parkSize. Returns false when the program could not be
// started; window is 0 when it showed no window in time.
bool LaunchProcess(const ProgramStart& start, QSize parkSize, QString* error, qint64* pid,
                   platform::WindowHandle* window);

// A program beside Korvane's executable (folder/name) when it is there, else
// the one on the search path, else the empty text.
QString FindProgram(const QString& folder, const QString& name);

} // namespace korvane::ssh
