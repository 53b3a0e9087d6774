#include "ssh/SshLaunch.h"

#include "sessions/SessionCaption.h"
#include "sessions/SessionHost.h"
#include "sessions/ProgramLauncher.h"
#include "ssh/PuttyArguments.h"
#include "ssh/SshSessionWindow.h"

#include <QCoreApplication>

namespace korvane::ssh {

namespace {
QString& programOverride()
{
    static QString program;
    return program;
}
} // namespace

void testing::setPuttyProgram(const QString& program)
{
    programOverride() = program;
}

QString puttyProgram()
{
    if (!programOverride().isEmpty())
        return programOverride();
    return sessions::findProgram(QStringLiteral("putty"), QStringLiteral("putty"));
}

namespace {

// Starts PuTTY for a session record without waiting for its window.
bool startPuttyProcess(SessionHost& host, const catalog::SessionRecord& record, qint64* pid, QString* error)
{
    const PuttyCommand launch = makePuttyArguments(record, host.sessionFile());
    if (!launch.error.isEmpty()) {
        *error = launch.error;
        return false;
    }
    sessions::ProgramStart start;
    start.program = puttyProgram();
    start.arguments = launch.arguments;
    start.standardInput = launch.standardInput;
    if (start.program.isEmpty()) {
        *error = QCoreApplication::translate("ssh", "PuTTY is not installed: no program \"putty\" was found.");
        return false;
    }
    QString reason;
    if (!sessions::startProgram(start, pid, &reason)) {
        *error = QCoreApplication::translate("ssh", "Cannot start \"%1\": %2").arg(start.program, reason);
        return false;
    }
    return true;
}

} // namespace

bool startPutty(SessionHost& host, const catalog::SessionRecord& record, QSize parkSize, qint64* pid,
                platform::WindowHandle* window, QString* error)
{
    *window = 0;
    if (!startPuttyProcess(host, record, pid, error))
        return false;
    *window = sessions::waitForMainWindow(*pid, parkSize);
    return true;
}

SshSessionWindow* openSshSession(SessionHost& host, const catalog::SessionRecord& record, const QString& folderName)
{
    // PuTTY starts first: nothing of ours stands before it. Its window
    // comes after PuTTY's own start-up, and the session window is built
    // meanwhile, so that only showing it and taking PuTTY's window in are
    // left once that window is there.
    QString error;
    qint64 pid = 0;
    if (!startPuttyProcess(host, record, &pid, &error)) {
        host.reportError(error);
        return nullptr;
    }
    auto* child = new SshSessionWindow(host, pid);
    const platform::WindowHandle window = sessions::waitForMainWindow(pid, SshSessionWindow::initialTerminalSize());
    if (!window) {
        delete child; // nothing to host: no child, no tab, no number used
        return nullptr;
    }
    child->registerSession(record, folderName, host.makeSessionTitle(record.name));
    child->hostPutty(window);
    return child;
}

} // namespace korvane::ssh
