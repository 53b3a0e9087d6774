// The reachability monitor in the real main window, on loopback only: ping
// answers show within a round, also inside a closed folder; a service port
// that answers, one that refuses and an address that is never looked up each
// show their own picture and tooltip; Tools -> Options switches the checks;
// once every mark is known, the tree is not painted again.

#include "app/MainWindow.h"
#include "app/ReachabilityMonitor.h"
#include "app/SessionTreePanel.h"
#include "catalog/SessionRecord.h"
#include "tests/common/SessionTreeRows.h"

#include "dialogs/OptionsDialog.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QHelpEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

QString sessionRecord(const QString& sid, const QString& name, const QString& svip, const QString& type,
                      const QString& port = QStringLiteral("22"), const QString& folder = QStringLiteral("f-a"))
{
    return catalog::writeJsonRecord({{QStringLiteral("cid"), folder},
                                     {QStringLiteral("sid"), sid},
                                     {QStringLiteral("svnm"), name},
                                     {QStringLiteral("svip"), svip},
                                     {QStringLiteral("svport"), port},
                                     {QStringLiteral("userid"), QStringLiteral("admin")},
                                     {QStringLiteral("password"), QString()},
                                     {QStringLiteral("script"), QString()},
                                     {QStringLiteral("stype"), type},
                                     {QStringLiteral("keytype"), QStringLiteral("password")}});
}

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quorlan/Korvane/Default.conf");
}

// A session file of one folder "servers" holding the sessions, made the
// file opened at start-up; the settings hold the values given as well.
bool prepareFile(const QTemporaryDir& dir, const QList<QString>& sessions, const QList<QPair<QString, QString>>& values)
{
    const QString file = dir.filePath(QStringLiteral("catalogue.dat"));
    {
        catalog::SessionStore db(kCipher);
        db.setSessionFile(file);
        db.saveFolder(QStringLiteral("f-a"),
                      catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("f-a")},
                                                {QStringLiteral("cname"), QStringLiteral("servers")},
                                                {QStringLiteral("expand"), QString()}}));
        // A folder inside it.
        db.saveFolder(QStringLiteral("f-in"),
                      catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("f-in")},
                                                {QStringLiteral("cname"), QStringLiteral("inner")},
                                                {QStringLiteral("pcid"), QStringLiteral("f-a")},
                                                {QStringLiteral("expand"), QString()}}));
        int sid = 0;
        for (const QString& record : sessions)
            db.saveSession(catalog::SessionRecord::fromJson(record).folderKey, QStringLiteral("s%1").arg(++sid), record);
    }
    QFile::remove(settingsFile());
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("db"), file);
    for (const auto& [key, value] : values)
        settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString storedSetting(const QString& key)
{
    return QSettings(settingsFile(), QSettings::IniFormat).value(key).toString();
}

