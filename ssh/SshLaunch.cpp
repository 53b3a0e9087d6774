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

bool startPutty(SessionHost& host, const catalog::SessionRecord& record, QSize parkSize, qint64* pid,
                platform::WindowHandle* window, QString* error)
{
    *window = 0;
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
    if (!sessions::launchProcess(start, parkSize, &reason, pid, window)) {
        *error = QCoreApplication::translate("ssh", "Cannot start \"%1\": %2").arg(start.program, reason);
        return false;
    }
    return true;
}

SshSessionWindow* openSshSession(SessionHost& host, const catalog::SessionRecord& record, const QString& folderName)
{
    QString error;
    qint64 pid = 0;
    platform::WindowHandle window = 0;
    if (!startPutty(host, record, SshSessionWindow::initialTerminalSize(), &pid, &window, &error)) {
        host.reportError(error);
        return nullptr;
    }
    if (!window)
        return nullptr; // nothing to host: no child, no tab, no number used

    const QString title = host.makeSessionTitle(record.name);
    auto* child = new SshSessionWindow(host, window, pid);
    child->registerSession(record, folderName, title);
    return child;
}

} // namespace korvane::ssh
