// Korvane with one SSH and one Remote Desktop session open and connected,
// ending on signals as the program does. Prints PuTTY's process id and
// window and xfreerdp's process id once both sessions are up, then runs until
// a signal ends it (or kills it). The exit test sends the signals.
//
// With "connecting" it does not wait for the Remote Desktop session to show
// its picture, only for xfreerdp to run (a server that never answers).
//
// usage: session_holder SSH-SESSION-NAME RDP-SESSION-NAME [connecting]

#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "rdp/RdpCertificateDialog.h"
#include "rdp/RdpSessionWindow.h"
#include "ssh/SshSessionWindow.h"
#include "tests/common/SessionTreeRows.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <cstdio>

using namespace korvane;
using namespace korvane::testing;

namespace {

template <typename Session>
Session* openSession(MainWindow& window, const QString& name)
{
    const TreeRow found = node(window.sessionTreePanel()->view(), name);
    if (!found)
        return nullptr;
    found.select();
    window.findChild<QAction*>(QStringLiteral("openSessionAction"))->trigger();
    const QList<QMdiSubWindow*> children = window.clientArea()->subWindowList();
    return children.isEmpty() ? nullptr : qobject_cast<Session*>(children.constLast());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    // The test's own server presents a certificate of its own.
    rdp::setCertificateHandler([](const rdp::CertificateRequest&) { return rdp::CertificateAnswer::AcceptOnce; });
    MainWindow window(QStringLiteral("Default"));
    window.exitOnSignals();
    window.show();
    if (!QTest::qWaitFor([&] { return bool(node(window.sessionTreePanel()->view(), QString::fromLocal8Bit(argv[1]))); }, 10000))
        return 3;
    auto* ssh = openSession<SshSessionWindow>(window, QString::fromLocal8Bit(argv[1]));
    auto* rdp = openSession<RdpSessionWindow>(window, QString::fromLocal8Bit(argv[2]));
    if (!ssh || !rdp)
        return 4;
    const bool connecting = argc > 3 && qstrcmp(argv[3], "connecting") == 0;
    if (!QTest::qWaitFor([&] { return ssh->puttyWindow() != 0 && rdp->processId() > 0 && (connecting || rdp->remoteWindow() != 0); },
                         30000)) {
        std::fprintf(stderr, "not connected: %s\n", qPrintable(rdp->message()));
        return 5;
    }
    std::printf("%lld %llu %lld\n", ssh->puttyPid(), static_cast<unsigned long long>(ssh->puttyWindow()),
                rdp->processId());
    std::fflush(stdout);
    return QApplication::exec();
}