// A loopback TCP port, listening or (bound only) refusing; closed with the object.
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            (listening && ::listen(m_fd, 16) != 0) ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    QString port() const { return QString::number(m_port); }
    bool isValid() const { return m_port != 0; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// Counts the paint events of the widgets it filters.
class PaintCount : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Chooses the checks in Tools -> Options and confirms.
void chooseChecks(MainWindow& window, const QString& text)
{
    window.findChild<QAction*>(QStringLiteral("optionsAction"))->trigger();
    QTRY_VERIFY(OptionsDialog::current());
    QDialog* dialog = OptionsDialog::current();
    auto* box = dialog->findChild<QComboBox*>(QStringLiteral("reachChecksCombo"));
    QVERIFY(box);
    box->setCurrentIndex(box->findText(text));
    QCOMPARE(box->currentText(), text);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    QTRY_VERIFY(!OptionsDialog::current());
}

// The tooltip the tree shows over a row.
QString shownToolTip(QTreeView* tree, const TreeRow& row)
{
    QToolTip::hideText();
    const QPoint at = row.rect().center();
    QHelpEvent event(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class TestPingMonitor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loopbackSessionsShowAnswered()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(prepareFile(
            dir,
            {sessionRecord(QStringLiteral("s1"), QStringLiteral("web"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("ssh")),
             sessionRecord(QStringLiteral("s2"), QStringLiteral("dc"), QStringLiteral("::1"), QStringLiteral("rdp")),
             // Would read as an option of the ping program, which then exits 0.
             sessionRecord(QStringLiteral("s3"), QStringLiteral("odd"), QStringLiteral("-V"), QStringLiteral("ssh")),
             sessionRecord(QStringLiteral("s4"), QStringLiteral("deep"), QStringLiteral("127.0.0.2"), QStringLiteral("ssh"),
                           QStringLiteral("22"), QStringLiteral("f-in"))},
            {{QStringLiteral("f-a/expand"), QStringLiteral("0")}, // a closed folder
             {QStringLiteral("monitor.checks"), QStringLiteral("icmp")}}));

        MainWindow window(QStringLiteral("Default"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeView* tree = window.sessionTreePanel()->view();
        TreeRow web = node(tree, QStringLiteral("web"));
        TreeRow dc = node(tree, QStringLiteral("dc"));
        TreeRow odd = node(tree, QStringLiteral("odd"));
        QVERIFY(web && dc && odd);
        QVERIFY(!TreeRow(tree, web.index().parent()).isExpanded());

        // One round: 4 nodes at 150 ms each plus three quick pings.
        QTRY_COMPARE_WITH_TIMEOUT(dc.image(), int(RdpAnsweredIcon), 4000);
        QTRY_COMPARE_WITH_TIMEOUT(web.image(), int(SshAnsweredIcon), 4000);
        // In a folder inside the closed one.
        TreeRow deep = node(tree, QStringLiteral("deep"));
        QVERIFY(deep);
        QTRY_COMPARE_WITH_TIMEOUT(deep.image(), int(SshAnsweredIcon), 4000);
        QTRY_COMPARE_WITH_TIMEOUT(window.reachabilityMonitor()->visitedKey(), odd.key(), 4000);
        QTRY_VERIFY_WITH_TIMEOUT(window.reachabilityMonitor()->visitedKey() != odd.key(), 4000);
        QCOMPARE(odd.image(), int(SshDownIcon));
        // The closed folder shows that something inside it does not answer.
        const TreeRow folder(tree, web.index().parent());
        QCOMPARE(folder.image(), int(FolderClosedIcon));
        QCOMPARE(folder.icon().pixmap(18, 18).toImage(), treeImage(FolderClosedDownIcon).pixmap(18, 18).toImage());

        // The answer shows in the picture, not only in the index.
        QVERIFY(web.icon().pixmap(18, 18).toImage() != treeImage(SshIcon).pixmap(18, 18).toImage());

        // A rebuild keeps the answers until the next ping.
        window.loadSessionList();
        QCOMPARE(node(tree, QStringLiteral("web")).image(), int(SshAnsweredIcon));
        QCOMPARE(node(tree, QStringLiteral("dc")).image(), int(RdpAnsweredIcon));
        QVERIFY(window.reachabilityMonitor()->timer()->isActive());
    }

    // Once every mark is known nothing is painted: the monitor's further
    // visits renew only the tooltips. A folder is told of a session's new
    // mark only when its own picture (the worst mark below it) changes.
    void settledMonitorPaintsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(prepareFile(
            dir,
            {sessionRecord(QStringLiteral("s1"), QStringLiteral("nowhere"), QStringLiteral("kvsvc.invalid"),
                           QStringLiteral("ssh")),
             sessionRecord(QStringLiteral("s2"), QStringLiteral("web"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("ssh")),
             sessionRecord(QStringLiteral("s3"), QStringLiteral("dc"), QStringLiteral("::1"), QStringLiteral("rdp"))},
            {{QStringLiteral("monitor.checks"), QStringLiteral("icmp")}}));

        MainWindow window(QStringLiteral("Default"));
        // Each picture announced for a folder, in turn.
        QHash<QString, QList<qint64>> folderPictures;
        connect(window.sessionTreePanel()->model(), &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& row, const QModelIndex&, const QList<int>& roles) {
                    if (SessionTreeModel::isFolder(row) && roles.contains(Qt::DecorationRole))
                        folderPictures[SessionTreeModel::key(row)]
                            << row.data(Qt::DecorationRole).value<QIcon>().cacheKey();
                });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeView* tree = window.sessionTreePanel()->view();
        TreeRow web = node(tree, QStringLiteral("web"));
        TreeRow dc = node(tree, QStringLiteral("dc"));
        TreeRow nowhere = node(tree, QStringLiteral("nowhere"));
        QVERIFY(web && dc && nowhere);
        QTRY_COMPARE_WITH_TIMEOUT(web.image(), int(SshAnsweredIcon), 4000);
        QTRY_COMPARE_WITH_TIMEOUT(dc.image(), int(RdpAnsweredIcon), 4000);
        QTRY_COMPARE_WITH_TIMEOUT(nowhere.image(), int(SshDownIcon), 4000);
        const TreeRow folder(tree, web.index().parent());
        QCOMPARE(folder.icon().cacheKey(), treeImage(FolderOpenDownIcon).cacheKey());
        const QList<qint64> announced = folderPictures.value(folder.key());
        QVERIFY(!announced.isEmpty());
        for (qsizetype i = 1; i < announced.size(); ++i)
            QVERIFY2(announced.at(i) != announced.at(i - 1), "the folder was told of a picture it already showed");

        QTest::qWait(200); // the last mark painted
        PaintCount paints;
        tree->viewport()->installEventFilter(&paints);
        const QString webChecked = web.index().data(SessionTreeModel::ReachTextRole).toString();
        // More than a round (four rows at 150 ms) and past a second: the
        // tooltip's time of the check has changed.
        QTest::qWait(2000);
        QVERIFY(web.index().data(SessionTreeModel::ReachTextRole).toString() != webChecked);
        QCOMPARE(paints.count, 0);
        QCOMPARE(web.image(), int(SshAnsweredIcon));
    }

    // A file that starts empty: the first session added is checked without
    // the file being opened again.
    void firstSessionOfAnEmptyFileIsChecked()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("empty.dat"));
        {
            catalog::SessionStore db(kCipher);
            db.setSessionFile(file);
            db.initialize();
        }
        QFile::remove(settingsFile());
        {
            QSettings settings(settingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("db"), file);
            settings.setValue(QStringLiteral("monitor.checks"), QStringLiteral("icmp"));
        }

        MainWindow window(QStringLiteral("Default"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The monitor finds no rows and stops.
        QTRY_VERIFY_WITH_TIMEOUT(!window.reachabilityMonitor()->timer()->isActive(), 4000);

        catalog::Catalog& catalog = window.sessionCatalog();
        QString error;
        catalog::FolderRecord folder;
        folder.key = QStringLiteral("f-new");
        folder.name = QStringLiteral("new");
        QVERIFY2(catalog.saveFolder(folder, &error), qPrintable(error));
        catalog::SessionRecord session =
            catalog::SessionRecord::fromJson(sessionRecord(QStringLiteral("s1"), QStringLiteral("web"),
                                                           QStringLiteral("127.0.0.1"), QStringLiteral("ssh"),
                                                           QStringLiteral("22"), QStringLiteral("f-new")));
        QVERIFY2(catalog.saveSession(session, &error), qPrintable(error));
        TreeRow web = node(window.sessionTreePanel()->view(), QStringLiteral("web"));
        QVERIFY(web);
        QTRY_COMPARE_WITH_TIMEOUT(web.image(), int(SshAnsweredIcon), 5000);
    }

    // The service port beside the ping, as a user sees it: pictures and
    // tooltips of a port that answers, one that refuses while the host
    // answers ping, and an address refused before any look-up; then each
    // choice of Tools -> Options.
    void servicePortInTheTree()
    {
        LoopbackPort open(true);
        LoopbackPort closed(false);
        QVERIFY(open.isValid() && closed.isValid());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(prepareFile(dir,
                            {sessionRecord(QStringLiteral("s1"), QStringLiteral("open"), QStringLiteral("127.0.0.1"),
                                           QStringLiteral("ssh"), open.port()),
                             sessionRecord(QStringLiteral("s2"), QStringLiteral("closed"), QStringLiteral("127.0.0.1"),
                                           QStringLiteral("rdp"), closed.port()),
                             sessionRecord(QStringLiteral("s3"), QStringLiteral("nowhere"),
                                           QStringLiteral("kvsvc.invalid"), QStringLiteral("ssh"), QString())},
                            {}));

        MainWindow window(QStringLiteral("Default"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeView* tree = window.sessionTreePanel()->view();
        TreeRow openRow = node(tree, QStringLiteral("open"));
        TreeRow closedRow = node(tree, QStringLiteral("closed"));
        TreeRow nowhereRow = node(tree, QStringLiteral("nowhere"));
        QVERIFY(openRow && closedRow && nowhereRow);
        QCOMPARE(openRow.image(), int(SshIcon)); // not checked yet

        // Both checks, the default.
        QTRY_COMPARE_WITH_TIMEOUT(openRow.image(), int(SshAnsweredIcon), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(closedRow.image(), int(RdpPortSilentIcon), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(nowhereRow.image(), int(SshDownIcon), 5000);
        const QString time = QStringLiteral("Last check \\d\\d:\\d\\d:\\d\\d\n");
        const QString rtt = QStringLiteral("answered in \\d+(\\.\\d+)? ms");
        const QList<QPair<TreeRow, QString>> tips{
            {openRow, QStringLiteral("open 127\\.0\\.0\\.1/%1\n").arg(open.port()) + time + QStringLiteral("Ping: ") +
                          rtt + QStringLiteral("\nPort %1: ").arg(open.port()) + rtt},
            {closedRow, QStringLiteral("closed 127\\.0\\.0\\.1/%1\n").arg(closed.port()) + time +
                            QStringLiteral("Ping: ") + rtt + QStringLiteral("\nPort %1: refused").arg(closed.port())},
            // A session without a port of its own shows the port it connects to.
            {nowhereRow, QStringLiteral("nowhere kvsvc\\.invalid/22\n") + time +
                             QStringLiteral("Ping: not a server address\nPort 22: not a server address")},
        };
        // An answering port settles the picture at once; the host's ping may
        // still be out then (the open session is visited last, and its echo
        // comes back on the pinger's thread after the connect has). The
        // tooltip is complete once both answers are in.
        for (const auto& [row, pattern] : tips) {
            const QRegularExpression expected(QLatin1Char('^') + pattern + QLatin1Char('$'));
            QString shown;
            QTRY_VERIFY2_WITH_TIMEOUT(expected.match(shown = shownToolTip(tree, row)).hasMatch(), qPrintable(shown),
                                      5000);
        }
        // Each state has a picture of its own.
        QList<QImage> pictures;
        for (int icon : {SshIcon, SshAnsweredIcon, SshPortSilentIcon, SshDownIcon})
            pictures << treeImage(icon).pixmap(18, 18).toImage();
        for (int i = 0; i < pictures.size(); ++i) {
            for (int j = i + 1; j < pictures.size(); ++j)
                QVERIFY(pictures[i] != pictures[j]);
        }
        QCOMPARE(closedRow.icon().pixmap(18, 18).toImage(), treeImage(RdpPortSilentIcon).pixmap(18, 18).toImage());
        QCOMPARE(TreeRow(tree, openRow.index().parent()).icon().pixmap(18, 18).toImage(),
                 treeImage(FolderOpenDownIcon).pixmap(18, 18).toImage());

        // TCP only: the refused port is all that counts.
        chooseChecks(window, QStringLiteral("TCP only"));
        QCOMPARE(storedSetting(QStringLiteral("monitor.checks")), QStringLiteral("tcp"));
        QTRY_COMPARE(closedRow.image(), int(RdpDownIcon));
        QCOMPARE(openRow.image(), int(SshAnsweredIcon));
        QVERIFY(!shownToolTip(tree, closedRow).contains(QLatin1String("Ping")));

        // ICMP only: the host answers.
        chooseChecks(window, QStringLiteral("ICMP only"));
        QCOMPARE(storedSetting(QStringLiteral("monitor.checks")), QStringLiteral("icmp"));
        QTRY_COMPARE(closedRow.image(), int(RdpAnsweredIcon));
        QCOMPARE(nowhereRow.image(), int(SshDownIcon));
        QVERIFY(!shownToolTip(tree, openRow).contains(QLatin1String("Port")));

        // The dialog shows the stored choice the next time.
        window.findChild<QAction*>(QStringLiteral("optionsAction"))->trigger();
        QTRY_VERIFY(OptionsDialog::current());
        QCOMPARE(OptionsDialog::current()->findChild<QComboBox*>(QStringLiteral("reachChecksCombo"))->currentText(),
                 QStringLiteral("ICMP only"));
        OptionsDialog::current()->close();
        chooseChecks(window, QStringLiteral("Both ICMP and TCP"));
        QCOMPARE(storedSetting(QStringLiteral("monitor.checks")), QStringLiteral("both"));
        QTRY_COMPARE(closedRow.image(), int(RdpPortSilentIcon));
    }
};

QTEST_MAIN(TestPingMonitor)
#include "tst_pingMonitor.moc"
