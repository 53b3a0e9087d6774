// Opens one SSH session of the catalogue named by the settings, prints PuTTY's
// process id and window, and dies without any cleanup, as a crash would. The
// SSH test checks that the session lives on.
//
// usage: ssh_survivor SESSION-NAME

#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "ssh/SshSessionWindow.h"
#include "tests/common/SessionTreeRows.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>
#include <cstdio>

using namespace korvane;
using namespace korvane::testing;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    MainWindow window(QStringLiteral("Default"));
    window.show();
    const TreeRow found = node(window.sessionTreePanel()->view(), QString::fromLocal8Bit(argv[1]));
    if (!found)
        return 3;
    found.select();
    window.findChild<QAction*>(QStringLiteral("openSessionAction"))->trigger();
    const QList<QMdiSubWindow*> children = window.clientArea()->subWindowList();
    auto* session = children.isEmpty() ? nullptr : qobject_cast<SshSessionWindow*>(children.constFirst());
    if (!session)
        return 4;
    // Let the window be adopted before dying.
    QTimer::singleShot(500, [session] {
        std::printf("%lld %llu\n", session->puttyPid(), static_cast<unsigned long long>(session->puttyWindow()));
        std::fflush(stdout);
        std::raise(SIGKILL);
    });
    return QApplication::exec();
}
