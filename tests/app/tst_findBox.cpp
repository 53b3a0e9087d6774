// The find box above the session tree, in the real main window under Xvfb:
// what each kind of text finds, Korean names by their initial consonants,
// which of the sessions found Enter opens (the best found, or the server
// typed), the tree as it was once the box is emptied, moving through what is
// found and opening it, and the ways the keyboard gets to the box.

#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "catalog/Catalog.h"
#include "catalog/NoteCodec.h"
#include "catalog/SessionRecord.h"
#include "catalog/SessionStore.h"
#include "dialogs/MessageBoxes.h"
#include "tests/common/SessionTreeRows.h"
#include "views/SessionFilterModel.h"
#include "widgets/ConnectLine.h"
#include "widgets/FindBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

class RecordingOpener : public SessionOpener {
public:
    QStringList opened;
    void openSession(const catalog::SessionRecord& record, const QString& folder) override
    {
        opened << QStringLiteral("%1:%2/%3").arg(catalog::protocolName(record.protocol), folder, record.name);
    }
    void openNote(const catalog::SessionRecord&) override {}
    void openSftpClient(const catalog::SessionRecord&, const QString&) override {}
};

QString folderRecord(const QString& cid, const QString& name, const QString& parent = {})
{
    QList<QPair<QString, QString>> members{
        {QStringLiteral("cid"), cid}, {QStringLiteral("cname"), name}, {QStringLiteral("expand"), QString()}};
    if (!parent.isEmpty())
        members.append({QStringLiteral("pcid"), parent});
    return catalog::writeJsonRecord(members);
}

QString sessionRecord(const QString& cid, const QString& sid, const QString& name, const QString& address,
                      const QString& user, const QString& port = QStringLiteral("22"),
                      const QString& type = QStringLiteral("ssh"))
{
    return catalog::writeJsonRecord({{QStringLiteral("cid"), cid},
                                     {QStringLiteral("sid"), sid},
                                     {QStringLiteral("svnm"), name},
                                     {QStringLiteral("svip"), address},
                                     {QStringLiteral("svport"), port},
                                     {QStringLiteral("userid"), user},
                                     {QStringLiteral("password"), QStringLiteral("secret")},
                                     {QStringLiteral("script"), QString()},
                                     {QStringLiteral("stype"), type},
                                     {QStringLiteral("keytype"), QStringLiteral("password")}});
}

// A session of a prepared file: its folder (by name, at the top level), its
// texts and its notes.
struct Server {
    const char* folder;
    const char* name;
    const char* address;
    const char* user;
    const char* port = "22";
    const char* type = "ssh";
    const char* note = "";
};

// Every folder named by the servers, each server in its folder.
void writeServers(const QString& file, const QList<Server>& servers)
{
    catalog::SessionStore db(kCipher);
    db.setSessionFile(file);
    QStringList folders;
    int sid = 0;
    for (const Server& server : servers) {
        const QString folder = QString::fromUtf8(server.folder);
        const QString cid = QStringLiteral("f-") + folder;
        if (!folders.contains(folder)) {
            folders << folder;
            db.saveFolder(cid, folderRecord(cid, folder));
        }
        const QString key = QStringLiteral("s-%1").arg(++sid);
        db.saveSession(cid, key,
                       sessionRecord(cid, key, QString::fromUtf8(server.name), QString::fromUtf8(server.address),
                                     QString::fromUtf8(server.user), QString::fromUtf8(server.port),
                                     QString::fromUtf8(server.type)));
        if (*server.note)
            db.saveNote(key, catalog::writeNoteText({{QStringLiteral("Notes"), QString::fromUtf8(server.note)}}));
    }
}

// Types into a widget as the keyboard does; what a key cannot give (Korean)
// comes as an input method commits it, a character at a time.
void type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QApplication::sendEvent(widget, &event);
        }
    }
}

// Every folder row shown is open.
QStringList closedFolders(QTreeView* tree, const QModelIndex& parent = {})
{
    QStringList closed;
    for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
        const QModelIndex index = tree->model()->index(row, 0, parent);
        if (!index.data(SessionTreeModel::IsFolderRole).toBool())
            continue;
        if (!tree->isExpanded(index))
            closed << index.data().toString();
        closed << closedFolders(tree, index);
    }
    return closed;
}

} // namespace

