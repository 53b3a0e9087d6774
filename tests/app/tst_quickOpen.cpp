// Sessions opened by other ways than the tree, in the real main window: a
// typed server (quick connect) that is in no catalogue until the user saves
// it, and the Recent menu.

#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "catalog/SessionLookup.h"
#include "config/Config.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/SessionDialog.h"
#include "rdp/RdpSessionWindow.h"
#include "sessions/ProgramLauncher.h"
#include "tests/common/DialogScript.h"
#include "tests/common/SessionTreeRows.h"
#include "widgets/ImageButton.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvane;
using namespace korvane::testing;

namespace {

// One call to openSession: the record as passed, and the folder name given with it.
struct Opened {
    catalog::SessionRecord record;
    QString folderName;
};

// What the window asks to open, in order; nothing starts.
class RecordingOpener : public SessionOpener {
public:
    // Each openSession call in order. init clears it for every test.
    QList<Opened> opened;
    // Records the request only, so no session window or program is created while the opener is
    // set.
    void openSession(const catalog::SessionRecord& record, const QString& folder) override
    {
        opened << Opened{record, folder};
    }
    // Notes and the SFTP client are ignored; these tests check only opened sessions.
    void openNote(const catalog::SessionRecord&) override {}
    void openSftpClient(const catalog::SessionRecord&, const QString&) override {}
};

} // namespace

class TestQuickOpen : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Created in init after the catalogue file and configuration are ready, and destroyed first in
    // cleanup.
    std::unique_ptr<MainWindow> m_window;
    // Holds the dialog callbacks a test expects, keyed by the dialog's object name. done() is
    // checked after each scripted step.
    std::unique_ptr<test::DialogScript> m_script;
    // Handed to the main window by pointer in init. saveToCatalogue replaces it with nullptr so
    // real session windows open.
    RecordingOpener m_opener;
    QStringList m_messages;
    QStringList m_keys; // s0 .. s11 in folder Lab

    // Found by object name, because the menu is reached only through the main window's children.
    QMenu* recentSubmenu() const { return m_window->findChild<QMenu*>(QStringLiteral("recentMenu")); }
    // The Recent menu as the user sees it when it opens.
    QStringList recentEntries() const
    {
        QMenu* menu = recentSubmenu();
        // Emitting aboutToShow lets the menu rebuild its entries as it does when opened, without
        // showing a popup. Disabled entries get a "(disabled) " prefix so their state appears in
        // comparisons.
        Q_EMIT menu->aboutToShow();
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isEnabled() ? action->text() : QStringLiteral("(disabled) ") + action->text());
        return texts;
    }

