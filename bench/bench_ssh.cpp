// SSH session start-up benchmark (needs a display and PuTTY; scripts run it
// under its own Xvfb): from "open the session" to PuTTY's window mapped inside
// Korvane's child window, against PuTTY started alone until its own window is
// mapped on the desktop (the floor), in the same run. Goal: at most 1.15x.
//
// PuTTY connects to a socket on 127.0.0.1 that listens and never answers, so
// both stay waiting for the server's greeting once their window is up.
//
// usage: bench_ssh

#include "BenchUtil.h"

#include "platform/WindowSystem.h"
#include "app/MainWindow.h"
#include "sessions/ProgramLauncher.h"
#include "ssh/SshSessionWindow.h"
#include "ssh/SshLaunch.h"
#include "catalog/SessionRecord.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace korvane;
using namespace korvane::bench;
using platform::WindowSystem;

namespace {

int silentServer()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 64);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    WindowSystem& ws = WindowSystem::instance();
    const QString putty = ssh::puttyProgram();
    if (!ws.isAvailable() || putty.isEmpty()) {
        std::printf("skipped: needs an X display and PuTTY\n");
        return 0;
    }
    const int port = silentServer();

    MainWindow window(QStringLiteral("Bench"));
    window.resize(1200, 800);
    window.show();
    const catalog::SessionRecord item = catalog::SessionRecord::fromJson(
        catalog::writeJsonRecord({{QStringLiteral("svnm"), QStringLiteral("bench")},
                                  {QStringLiteral("svip"), QStringLiteral("127.0.0.1")},
                                  {QStringLiteral("svport"), QString::number(port)},
                                  {QStringLiteral("userid"), QStringLiteral("nobody")},
                                  {QStringLiteral("password"), QStringLiteral("x")},
                                  {QStringLiteral("stype"), QStringLiteral("ssh")}}));

    auto alone = [&]() -> double {
        QElapsedTimer timer;
        timer.start();
        sessions::ProgramStart start{putty, {QStringLiteral("-ssh"), QStringLiteral("-l"), QStringLiteral("nobody"),
                                         QStringLiteral("-P"), QString::number(port), QStringLiteral("127.0.0.1")},
                                 {}, {}};
        qint64 pid = 0;
        QString error;
        if (!sessions::startRealProgram(start, &pid, &error))
            return -1;
        platform::WindowHandle shown = 0;
        waitFor(5000, [&] {
            shown = ws.processTopWindow(pid);
            return shown && ws.isViewable(shown);
        });
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        ::kill(static_cast<pid_t>(pid), SIGTERM); // ours: started just above
        return ms;
    };
    auto hosted = [&]() -> double {
        QElapsedTimer timer;
        timer.start();
        SshSessionWindow* child = ssh::openSshSession(window, item, QString());
        if (!child)
            return -1;
        waitFor(5000, [&] { return ws.isViewable(child->puttyWindow()); });
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const qint64 pid = child->puttyPid();
        delete child;
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        return ms;
    };

    alone(); // warm: PuTTY's files in the page cache for both
    hosted();
    std::vector<double> floorRuns, hostedRuns;
    for (int i = 0; i < 9; ++i) {
        floorRuns.push_back(alone());
        hostedRuns.push_back(hosted());
    }
    const double floor = median(floorRuns);
    const double ours = median(hostedRuns);
    std::printf("SSH session: start to PuTTY's window mapped (median of 9)\n");
    std::printf("  floor    PuTTY alone, mapped on the desktop     %7.1f ms\n", floor);
    std::printf("  Korvane  opened, adopted and mapped inside      %7.1f ms\n", ours);
    std::printf("  ratio    %.2fx the floor (goal <= 1.15x)  %s\n", ours / floor, ours / floor <= 1.15 ? "ok" : "OVER GOAL");
    window.close();
    return 0;
}