class TestFindBox : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    RecordingOpener m_opener;

    static QString settingsPath()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Quorlan/Korvane/Default.conf");
    }

    // Production ─ Database (pg-main) · Web (web-01, web-02)
    // Staging (개발 서버, 운영 DB, 뚝섬 프록시, 관제)
    // Lab ─ Deep (kiosk)
    void prepareFile()
    {
        const QString file = m_dir->filePath(QStringLiteral("find.dat"));
        catalog::SessionStore db(kCipher);
        db.setSessionFile(file);
        db.saveFolder(QStringLiteral("f-prod"), folderRecord(QStringLiteral("f-prod"), QStringLiteral("Production")));
        db.saveFolder(QStringLiteral("f-web"),
                      folderRecord(QStringLiteral("f-web"), QStringLiteral("Web"), QStringLiteral("f-prod")));
        db.saveFolder(QStringLiteral("f-db"),
                      folderRecord(QStringLiteral("f-db"), QStringLiteral("Database"), QStringLiteral("f-prod")));
        db.saveFolder(QStringLiteral("f-stage"), folderRecord(QStringLiteral("f-stage"), QStringLiteral("Staging")));
        db.saveFolder(QStringLiteral("f-lab"), folderRecord(QStringLiteral("f-lab"), QStringLiteral("Lab")));
        db.saveFolder(QStringLiteral("f-deep"),
                      folderRecord(QStringLiteral("f-deep"), QStringLiteral("Deep"), QStringLiteral("f-lab")));
        const auto add = [&](const char* cid, const char* sid, const QString& name, const char* address,
                             const char* user) {
            db.saveSession(QString::fromLatin1(cid), QString::fromLatin1(sid),
                           sessionRecord(QString::fromLatin1(cid), QString::fromLatin1(sid), name,
                                         QString::fromLatin1(address), QString::fromLatin1(user)));
        };
        add("f-web", "s-web1", QStringLiteral("web-01"), "web01.invalid", "deploy");
        add("f-web", "s-web2", QStringLiteral("web-02"), "web02.invalid", "deploy");
        add("f-db", "s-pg", QStringLiteral("pg-main"), "pgmain.invalid", "postgres");
        add("f-stage", "s-dev", QStringLiteral("개발 서버"), "127.0.0.7", "admin");
        add("f-stage", "s-ops", QStringLiteral("운영 DB"), "127.0.0.8", "dba");
        add("f-stage", "s-proxy", QStringLiteral("뚝섬 프록시"), "127.0.0.9", "squid");
        add("f-stage", "s-watch", QStringLiteral("관제"), "127.0.0.10", "nms");
        add("f-deep", "s-kiosk", QStringLiteral("kiosk"), "kiosk.invalid", "guest");
        db.saveNote(
            QStringLiteral("s-pg"),
            catalog::writeNoteText({{QStringLiteral("Runbook"), QStringLiteral("Failover: promote the REPLICA")}}));
        QSettings(settingsPath(), QSettings::IniFormat).setValue(QStringLiteral("db"), file);
    }

    // The servers the choice of Enter is tried on. In each case the session
    // Enter should open lies in Zulu, the last folder, and sessions found
    // less well lie in folders shown before it, so the first row found is
    // never the right answer by chance.
    void prepareRankedFile()
    {
        const QString file = m_dir->filePath(QStringLiteral("ranked.dat"));
        writeServers(
            file,
            {
                {"Alpha", "db02", "127.0.0.5", "postgres", "22", "ssh",
                 "Failover: from ops@127.0.0.1:2222, then ops@127.0.0.3:2222 and admin@127.0.0.7. The staging copy "
                 "is named db, see the oracle box."},
                {"Alpha", "db-old", "127.0.0.50", "postgres"},
                {"Alpha", "local-ops", "127.0.0.1", "ops"},
                {"Alpha", "prodweb", "127.0.0.20", "deploy"},
                {"Alpha", "edge", "web.invalid", "deploy"},
                {"Alpha", "mirror", "cache.invalid", "deploy"},
                {"Alpha", "shell", "127.0.0.21", "bastion"},
                {"Alpha", "desk", "127.0.0.7", "admin", "3389", "rdp"},
                {"Lab", "alpha-box", "127.0.0.30", "root"},
                {"Staging", "app-s1", "127.0.0.40", "deploy"},
                {"Zulu", "db", "127.0.0.60", "postgres"},
                {"Zulu", "jump", "bastion.invalid", "ops"},
                {"Zulu", "lab-web", "127.0.0.31", "deploy"},
                {"Zulu", "redis-cache", "127.0.0.32", "redis"},
                {"Zulu", "tunnel", "127.0.0.3", "ops", "2222"},
                {"Zulu", "warehouse", "127.0.0.33", "oracle"},
                {"Zulu", "web-zulu", "127.0.0.34", "deploy"},
            });
        QSettings(settingsPath(), QSettings::IniFormat).setValue(QStringLiteral("db"), file);
    }

    MainWindow* start(const QString& lastRow = QStringLiteral("kiosk"))
    {
        m_window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        m_window->setSessionOpener(&m_opener);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        // The keyboard tests need the window to have it.
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            return nullptr;
        if (!QTest::qWaitFor([&] { return bool(node(tree(), lastRow)); }, 5000))
            return nullptr;
        return m_window.get();
    }
    QTreeView* tree() const { return m_window->sessionTreePanel()->view(); }
    FindBox* box() const { return m_window->sessionTreePanel()->findBox(); }
    ConnectLine* connectLine() const { return m_window->sessionTreePanel()->connectLine(); }
    QString expandSetting(const QString& folderKey) const
    {
        return QSettings(settingsPath(), QSettings::IniFormat).value(folderKey + QStringLiteral("/expand")).toString();
    }
    // Every folder (the view's rows, by name) with whether it is open.
    QStringList expansion() const
    {
        QStringList states;
        for (const char* name : {"Production", "Web", "Database", "Staging", "Lab", "Deep"}) {
            const TreeRow row = node(tree(), QString::fromLatin1(name));
            states << QStringLiteral("%1:%2").arg(QString::fromLatin1(name), row.isExpanded() ? "open" : "closed");
        }
        return states;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).removeRecursively();
        setMessageHandler([](const MessageRequest&) { return QMessageBox::Ok; });
        m_opener.opened.clear();
        prepareFile();
    }

    void cleanup()
    {
        m_window.reset();
        setMessageHandler({});
    }

    void findsByEachText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        const QStringList pg{QStringLiteral("Production"), QStringLiteral("  Database"), QStringLiteral("    pg-main")};
        const QStringList dev{QStringLiteral("Staging"), QStringLiteral("  개발 서버")};
        QTest::newRow("name") << QStringLiteral("web-02")
                              << QStringList{QStringLiteral("Production"), QStringLiteral("  Web"),
                                             QStringLiteral("    web-02")};
        QTest::newRow("address") << QStringLiteral("pgmain.inv") << pg;
        QTest::newRow("loopback address") << QStringLiteral("127.0.0.7") << dev;
        QTest::newRow("user") << QStringLiteral("postgres") << pg;
        QTest::newRow("note text, any case") << QStringLiteral("replica") << pg;
        QTest::newRow("note tab name") << QStringLiteral("runbook") << pg;
        QTest::newRow("not the notes' stored form") << QStringLiteral("\"text\"") << QStringList();
        QTest::newRow("case") << QStringLiteral("WEB-01")
                              << QStringList{QStringLiteral("Production"), QStringLiteral("  Web"),
                                             QStringLiteral("    web-01")};
        // A folder found by its name shows all it holds, the folders in it too.
        QTest::newRow("folder name") << QStringLiteral("datab") << pg;
        QTest::newRow("folder name, nested content")
            << QStringLiteral("lab")
            << QStringList{QStringLiteral("Lab"), QStringLiteral("  Deep"), QStringLiteral("    kiosk")};
        QTest::newRow("session deep down")
            << QStringLiteral("kios")
            << QStringList{QStringLiteral("Lab"), QStringLiteral("  Deep"), QStringLiteral("    kiosk")};
        QTest::newRow("blanks around") << QStringLiteral("  kiosk ")
                                       << QStringList{QStringLiteral("Lab"), QStringLiteral("  Deep"),
                                                      QStringLiteral("    kiosk")};
        QTest::newRow("no match") << QStringLiteral("zzz") << QStringList();
        // Korean names by the consonants their syllables begin with.
        QTest::newRow("initials") << QStringLiteral("ㄱㅂ") << dev;
        QTest::newRow("initials across the blank") << QStringLiteral("ㄱㅂㅅ") << dev;
        QTest::newRow("initials with a blank typed") << QStringLiteral("ㄱㅂ ㅅ") << dev;
        QTest::newRow("syllable then initial") << QStringLiteral("개ㅂ") << dev;
        QTest::newRow("syllables, blank left out") << QStringLiteral("발서") << dev;
        QTest::newRow("last syllable still open") << QStringLiteral("개바") << dev;
        QTest::newRow("final that begins the next") << QStringLiteral("갭") << dev;
        QTest::newRow("vowel still being composed")
            << QStringLiteral("고") << QStringList{QStringLiteral("Staging"), QStringLiteral("  관제")};
        QTest::newRow("both initials ㅇ")
            << QStringLiteral("ㅇㅇ") << QStringList{QStringLiteral("Staging"), QStringLiteral("  운영 DB")};
        QTest::newRow("double consonant")
            << QStringLiteral("ㄸㅅ") << QStringList{QStringLiteral("Staging"), QStringLiteral("  뚝섬 프록시")};
        QTest::newRow("double consonant is its own") << QStringLiteral("ㄷㅅ") << QStringList();
        QTest::newRow("initials in order only") << QStringLiteral("ㅂㄱ") << QStringList();
        QTest::newRow("initials and Latin")
            << QStringLiteral("ㅇd") << QStringList{QStringLiteral("Staging"), QStringLiteral("  운영 DB")};
    }

    void findsByEachText()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QVERIFY(start());
        QVERIFY(!m_window->sessionTreePanel()->filter()->hasKeys()); // nothing kept before the box is used
        box()->setFocus();
        type(box(), typed);
        QCOMPARE(box()->text(), typed);
        QCOMPARE(treeText(tree()), shown);
        QCOMPARE(closedFolders(tree()), QStringList());
        QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("nothingFoundLabel"))->isVisible(), shown.isEmpty());
        // The first session found is the one Enter would open.
        if (!shown.isEmpty())
            QCOMPARE(currentRow(tree()).text(), shown.constLast().trimmed());
    }

    // What is found follows the catalogue while the box holds a text.
    void followsTheCatalogue()
    {
        QVERIFY(start());
        catalog::Catalog& catalog = m_window->sessionCatalog();
        QTest::keyClicks(box(), QStringLiteral("zebra"));
        QCOMPARE(treeText(tree()), QStringList());
        QString error;
        QVERIFY(catalog.saveNote(QStringLiteral("s-web1"),
                                 catalog::writeNoteText({{QStringLiteral("n"), QStringLiteral("feeds the zebra")}}),
                                 &error));
        QTRY_COMPARE(treeText(tree()), (QStringList{QStringLiteral("Production"), QStringLiteral("  Web"),
                                                    QStringLiteral("    web-01")}));
        catalog::SessionRecord renamed = *catalog.session(QStringLiteral("s-dev"));
        renamed.name = QStringLiteral("zebra-dev");
        QVERIFY(catalog.saveSession(renamed, &error));
        QTRY_COMPARE(treeText(tree()),
                     (QStringList{QStringLiteral("Production"), QStringLiteral("  Web"), QStringLiteral("    web-01"),
                                  QStringLiteral("Staging"), QStringLiteral("  zebra-dev")}));
        QCOMPARE(closedFolders(tree()), QStringList());
        QVERIFY(catalog.removeSession(QStringLiteral("s-web1"), &error));
        QTRY_COMPARE(treeText(tree()), (QStringList{QStringLiteral("Staging"), QStringLiteral("  zebra-dev")}));
        // A folder renamed to match shows everything in it; the removal undone brings its notes back.
        catalog::FolderRecord lab = *catalog.folder(QStringLiteral("f-lab"));
        lab.name = QStringLiteral("Zebra lab");
        QVERIFY(catalog.saveFolder(lab, &error));
        QVERIFY(catalog.undo(&error));
        QTRY_COMPARE(treeText(tree()),
                     (QStringList{QStringLiteral("Production"), QStringLiteral("  Web"), QStringLiteral("    web-01"),
                                  QStringLiteral("Staging"), QStringLiteral("  zebra-dev"), QStringLiteral("Zebra lab"),
                                  QStringLiteral("  Deep"), QStringLiteral("    kiosk")}));
    }

    // Emptied, the tree is opened and closed exactly as before (nothing of
    // what finding opened is remembered) and stays on the session chosen.
    void escapeRestoresTheTree()
    {
        QVERIFY(start());
        node(tree(), QStringLiteral("Web")).setExpanded(false);
        node(tree(), QStringLiteral("Production")).setExpanded(false); // Web stays closed inside it
        node(tree(), QStringLiteral("Deep")).setExpanded(false);
        node(tree(), QStringLiteral("개발 서버")).select();
        const QStringList before = expansion();
        QCOMPARE(before, (QStringList{QStringLiteral("Production:closed"), QStringLiteral("Web:closed"),
                                      QStringLiteral("Database:open"), QStringLiteral("Staging:open"),
                                      QStringLiteral("Lab:open"), QStringLiteral("Deep:closed")}));

        box()->setFocus();
        QTest::keyClicks(box(), QStringLiteral("web"));
        QCOMPARE(closedFolders(tree()), QStringList());
        QTest::keyClick(box(), Qt::Key_Down);
        QCOMPARE(currentRow(tree()).text(), QStringLiteral("web-02"));
        QTest::keyClick(box(), Qt::Key_Escape);
        QCOMPARE(box()->text(), QString());
        QVERIFY(box()->hasFocus());
        QCOMPARE(expansion(), before);
        QCOMPARE(expandSetting(QStringLiteral("f-web")), QStringLiteral("0"));
        QCOMPARE(expandSetting(QStringLiteral("f-prod")), QStringLiteral("0"));
        QCOMPARE(expandSetting(QStringLiteral("f-deep")), QStringLiteral("0"));
        QCOMPARE(expandSetting(QStringLiteral("f-lab")), QString()); // never changed by the user
        QCOMPARE(currentRow(tree()).text(), QStringLiteral("web-02"));
        QVERIFY(currentRow(tree()).isSelected());

        // Nothing found: the session chosen before finding stays.
        node(tree(), QStringLiteral("관제")).select();
        QTest::keyClicks(box(), QStringLiteral("nothing like it"));
        QCOMPARE(treeText(tree()), QStringList());
        box()->clear();
        QVERIFY(!m_window->findChild<QLabel*>(QStringLiteral("nothingFoundLabel"))->isVisible());
        QCOMPARE(expansion(), before);
        QCOMPARE(currentRow(tree()).text(), QStringLiteral("관제"));
        // Esc in the empty box hands the keyboard back to the tree.
        QTest::keyClick(box(), Qt::Key_Escape);
        QVERIFY(tree()->hasFocus());
    }

    void downUpAndEnterOpen()
    {
        QVERIFY(start());
        box()->setFocus();
        QTest::keyClicks(box(), QStringLiteral("e"));
        // The best found comes first (web-01: "e" in its name; pg-main and
        // kiosk only by their folders' names), then Down and Up go through
        // the sessions in the order shown, passing the folders over.
        QCOMPARE(currentRow(tree()).text(), QStringLiteral("web-01"));
        QTest::keyClick(box(), Qt::Key_Up);
        QTest::keyClick(box(), Qt::Key_Up);
        QStringList visited{currentRow(tree()).text()};
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(box(), Qt::Key_Down);
            visited << currentRow(tree()).text();
        }
        QCOMPARE(visited, (QStringList{QStringLiteral("kiosk"), QStringLiteral("pg-main"), QStringLiteral("web-01"),
                                       QStringLiteral("web-02"), QStringLiteral("web-02")}));
        QTest::keyClick(box(), Qt::Key_Up);
        QCOMPARE(currentRow(tree()).text(), QStringLiteral("web-01"));
        QVERIFY(box()->hasFocus());
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(m_opener.opened, QStringList{QStringLiteral("ssh:Web/web-01")});
        // A narrower text chooses its best session again.
        QTest::keyClicks(box(), QStringLiteral("b-02"));
        QCOMPARE(currentRow(tree()).text(), QStringLiteral("web-02"));
        QTest::keyClick(box(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_opener.opened, (QStringList{QStringLiteral("ssh:Web/web-01"), QStringLiteral("ssh:Web/web-02")}));
        // Nothing found, and no server to connect to either: Enter opens nothing.
        QTest::keyClicks(box(), QStringLiteral(" x"));
        QVERIFY(connectLine()->isHidden());
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(m_opener.opened.size(), 2);
    }

    // What Enter opens: the session that answers the text best, else the
    // server typed. Each case puts a session found less well before it in
    // the tree.
    void enterOpensTheBestFound_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opens");
        QTest::newRow("exact name before name prefix") << QStringLiteral("db") << QStringLiteral("ssh:Zulu/db");
        QTest::newRow("exact address before a note")
            << QStringLiteral("ops@127.0.0.3:2222") << QStringLiteral("ssh:Zulu/tunnel");
        QTest::newRow("exact address, host alone") << QStringLiteral("127.0.0.5") << QStringLiteral("ssh:Alpha/db02");
        QTest::newRow("name prefix before name, address")
            << QStringLiteral("web") << QStringLiteral("ssh:Zulu/web-zulu");
        QTest::newRow("name before address") << QStringLiteral("cache") << QStringLiteral("ssh:Zulu/redis-cache");
        QTest::newRow("address before user") << QStringLiteral("bastion") << QStringLiteral("ssh:Zulu/jump");
        QTest::newRow("user before note") << QStringLiteral("oracle") << QStringLiteral("ssh:Zulu/warehouse");
        QTest::newRow("folder before note") << QStringLiteral("staging") << QStringLiteral("ssh:Staging/app-s1");
        QTest::newRow("note alone") << QStringLiteral("failover") << QStringLiteral("ssh:Alpha/db02");
        // The two a user met: a server only a note mentions, and a folder's
        // first session before a session named by the text.
        QTest::newRow("server in a note, no session has it")
            << QStringLiteral("ops@127.0.0.1:2222") << QStringLiteral("ssh:/ops@127.0.0.1");
        QTest::newRow("name prefix before folder") << QStringLiteral("lab") << QStringLiteral("ssh:Zulu/lab-web");
        // Every part typed must be the session's own.
        QTest::newRow("user typed is another")
            << QStringLiteral("ops@127.0.0.5") << QStringLiteral("ssh:/ops@127.0.0.5");
        QTest::newRow("protocol typed is another")
            << QStringLiteral("ssh://admin@127.0.0.7") << QStringLiteral("ssh:/admin@127.0.0.7");
        QTest::newRow("host in other case") << QStringLiteral("ops@BASTION.invalid") << QStringLiteral("ssh:Zulu/jump");
        QTest::newRow("a plain word nothing has") << QStringLiteral("nowhere") << QStringLiteral("ssh:/nowhere");
    }

    void enterOpensTheBestFound()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opens);
        prepareRankedFile();
        QVERIFY(start(QStringLiteral("web-zulu")));
        box()->setFocus();
        type(box(), typed);
        const bool connects = opens.startsWith(QLatin1String("ssh:/"));
        // The choice is shown as Enter will take it: the session as the
        // current row, or the connect line.
        QCOMPARE(connectLine()->isChosen(), connects);
        QCOMPARE(connectLine()->isVisible(), connects);
        if (connects) {
            QCOMPARE(connectLine()->text(), QStringLiteral("Connect to %1").arg(typed));
            QVERIFY(!tree()->currentIndex().isValid());
        } else {
            QCOMPARE(QStringLiteral("ssh:%1/%2")
                         .arg(currentRow(tree()).index().parent().data().toString(), currentRow(tree()).text()),
                     opens);
        }
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(m_opener.opened, QStringList{opens});
    }

    // The line offered above the sessions found: Up from the first session
    // reaches it, Down leaves it for the first session, Enter and a click connect.
    void connectLineAmongTheRows()
    {
        prepareRankedFile();
        QVERIFY(start(QStringLiteral("web-zulu")));
        box()->setFocus();
        type(box(), QStringLiteral("127.0.0.2")); // in prodweb's and shell's addresses; no session's own
        QVERIFY(connectLine()->isVisible());
        QVERIFY(!connectLine()->isChosen());
        QCOMPARE(currentRow(tree()).text(), QStringLiteral("prodweb"));
        QTest::keyClick(box(), Qt::Key_Up);
        QVERIFY(connectLine()->isChosen());
        QVERIFY(!tree()->currentIndex().isValid());
        QTest::keyClick(box(), Qt::Key_Up);
        QVERIFY(connectLine()->isChosen());
        QTest::keyClick(box(), Qt::Key_Down);
        QVERIFY(!connectLine()->isChosen());
        QCOMPARE(currentRow(tree()).text(), QStringLiteral("prodweb"));
        QTest::keyClick(box(), Qt::Key_Down);
        QCOMPARE(currentRow(tree()).text(), QStringLiteral("shell"));
        // A session clicked is the choice, no longer the line.
        QTest::keyClick(box(), Qt::Key_Up);
        QTest::keyClick(box(), Qt::Key_Up);
        QVERIFY(connectLine()->isChosen());
        clickRow(tree(), node(tree(), QStringLiteral("shell")));
        QVERIFY(!connectLine()->isChosen());
        box()->setFocus();
        QTest::keyClick(box(), Qt::Key_Up);
        QTest::keyClick(box(), Qt::Key_Up);
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(m_opener.opened, QStringList{QStringLiteral("ssh:/127.0.0.2")});
        QCOMPARE(box()->text(), QString()); // it connected: the tree is back
        QVERIFY(connectLine()->isHidden());

        type(box(), QStringLiteral("admin@127.0.0.9"));
        QTest::mouseClick(connectLine(), Qt::LeftButton);
        QCOMPARE(m_opener.opened,
                 (QStringList{QStringLiteral("ssh:/127.0.0.2"), QStringLiteral("ssh:/admin@127.0.0.9")}));
    }

    // The session chosen is scrolled into view, wherever the tree shows it.
    void bestFoundIsInView()
    {
        QList<Server> servers;
        QList<QByteArray> names; // the texts the servers point at
        for (int i = 0; i < 150; ++i)
            names << QStringLiteral("node-%1").arg(i, 3, 10, QLatin1Char('0')).toUtf8();
        for (const QByteArray& name : std::as_const(names))
            servers.append({"Bulk", name.constData(), "127.0.0.2", "target"});
        servers.append({"Zulu", "target-box", "127.0.0.3", "root"});
        writeServers(m_dir->filePath(QStringLiteral("long.dat")), servers);
        QSettings(settingsPath(), QSettings::IniFormat)
            .setValue(QStringLiteral("db"), m_dir->filePath(QStringLiteral("long.dat")));
        QVERIFY(start(QStringLiteral("target-box")));
        QVERIFY(tree()->viewport()->height() < 150 * 25); // the tree is longer than its window
        box()->setFocus();
        type(box(), QStringLiteral("target")); // every node by its user, target-box by its name
        QCOMPARE(currentRow(tree()).text(), QStringLiteral("target-box"));
        QVERIFY(currentRow(tree()).isSelected());
        QTRY_VERIFY(tree()->viewport()->rect().contains(tree()->visualRect(tree()->currentIndex())));
    }

    void keyboardReachesTheBox()
    {
        QVERIFY(start());
        QAction* find = m_window->findChild<QAction*>(QStringLiteral("findAction"));
        QVERIFY(find);
        QCOMPARE(find->shortcut(), QKeySequence(QKeySequence::Find));

        // A printable key typed in the tree starts finding with it.
        node(tree(), QStringLiteral("web-01")).select();
        tree()->setFocus();
        QTest::keyClicks(tree(), QStringLiteral("ki"));
        QVERIFY(box()->hasFocus());
        QCOMPARE(box()->text(), QStringLiteral("ki"));
        QCOMPARE(treeText(tree()),
                 (QStringList{QStringLiteral("Lab"), QStringLiteral("  Deep"), QStringLiteral("    kiosk")}));
        // The tree's own keys stay the tree's.
        tree()->setFocus();
        QTest::keyClick(tree(), Qt::Key_Return);
        QCOMPARE(m_opener.opened, QStringList{QStringLiteral("ssh:Deep/kiosk")});
        QCOMPARE(box()->text(), QStringLiteral("ki"));

        // Ctrl+F from anywhere in the window: the box, its text selected to type over.
        tree()->setFocus();
        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(box()->hasFocus());
        QCOMPARE(box()->selectedText(), QStringLiteral("ki"));
        // Also when the session list was hidden.
        m_window->findChild<QWidget*>(QStringLiteral("sessionTreePanel"))->hide();
        find->trigger();
        QVERIFY(box()->isVisible());
        QVERIFY(box()->hasFocus());
    }

    // An input method's text counts while it is still being composed, as it
    // is shown in the box.
    void composingCounts()
    {
        QVERIFY(start());
        box()->setFocus();
        const auto compose = [this](const QString& commit, const QString& preedit) {
            QInputMethodEvent event(preedit, {});
            event.setCommitString(commit);
            QApplication::sendEvent(box(), &event);
        };
        const QStringList dev{QStringLiteral("Staging"), QStringLiteral("  개발 서버")};
        compose({}, QStringLiteral("ㄱ"));
        QCOMPARE(treeText(tree()),
                 (QStringList{QStringLiteral("Staging"), QStringLiteral("  개발 서버"), QStringLiteral("  관제")}));
        compose({}, QStringLiteral("개"));
        QCOMPARE(treeText(tree()), dev);
        compose({}, QStringLiteral("갭"));
        QCOMPARE(treeText(tree()), dev);
        compose(QStringLiteral("개"), QStringLiteral("바"));
        QCOMPARE(box()->text(), QStringLiteral("개"));
        QCOMPARE(treeText(tree()), dev);
        compose({}, {}); // composing given up: "개" alone
        QCOMPARE(treeText(tree()), dev);
        QTest::keyClick(box(), Qt::Key_Backspace);
        QCOMPARE(closedFolders(tree()), QStringList());
        QCOMPARE(treeText(tree()).size(), 14); // everything again
    }

    // Ctrl+Enter and the box's connect button hand the text on to connect to;
    // the window connects to what quick connect takes (an SSH server needs no
    // user) and empties the box, and leaves refused text there to correct.
    void asksToConnect_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("address");
        QTest::addColumn<int>("opens");
        QTest::newRow("user@host") << QStringLiteral("admin@db.invalid") << true << 2;
        QTest::newRow("with port") << QStringLiteral("admin@127.0.0.1:2222") << true << 2;
        QTest::newRow("ssh scheme") << QStringLiteral("ssh://admin@127.0.0.1") << true << 2;
        QTest::newRow("rdp scheme, no user") << QStringLiteral("rdp://127.0.0.1:3389") << true << 0;
        QTest::newRow("a name") << QStringLiteral("web-01") << false << 1;
        // The last "@" ends the user: logins such as user@domain are common.
        QTest::newRow("two ats") << QStringLiteral("a@b@c") << false << 1;
        QTest::newRow("blank inside") << QStringLiteral("admin@db host") << false << 0;
        QTest::newRow("port not a number") << QStringLiteral("admin@db:ssh") << false << 0;
    }

    void asksToConnect()
    {
        QFETCH(QString, typed);
        QFETCH(bool, address);
        QFETCH(int, opens);
        QVERIFY(start());
        QSignalSpy asked(box(), &FindBox::quickConnectRequested);
        box()->setFocus();
        type(box(), typed);
        QCOMPARE(box()->connectAction()->isEnabled(), address);
        box()->connectAction()->trigger();
        QCOMPARE(asked.size(), address ? 1 : 0);
        if (box()->text().isEmpty())
            type(box(), typed); // it connected
        QCOMPARE(box()->text(), typed);
        QTest::keyClick(box(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(asked.size(), address ? 2 : 1);
        QCOMPARE(asked.constLast().constFirst().toString(), typed);
        QCOMPARE(m_opener.opened.size(), opens);
        for (const QString& opened : std::as_const(m_opener.opened))
            QVERIFY2(opened.startsWith(QLatin1String("ssh:/")), qPrintable(opened)); // in no folder of the catalogue
        QCOMPARE(box()->text().isEmpty(), opens > 0);
    }
};

QTEST_MAIN(TestFindBox)
#include "tst_findBox.moc"
