#pragma once

// Starting outside programs: the one place every program Korvane starts
// (PuTTY, xfreerdp, the SFTP client, puttygen) goes through. Always an
// argument list, never a shell. startProgram starts a program detached from
// Korvane (the user's sessions outlive it); startAttachedProgram keeps it as a
// child whose output and end Korvane reads. Standard input, when given, is
// passed through a pipe and never touches the disk. Failures return false or
// nullptr and say why in error; nothing throws. Tests observe or replace the
// starts through setProgramStarter and setAttachedProgramStarter.

#include "platform/WindowSystem.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QProcess;

namespace korvane::sessions {

struct ProgramStart {
    QString program;
    QStringList arguments;
    QByteArray standardInput;
    QString workingDirectory;
};

// Starts the program; pid receives its process id. On failure returns false
// and error says why.
bool startProgram(const ProgramStart& start, qint64* pid, QString* error);

// Tests: every start goes to the starter instead (which may call
// startRealProgram to let it happen). Empty restores the real start.
using ProgramStarter = std::function<bool(const ProgramStart&, qint64*, QString*)>;
void setProgramStarter(ProgramStarter starter);
bool startRealProgram(const ProgramStart& start, qint64* pid, QString* error);

// Starts a program that stays attached to Korvane, for programs whose output
// and end matter (xfreerdp tells on its output why a connection failed). The
// process belongs to parent, its output and error channels are merged, and
// standardInput is written through a pipe that is then closed. nullptr on
// failure, and error says why. The program ends with Korvane, also when
// Korvane is killed (it gets SIGTERM then); call this on the main thread.
// Tests observe or replace the start through setAttachedProgramStarter.
QProcess* startAttachedProgram(const ProgramStart& start, QObject* parent, QString* error);
using AttachedProgramStarter = std::function<QProcess*(const ProgramStart&, QObject*, QString*)>;
void setAttachedProgramStarter(AttachedProgramStarter starter);
QProcess* startRealAttachedProgram(const ProgramStart& start, QObject* parent, QString* error);

// Starts a program and waits for its main window (about 2.5 s at most),
// parked out of sight at parkSize. Returns false when the program could not be
// started; window is 0 when it showed no window in time.
bool launchProcess(const ProgramStart& start, QSize parkSize, QString* error, qint64* pid,
                   platform::WindowHandle* window);
// The second half of launchProcess, for a caller with work to do while the
// program starts up: waits for the main window of a program started with
// startProgram (about 2.5 s at most), parked at parkSize; 0 when none came.
platform::WindowHandle waitForMainWindow(qint64 pid, QSize parkSize);

// A program beside Korvane's executable (folder/name) when it is there, else
// the one on the search path, else the empty text.
QString findProgram(const QString& folder, const QString& name);

} // namespace korvane::sessions
