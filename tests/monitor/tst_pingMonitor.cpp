// The reachability monitor in the real main window: sessions on loopback show
// the answered pictures within a round, also inside a closed folder.

#include "app/MainWindow.h"
#include "catalog/SessionRecord.h"
#include "tests/common/SessionTreeRows.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

QString sessionRecord(const QString& sid, const QString& name, const QString& svip, const QString& type)
{
    return catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("f-a")},
                                     {QStringLiteral("sid"), sid},
                                     {QStringLiteral("svnm"), name},
                                     {QStringLiteral("svip"), svip},
                                     {QStringLiteral("svport"), QStringLiteral("22")},
                                     {QStringLiteral("userid"), QStringLiteral("admin")},
                                     {QStringLiteral("password"), QString()},
                                     {QStringLiteral("script"), QString()},
                                     {QStringLiteral("stype"), type},
                                     {QStringLiteral("keytype"), QStringLiteral("password")}});
}


} // namespace

class TestPingMonitor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loopbackSessionsShowAnswered()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("catalogue.dat"));
        {
            catalog::SessionStore db(kCipher);
            db.setSessionFile(file);
            db.saveFolder(QStringLiteral("f-a"),
                          catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("f-a")},
                                                    {QStringLiteral("cname"), QStringLiteral("servers")},
                                                    {QStringLiteral("expand"), QString()}}));
            db.saveSession(QStringLiteral("f-a"), QStringLiteral("s1"),
                          sessionRecord(QStringLiteral("s1"), QStringLiteral("web"), QStringLiteral("127.0.0.1"), QStringLiteral("ssh")));
            db.saveSession(QStringLiteral("f-a"), QStringLiteral("s2"),
                          sessionRecord(QStringLiteral("s2"), QStringLiteral("dc"), QStringLiteral("::1"), QStringLiteral("rdp")));
            // Would read as an option of the ping program, which then exits 0.
            db.saveSession(QStringLiteral("f-a"), QStringLiteral("s3"),
                          sessionRecord(QStringLiteral("s3"), QStringLiteral("odd"), QStringLiteral("-V"), QStringLiteral("ssh")));
        }
        QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                               QStringLiteral("/Quorlan/Korvane/Default.conf"),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("db"), file);
        settings.setValue(QStringLiteral("f-a/expand"), QStringLiteral("0"));  // a closed folder
        settings.sync();

        MainWindow window(QStringLiteral("Default"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeView* tree = window.sessionTree();
        TreeRow web = node(tree, QStringLiteral("web"));
        TreeRow dc = node(tree, QStringLiteral("dc"));
        TreeRow odd = node(tree, QStringLiteral("odd"));
        QVERIFY(web && dc && odd);
        QVERIFY(!TreeRow(tree, web.index().parent()).isExpanded());

        // One round: 4 nodes at 150 ms each plus three quick pings.
        QTRY_COMPARE_WITH_TIMEOUT(dc.image(), int(RdpAnsweredIcon), 4000);
        QTRY_COMPARE_WITH_TIMEOUT(web.image(), int(SshAnsweredIcon), 4000);
        QTRY_COMPARE_WITH_TIMEOUT(window.pingedKey(), odd.key(), 4000);
        QTRY_VERIFY_WITH_TIMEOUT(window.pingedKey() != odd.key(), 4000);
        QCOMPARE(odd.image(), int(SshIcon));

        // The answer shows in the picture, not only in the index.
        QVERIFY(web.icon().pixmap(18, 18).toImage() != treeImage(SshIcon).pixmap(18, 18).toImage());

        // A rebuild keeps the answers until the next ping.
        window.loadSessionList();
        QCOMPARE(node(tree, QStringLiteral("web")).image(), int(SshAnsweredIcon));
        QCOMPARE(node(tree, QStringLiteral("dc")).image(), int(RdpAnsweredIcon));
        QVERIFY(window.pingTimer()->isActive());
    }
};

QTEST_MAIN(TestPingMonitor)
#include "tst_pingMonitor.moc"