private Q_SLOTS:
    void init()
    {
        // A fresh temporary folder per test holds the catalogue file.
        m_dir = std::make_unique<QTemporaryDir>();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).removeRecursively();
        const QString file = m_dir->filePath(QStringLiteral("quick.dat"));
        {
            // The catalogue is created with the cipher value of the Default profile's
            // SessionCipher setting.
            catalog::Catalog catalog(Config(QStringLiteral("Default")).get(Config::SessionCipher).toString());
            QString error;
            QVERIFY2(catalog.create(file, &error), qPrintable(error));
            catalog::FolderRecord lab;
            lab.key = QStringLiteral("lab");
            // The "&" in the folder name is there for the Recent menu check, where it must show as
            // typed.
            lab.name = QStringLiteral("Lab & Test");
            QVERIFY(catalog.saveFolder(lab, &error));
            m_keys.clear();
            for (int i = 0; i < 12; ++i) {
                catalog::SessionRecord record;
                record.key = QStringLiteral("s%1").arg(i);
                record.folderKey = lab.key;
                // Two-digit names: i = 3 gives "web03" at 127.0.0.4. Only s1 is Remote Desktop;
                // the others are SSH.
                record.name = QStringLiteral("web%1").arg(i, 2, 10, QLatin1Char('0'));
                record.address = QStringLiteral("127.0.0.%1").arg(i + 1);
                record.protocol = i == 1 ? catalog::Protocol::Rdp : catalog::Protocol::Ssh;
                QVERIFY(catalog.saveSession(record, &error));
                m_keys << record.key;
            }
        }
        // Points the profile at the new file before the main window is created, so the window
        // loads it.
        Config(QStringLiteral("Default")).set(Config::SessionFile, file);
        m_messages.clear();
        // Records each message text and answers Ok to all of them.
        setMessageHandler([this](const MessageRequest& request) {
            m_messages << request.text;
            return QMessageBox::Ok;
        });
        m_script = std::make_unique<test::DialogScript>();
        m_opener.opened.clear();
        m_window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        // Set before the window is shown, so every opening from here on is recorded instead of
        // started.
        m_window->setSessionOpener(&m_opener);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Waits until the window has loaded all 12 sessions from the catalogue.
        QTRY_COMPARE(m_window->sessionCatalog().sessionCount(), 12);
    }

    void cleanup()
    {
        m_window.reset();
        m_script.reset();
        setMessageHandler({});
        // Restores the program starter that saveToCatalogue replaces.
        sessions::setAttachedProgramStarter({});
    }

    // A typed server opens as a session with no key; a Remote Desktop one
    // asks for the password first, an SSH one leaves that to PuTTY.
    void quickConnectOpens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("password");
        // Columns: the typed text, then the expected protocol name, address, port and password.
        // The port is empty when none was given, and only the RDP row has a password.
        QTest::newRow("ssh") << "root@127.0.0.1:2222"
                             << "ssh"
                             << "127.0.0.1"
                             << "2222"
                             << "";
        QTest::newRow("ssh, no user") << "ssh://[::1]:22"
                                      << "ssh"
                                      << "::1"
                                      << "22"
                                      << "";
        QTest::newRow("rdp") << "rdp://admin@127.0.0.1"
                             << "rdp"
                             << "127.0.0.1"
                             << ""
                             << "pa ss&word";
    }
    void quickConnectOpens()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, password);
        // Only the RDP row expects the password question, and answers it with the row's password.
        if (!password.isEmpty()) {
            m_script->expect(QStringLiteral("quickConnectPasswordDialog"), [&](QWidget* dialog) {
                test::DialogScript::type(dialog, QStringLiteral("passwordEdit"), password);
                QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->echoMode(),
                         QLineEdit::Password);
                test::DialogScript::click(dialog, QStringLiteral("okButton"));
            });
        }
        QVERIFY(m_window->quickConnect(text));
        QVERIFY(m_script->done());
        QCOMPARE(m_opener.opened.size(), 1);
        const catalog::SessionRecord& record = m_opener.opened.constFirst().record;
        QCOMPARE(QString(catalog::protocolName(record.protocol)), type);
        QCOMPARE(record.address, address);
        // A port of 0 means no port was given, and is shown as an empty string to match the data
        // column.
        QCOMPARE(record.port ? QString::number(record.port) : QString(), port);
        QCOMPARE(record.password, password);
        // An empty key means the session is in no catalogue.
        QVERIFY(record.key.isEmpty());
        QCOMPARE(m_messages, QStringList());
        // In no catalogue, so not among the recent sessions either.
        QCOMPARE(m_window->recentSessionKeys(), QStringList());
    }

    // Hostile or wrong text is refused with the reason, and so is an RDP
    // session whose password question is cancelled; nothing opens.
    void quickConnectRefuses_data()
    {
        QTest::addColumn<QString>("text");
        // Each text is refused. Only "password cancelled" is well formed, and it fails when its
        // password question is cancelled.
        QTest::newRow("option") << "-oProxyCommand=sh@x";
        QTest::newRow("shell") << "root@web;reboot";
        QTest::newRow("blank") << "root@web -pw x";
        QTest::newRow("rdp without user") << "rdp://127.0.0.1";
        QTest::newRow("password cancelled") << "rdp://admin@127.0.0.1";
    }
    void quickConnectRefuses()
    {
        QFETCH(QString, text);
        // Only that row gets the scripted password dialog, and it is clicked away with Cancel.
        const bool asks = QByteArray(QTest::currentDataTag()) == "password cancelled";
        if (asks)
            m_script->expect(QStringLiteral("quickConnectPasswordDialog"), [](QWidget* dialog) {
                test::DialogScript::click(dialog, QStringLiteral("cancelButton"));
            });
        QVERIFY(!m_window->quickConnect(text));
        QCOMPARE(m_opener.opened.size(), 0);
        // A refused text produces exactly one message with the reason. A cancelled password
        // produces none.
        QCOMPARE(m_messages.size(), asks ? 0 : 1);
        QVERIFY(m_script->done());
    }

    // The find box: Ctrl+Enter on a server connects to it and empties the
    // box; hostile text is refused there as well and stays for correcting.
    void quickConnectFromTheFindBox()
    {
        auto* box = m_window->findChild<QLineEdit*>(QStringLiteral("findBox"));
        QVERIFY(box);
        box->setFocus();
        // "-x" after the "@" is refused: one message is shown, nothing opens, and the text stays
        // for correcting.
        QTest::keyClicks(box, QStringLiteral("root@-x"));
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(m_opener.opened.size(), 0);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(box->text(), QStringLiteral("root@-x"));
        box->clear();
        // A good text opens a session with the user, address and port taken apart, and the box is
        // emptied.
        QTest::keyClicks(box, QStringLiteral("ssh://admin@127.0.0.1:2022"));
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(m_opener.opened.size(), 1);
        QCOMPARE(m_opener.opened.constFirst().record.address, QStringLiteral("127.0.0.1"));
        QCOMPARE(m_opener.opened.constFirst().record.port, quint16(2022));
        QCOMPARE(m_opener.opened.constFirst().record.user, QStringLiteral("admin"));
        QVERIFY(box->text().isEmpty());
    }

    // File → Quick Connect…: a refused text keeps the dialog open with the
    // reason under the line; a good one connects.
    void quickConnectDialog()
    {
        // The whole exchange runs inside one dialog. After the refused text the dialog stays open
        // with a reason naming "-x", then the good text is accepted.
        m_script->expect(QStringLiteral("quickConnectDialog"), [](QWidget* dialog) {
            test::DialogScript::type(dialog, QStringLiteral("addressEdit"), QStringLiteral("root@-x"));
            test::DialogScript::click(dialog, QStringLiteral("okButton"));
            QVERIFY(dialog->isVisible());
            auto* reason = dialog->findChild<QLabel*>(QStringLiteral("reasonLabel"));
            QVERIFY(reason->isVisible());
            QVERIFY2(reason->text().contains(QStringLiteral("-x")), qPrintable(reason->text()));
            test::DialogScript::type(dialog, QStringLiteral("addressEdit"), QStringLiteral("root@localhost:2022"));
            test::DialogScript::click(dialog, QStringLiteral("okButton"));
        });
        m_window->findChild<QAction*>(QStringLiteral("quickConnectAction"))->trigger();
        QVERIFY(m_script->done());
        QCOMPARE(m_opener.opened.size(), 1);
        QCOMPARE(m_opener.opened.constFirst().record.address, QStringLiteral("localhost"));
        QCOMPARE(m_opener.opened.constFirst().record.port, quint16(2022));
    }

    // The last ten sessions opened, newest first, by key only; one that is
    // gone drops out, and choosing one opens it.
    void recentMenu()
    {
        // Before anything is opened, the menu holds a single disabled entry.
        QCOMPARE(recentEntries(), QStringList{QStringLiteral("(disabled) No sessions opened yet")});
        for (const QString& key : m_keys)
            QVERIFY(m_window->openSessionByKey(key));
        // s0 to s11 are opened in order, then s3 again, which moves s3 to the front.
        QVERIFY(m_window->openSessionByKey(m_keys.at(3))); // again: moves to the front
        QStringList expected{m_keys.at(3)};
        // Builds the expected ten: s3, then s11 downwards skipping s3, which gives s3, s11, s10,
        // s9, s8, s7, s6, s5, s4, s2.
        for (int i = 11; expected.size() < 10; --i) {
            if (i != 3)
                expected << m_keys.at(i);
        }
        QCOMPARE(m_window->recentSessionKeys(), expected);
        // Only keys are kept: no names, addresses or secrets.
        const QString stored = QSettings(Config(QStringLiteral("Default")).filePath(), QSettings::IniFormat)
                                   .value(QStringLiteral("recent.sessions"))
                                   .toString();
        // Saved as the keys joined by newlines under "recent.sessions".
        QCOMPARE(stored.split(QLatin1Char('\n')), expected);

        const QStringList entries = recentEntries();
        QCOMPARE(entries.size(), 10);
        // The folder's "&" shows as typed, not as a shortcut mark.
        QCOMPARE(entries.constFirst(), QStringLiteral("Lab && Test/web03   127.0.0.4"));

        QString error;
        // Removing s11 from the catalogue drops it from the menu and from the stored keys.
        QVERIFY(m_window->sessionCatalog().removeSession(m_keys.at(11), &error));
        QCOMPARE(recentEntries().size(), 9);
        QVERIFY(!m_window->recentSessionKeys().contains(m_keys.at(11)));

        m_opener.opened.clear();
        // After s11 is removed, action 1 is s10, shown as web10. Choosing it passes its folder's
        // plain name, and moves s10 to the front.
        recentSubmenu()->actions().at(1)->trigger(); // web10
        QCOMPARE(m_opener.opened.size(), 1);
        QCOMPARE(m_opener.opened.constFirst().record.key, m_keys.at(10));
        QCOMPARE(m_opener.opened.constFirst().folderName, QStringLiteral("Lab & Test"));
        QCOMPARE(m_window->recentSessionKeys().constFirst(), m_keys.at(10));
    }

    // A quick session's window offers "Save to Catalogue…" and no notes; the
    // session dialog saves it into the chosen folder, and from then on the
    // window is that session of the catalogue.
    void saveToCatalogue()
    {
        // No recording opener here, so a real Remote Desktop session window opens.
        m_window->setSessionOpener(nullptr);
        // No xfreerdp: the window stays and says why it could not start.
        sessions::setAttachedProgramStarter([](const sessions::ProgramStart&, QObject*, QString* error) {
            *error = QStringLiteral("not started in this test");
            return static_cast<QProcess*>(nullptr);
        });
        m_script->expect(QStringLiteral("quickConnectPasswordDialog"), [](QWidget* dialog) {
            test::DialogScript::type(dialog, QStringLiteral("passwordEdit"), QStringLiteral("s3cret"));
            test::DialogScript::click(dialog, QStringLiteral("okButton"));
        });
        // The RDP text asks for the password, which is typed in the scripted dialog above.
        QVERIFY(m_window->quickConnect(QStringLiteral("rdp://admin@127.0.0.1:3390")));
        QCOMPARE(m_window->clientArea()->subWindowList().size(), 1);
        auto* session = qobject_cast<RdpSessionWindow*>(m_window->clientArea()->subWindowList().constFirst());
        QVERIFY(session);
        QVERIFY(!session->isInCatalogue());
        auto* save = session->findChild<QPushButton*>(QStringLiteral("saveToCatalogueButton"));
        QVERIFY(save && save->isVisible());
        // A session that is not in the catalogue has its note button disabled.
        QVERIFY(!session->findChild<ImageButton*>(QStringLiteral("noteButton"))->isButtonEnabled());

        // Selecting the folder first makes the session dialog save into "Lab & Test".
        node(m_window->sessionTreePanel()->view(), QStringLiteral("Lab & Test")).select();
        QTest::mouseClick(save, Qt::LeftButton);
        QWidget* dialog = nullptr;
        // Polls until the session dialog exists and is shown. The host, port and user come from
        // the quick session.
        QTRY_VERIFY((dialog = SessionDialog::current()) && dialog->isVisible());
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("hostEdit"))->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("portEdit"))->text(), QStringLiteral("3390"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("userEdit"))->text(), QStringLiteral("admin"));
        test::DialogScript::type(dialog, QStringLiteral("serverNameEdit"), QStringLiteral("win-lab"));
        test::DialogScript::click(dialog, QStringLiteral("okButton"));

        // Once saved, the window belongs to the catalogue: the button is hidden, notes are
        // enabled, the title starts with the folder, and the password is kept.
        QTRY_VERIFY(session->isInCatalogue());
        const std::optional<catalog::SessionRecord> saved = m_window->sessionCatalog().session(session->record().key);
        QVERIFY(saved);
        QCOMPARE(saved->name, QStringLiteral("win-lab"));
        QCOMPARE(saved->folderKey, QStringLiteral("lab"));
        QVERIFY(saved->isRdp());
        QCOMPARE(saved->password, QStringLiteral("s3cret"));
        QVERIFY(!save->isVisible());
        QVERIFY(session->findChild<ImageButton*>(QStringLiteral("noteButton"))->isButtonEnabled());
        QVERIFY2(session->windowTitle().startsWith(QStringLiteral("Lab & Test / ")),
                 qPrintable(session->windowTitle()));
        // The session now has a key, so it is the only entry among the recent sessions.
        QCOMPARE(m_window->recentSessionKeys(), QStringList{saved->key});
        QVERIFY(node(m_window->sessionTreePanel()->view(), QStringLiteral("win-lab")));
    }
};

// The .moc include is needed because the Q_OBJECT test class is declared in this .cpp.
QTEST_MAIN(TestQuickOpen)
#include "tst_quickOpen.moc"
