#include "sessions/ProgramLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace korvane::sessions {

namespace {

constexpr int kWindowSearchMs = 2500;

ProgramStarter& starter()
{
    static ProgramStarter instance;
    return instance;
}

AttachedProgramStarter& attachedStarter()
{
    static AttachedProgramStarter instance;
    return instance;
}

} // namespace

void setProgramStarter(ProgramStarter s)
{
    starter() = std::move(s);
}

bool startProgram(const ProgramStart& start, qint64* pid, QString* error)
{
    if (starter())
        return starter()(start, pid, error);
    return startRealProgram(start, pid, error);
}

bool startRealProgram(const ProgramStart& start, qint64* pid, QString* error)
{
    QProcess process;
    process.setProgram(start.program);
    process.setArguments(start.arguments);
    process.setWorkingDirectory(start.workingDirectory.isEmpty() ? QFileInfo(start.program).absolutePath()
                                                                 : start.workingDirectory);
    int fds[2] = {-1, -1};
    if (start.standardInput.isEmpty()) {
        process.setStandardInputFile(QProcess::nullDevice());
    } else {
        // A pipe holds the input: it never touches the disk and is gone once read.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        const ssize_t written = ::write(fds[1], start.standardInput.constData(), start.standardInput.size());
        ::close(fds[1]);
        if (written != start.standardInput.size()) {
            ::close(fds[0]);
            *error = QCoreApplication::translate("ssh", "cannot pass the input to the program");
            return false;
        }
        process.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(fds[0]));
    }
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const bool started = process.startDetached(pid);
    if (fds[0] >= 0)
        ::close(fds[0]);
    if (!started)
        *error = process.errorString();
    return started;
}

void setAttachedProgramStarter(AttachedProgramStarter s)
{
    attachedStarter() = std::move(s);
}

QProcess* startAttachedProgram(const ProgramStart& start, QObject* parent, QString* error)
{
    if (attachedStarter())
        return attachedStarter()(start, parent, error);
    return startRealAttachedProgram(start, parent, error);
}

QProcess* startRealAttachedProgram(const ProgramStart& start, QObject* parent, QString* error)
{
    auto* process = new QProcess(parent);
    process->setProgram(start.program);
    process->setArguments(start.arguments);
    if (!start.workingDirectory.isEmpty())
        process->setWorkingDirectory(start.workingDirectory);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The program's window lives inside one of ours: should Korvane die without
    // closing it (a crash, SIGKILL), the kernel ends the program too instead of
    // leaving it running without a window. The signal comes when the thread that
    // forked ends, so this runs on the main thread, which lives as long as
    // Korvane. A Korvane that died before prctl took effect is seen by the
    // parent having changed.
    // A process group of its own: Ctrl+C in the terminal Korvane runs in reaches
    // Korvane alone, which then closes the program in order.
    const pid_t korvane = ::getpid();
    process->setChildProcessModifier([korvane] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != korvane)
            ::raise(SIGTERM);
    });
    if (start.standardInput.isEmpty())
        process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(5000)) {
        *error = process->errorString();
        delete process;
        return nullptr;
    }
    if (!start.standardInput.isEmpty()) {
        // Written from memory into the pipe; it never touches the disk.
        process->write(start.standardInput);
        process->closeWriteChannel();
    }
    return process;
}

bool launchProcess(const ProgramStart& start, QSize parkSize, QString* error, qint64* pid,
                   platform::WindowHandle* window)
{
    *window = 0;
    if (!startProgram(start, pid, error))
        return false;
    *window = waitForMainWindow(*pid, parkSize);
    return true;
}

platform::WindowHandle waitForMainWindow(qint64 pid, QSize parkSize)
{
    return platform::WindowSystem::instance().waitForProcessTopWindow(pid, kWindowSearchMs, parkSize);
}

QString findProgram(const QString& folder, const QString& name)
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + folder + QLatin1Char('/') + name;
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(name);
}

} // namespace korvane::sessions
