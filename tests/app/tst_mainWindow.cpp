// The real main window under Xvfb: start-up, settings, session file commands,
// the session tree and the dialogs it opens.

#include "widgets/ImageButton.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/SessionDialog.h"
#include "app/FileDialogs.h"
#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "app/ReachabilityMonitor.h"
#include "catalog/Catalog.h"
#include "catalog/SessionRecord.h"
#include "catalog/SessionStore.h"
#include "catalog/RecordJson.h"
#include "tests/common/DialogScript.h"
#include "tests/common/SessionTreeRows.h"
#include "tests/common/SessionWindowEffects.h"
#include "catalog/FileKey.h"
#include "catalog/SqlCipher.h"
#include "notes/NoteWindow.h"
#include "rdp/RdpCertificateDialog.h"
#include "rdp/RdpSessionWindow.h"
#include "sessions/ProgramLauncher.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <QStyleOptionButton>

#include <cmath>
#include <memory>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Passphrase given to every SessionStore and Catalog these tests open; files initialised with
// another string are the foreign files of the open and unlock tests.
const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

// Records what the tree asks to open, in order.
class RecordingOpener : public SessionOpener {
public:
    // One entry per request: protocol:name for a session, note:name for notes and ftp-client:name
    // for an SFTP client, so dc opened over Remote Desktop reads rdp:dc.
    QStringList opened;
    // The second argument is ignored, so only the record shapes the entry.
    void openSession(const catalog::SessionRecord& record, const QString&) override
    {
        opened << catalog::protocolName(record.protocol) + QLatin1Char(':') + record.name;
    }
    void openNote(const catalog::SessionRecord& record) override { opened << QStringLiteral("note:") + record.name; }
    void openSftpClient(const catalog::SessionRecord& record, const QString& client) override
    {
        opened << QStringLiteral("ftp-%1:%2").arg(client, record.name);
    }
};

// JSON record of a folder without a pcid key and with an empty expand field; prepareNestedFile
// adds pcid for folders inside others.
QString folderRecord(const QString& cid, const QString& name)
{
    return catalog::writeJsonRecord(
        {{QStringLiteral("cid"), cid}, {QStringLiteral("cname"), name}, {QStringLiteral("expand"), QString()}});
}

// JSON record of a session with user admin, password secret and password authentication; the port
// is 3389 for type rdp and 22 for any other type. The CSV tests look for secret in the export to
// tell whether passwords were written.
QString sessionRecord(const QString& cid, const QString& sid, const QString& name, const QString& type)
{
    return catalog::writeJsonRecord(
        {{QStringLiteral("cid"), cid},
         {QStringLiteral("sid"), sid},
         {QStringLiteral("svnm"), name},
         // Never answers, and is never looked up: the icons stay as loaded.
         {QStringLiteral("svip"), name + QStringLiteral(".invalid")},
         {QStringLiteral("svport"), type == QLatin1String("rdp") ? QStringLiteral("3389") : QStringLiteral("22")},
         {QStringLiteral("userid"), QStringLiteral("admin")},
         {QStringLiteral("password"), QStringLiteral("secret")},
         {QStringLiteral("script"), QString()},
         {QStringLiteral("stype"), type},
         {QStringLiteral("keytype"), QStringLiteral("password")}});
}

// WCAG contrast ratio of two colours (1 to 21).
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance: each channel is linearised (up to 0.03928 divided by 12.92, above that
    // raised to the power 2.4) and weighted 0.2126, 0.7152 and 0.0722.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Lighter over darker, each plus 0.05: black against white is (1 + 0.05) / (0 + 0.05) = 21,
    // and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Each test starts from init's fresh state: no configuration folder, a new temporary directory,
// and handlers that answer message boxes and file dialogs from the fields below instead of showing
// them.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Recreated in init, so each test writes its session files into an empty directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Texts of the message boxes asked for and, in step with them, the captions of their custom
    // buttons, as init's handler records them.
    QStringList m_messages;
    QList<QStringList> m_buttonTexts;
    // Answer the handler gives when the box offers that button; a box without it is answered Ok.
    // Reset to Yes in init.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    bool m_tick = false; // the answer to a message box's check box
    // What the file dialog handler returns; empty means the user cancelled, which is how the first
    // New and Open calls are cancelled.
    QString m_chosenFile;
    // Every file dialog request, kept to check titles, proposed names, filters and flags.
    QList<FileRequest> m_fileRequests;
    // Scripted answers to dialogs by object name, made fresh in init and dropped in cleanup; tests
    // check done() to see every expected dialog came.
    std::unique_ptr<test::DialogScript> m_script;

    // SHA-256 of the whole file, compared before and after the unlock tries to show no try writes
    // to it.
    static QByteArray hashOf(const QString& file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    // Gives the file a master password (at SQLCipher 3's default strength when legacy).
    static QString protectFile(const QString& file, const QByteArray& password, bool legacy = false)
    {
        catalog::SessionStore db(kCipher);
        db.setSessionFile(file);
        // Passes kLegacyKdfIterations for a legacy file and 0 otherwise; the path is returned so
        // calls nest as protectFile(prepareFile(), ...).
        db.changeKey(catalog::newFileKey(password, legacy ? catalog::kLegacyKdfIterations : 0));
        return file;
    }
    // A step of the script: types the password into the unlock dialog and
    // presses OK; a wrong one must be refused inline, selected for retyping.
    static test::DialogScript::Act unlockWith(const QString& password, bool right, QString* intro = nullptr)
    {
        // Captures by value, because the step runs later from the script. A null password means
        // Cancel, while an empty non-null one would be typed. After a wrong password the dialog
        // must stay open, show the error and keep the typed text selected, so typing again
        // replaces it.
        return [=](QWidget* dialog) {
            if (intro)
                *intro = dialog->findChild<QLabel*>(QStringLiteral("fileLabel"))->text();
            // Tests run without a D-Bus session: no keyring is offered.
            QVERIFY(dialog->findChild<QCheckBox*>(QStringLiteral("keyringCheck"))->isHidden());
            if (password.isNull()) {
                test::DialogScript::click(dialog, QStringLiteral("cancelButton"));
                return;
            }
            test::DialogScript::type(dialog, QStringLiteral("passwordEdit"), password);
            test::DialogScript::click(dialog, QStringLiteral("okButton"));
            if (!right) {
                QVERIFY(dialog->isVisible());
                auto* error = dialog->findChild<QLabel*>(QStringLiteral("errorLabel"));
                QVERIFY(error->isVisible());
                QCOMPARE(error->text(), QStringLiteral("Wrong password. Try again."));
                QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->selectedText(), password);
            }
        };
    }

    // Path of a configuration's INI file under the generic configuration folder; init deletes that
    // folder, so each test starts with no settings at all.
    QString settingsPath(const QString& config = QStringLiteral("Default")) const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quorlan/Korvane/") +
               config + QStringLiteral(".conf");
    }
    // Reads a key straight from the file, not through the window, so a test sees what was really
    // written.
    QString setting(const QString& key, const QString& config = QStringLiteral("Default")) const
    {
        return QSettings(settingsPath(config), QSettings::IniFormat).value(key).toString();
    }
    void putSetting(const QString& key, const QString& value)
    {
        QSettings(settingsPath(), QSettings::IniFormat).setValue(key, value);
    }
    std::unique_ptr<MainWindow> start(const QString& config = QStringLiteral("Default"))
    {
        return start(config, false);
    }
    // With the reachability monitor held before its first visit, for tests of
    // the pictures and tooltips a tree starts with (it would mark the .invalid
    // hosts as not answering within a few ticks).
    std::unique_ptr<MainWindow> startWithMonitorHeld()
    {
        return start(QStringLiteral("Default"), true);
    }
    // The monitor's timer is stopped before show when asked. Returns nullptr when the window is
    // never exposed, which each test catches with QVERIFY(window).
    std::unique_ptr<MainWindow> start(const QString& config, bool monitorHeld)
    {
        auto window = std::make_unique<MainWindow>(config);
        if (monitorHeld)
            window->reachabilityMonitor()->timer()->stop();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }
    // A session file with two folders and three sessions, made through the store.
    QString prepareFile()
    {
        // f-b is saved before f-a and the sessions out of name order, so the tree's order proves
        // the sorting; s1 (web2) holds the only note, and s4 lies in folder gone, which is never
        // saved.
        const QString file = m_dir->filePath(QStringLiteral("catalogue.dat"));
        catalog::SessionStore db(kCipher);
        db.setSessionFile(file);
        db.saveFolder(QStringLiteral("f-b"), folderRecord(QStringLiteral("f-b"), QStringLiteral("b servers")));
        db.saveFolder(QStringLiteral("f-a"), folderRecord(QStringLiteral("f-a"), QStringLiteral("a servers")));
        db.saveSession(QStringLiteral("f-a"), QStringLiteral("s1"), sessionRecord(QStringLiteral("f-a"), QStringLiteral("s1"), QStringLiteral("web2"), QStringLiteral("ssh")));
        db.saveSession(QStringLiteral("f-a"), QStringLiteral("s2"), sessionRecord(QStringLiteral("f-a"), QStringLiteral("s2"), QStringLiteral("dc"), QStringLiteral("rdp")));
        db.saveSession(QStringLiteral("f-a"), QStringLiteral("s3"), sessionRecord(QStringLiteral("f-a"), QStringLiteral("s3"), QStringLiteral("web1"), QStringLiteral("ssh")));
        db.saveSession(QStringLiteral("gone"), QStringLiteral("s4"), sessionRecord(QStringLiteral("gone"), QStringLiteral("s4"), QStringLiteral("orphan"), QStringLiteral("ssh")));
        db.saveNote(QStringLiteral("s1"), QStringLiteral("[{\"name\":\"n\",\"text\":\"t\"}]"));
        // Sets db so the next start opens this file.
        putSetting(QStringLiteral("db"), file);
        return file;
    }

    // A stand-in for xfreerdp on the search path (it is found whether or not
    // FreeRDP is installed) and every start of it handed to starter, until the
    // returned guard goes.
    auto recordRemoteDesktopStarts(sessions::AttachedProgramStarter starter)
    {
        // Writes an executable shell script named xfreerdp that exits with status 1 into bin and
        // puts bin first on PATH, so the program is found on any machine; the starter decides what
        // each start really does.
        const QString bin = m_dir->filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile standIn(bin + QStringLiteral("/xfreerdp"));
        standIn.open(QIODevice::WriteOnly);
        standIn.write("#!/bin/sh\nexit 1\n");
        standIn.close();
        standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ':' + path);
        sessions::setAttachedProgramStarter(std::move(starter));
        // The guard clears the starter and puts PATH back when it goes out of scope, so callers
        // keep it in a local for the whole test.
        return qScopeGuard([path] {
            sessions::setAttachedProgramStarter({});
            qputenv("PATH", path);
        });
    }

    // prepareFile's catalogue with folders in folders:
    //   a servers (dc, web1, web2) · b servers ─ prod ─ web (w1, w2) · ops (o1)
    QString prepareNestedFile()
    {
        const QString file = prepareFile();
        catalog::SessionStore db(kCipher);
        db.setSessionFile(file);
        const auto nested = [](const QString& cid, const QString& name, const QString& parent) {
            return catalog::writeJsonRecord({{QStringLiteral("cid"), cid},
                                             {QStringLiteral("cname"), name},
                                             {QStringLiteral("expand"), QString()},
                                             {QStringLiteral("pcid"), parent}});
        };
        // A parent may come after what lies in it.
        db.saveFolder(QStringLiteral("f-web"), nested(QStringLiteral("f-web"), QStringLiteral("web"), QStringLiteral("f-prod")));
        db.saveFolder(QStringLiteral("f-prod"), nested(QStringLiteral("f-prod"), QStringLiteral("prod"), QStringLiteral("f-b")));
        db.saveFolder(QStringLiteral("f-ops"), folderRecord(QStringLiteral("f-ops"), QStringLiteral("ops")));
        db.saveSession(QStringLiteral("f-web"), QStringLiteral("w2"), sessionRecord(QStringLiteral("f-web"), QStringLiteral("w2"), QStringLiteral("w2"), QStringLiteral("ssh")));
        db.saveSession(QStringLiteral("f-web"), QStringLiteral("w1"), sessionRecord(QStringLiteral("f-web"), QStringLiteral("w1"), QStringLiteral("w1"), QStringLiteral("ssh")));
        db.saveSession(QStringLiteral("f-ops"), QStringLiteral("o1"), sessionRecord(QStringLiteral("f-ops"), QStringLiteral("o1"), QStringLiteral("o1"), QStringLiteral("ssh")));
        // b1 is named aa-first so that by name alone it would come before prod; the tree shows it
        // after, with the folders first.
        db.saveSession(QStringLiteral("f-b"), QStringLiteral("b1"), sessionRecord(QStringLiteral("f-b"), QStringLiteral("b1"), QStringLiteral("aa-first"), QStringLiteral("ssh")));
        // A note for w1, which must come back when its deletion is undone.
        db.saveNote(QStringLiteral("w1"), QStringLiteral("[{\"name\":\"n\",\"text\":\"t\"}]"));
        return file;
    }

    // "SID@CID" of every session row whose column and record agree, else "SID@CID!".
    static QStringList sessionFolders(const QString& file)
    {
        catalog::SessionStore db(kCipher);
        db.setSessionFile(file);
        db.selectSessions();
        QStringList rows;
        while (!db.atEnd()) {
            const QString column = db.value(QStringLiteral("CID"));
            // A session row keeps its folder twice, in the CID column and in the JSON record; a
            // move that updates only one of them shows as a trailing !.
            const catalog::SessionRecord record = catalog::SessionRecord::fromJson(db.value(QStringLiteral("DATA")));
            rows << db.value(QStringLiteral("SID")) + QLatin1Char('@') + column +
                        (record.folderKey == column ? QString() : QStringLiteral("!"));
            db.next();
        }
        db.close();
        // Sorted, so a comparison does not depend on the order the store returns rows in.
        rows.sort();
        return rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The paths are the same at any strength; fewer rounds keep the test short.
        catalog::testing::setMasterKdfIterations(20000);
    }

    // Runs before every test function and every data row, so each row starts with no settings, no
    // PuTTY folder, a new temporary directory and fresh answers.
    void init()
    {
        m_script = std::make_unique<test::DialogScript>();
        // New Session File offers a master password: declined unless a test says otherwise.
        m_script->cancelOthers(QStringLiteral("masterPasswordDialog"));
        m_dir = std::make_unique<QTemporaryDir>();
        // The whole generic configuration folder goes, every configuration's settings with it, so
        // no window finds a db key from an earlier test.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).removeRecursively();
        // PuTTY's folder in home goes too, so firstRunWithoutSettings sees only what this start
        // writes.
        QDir(QDir::homePath() + QStringLiteral("/.putty")).removeRecursively();
        m_messages.clear();
        m_buttonTexts.clear();
        m_answer = QMessageBox::Yes;
        m_fileRequests.clear();
        m_chosenFile.clear();
        m_tick = false;
        // Every message box goes here: text and custom captions are recorded, a check box receives
        // m_tick, and the answer is m_answer when offered, else Ok. With m_answer at No, a box
        // offering only Ok and Cancel is answered Ok.
        setMessageHandler([this](const MessageRequest& request) {
            m_messages << request.text;
            QStringList captions;
            for (const auto& [button, caption] : request.buttonTexts)
                captions << caption;
            m_buttonTexts << captions;
            if (request.checked)
                *request.checked = m_tick;
            return request.buttons.testFlag(m_answer) ? m_answer : QMessageBox::Ok;
        });
        // Every file dialog returns m_chosenFile without showing.
        setFileDialogHandler([this](const FileRequest& request) {
            m_fileRequests << request;
            return m_chosenFile;
        });
    }

    // Empty handlers bring back the real boxes and dialogs; the script is destroyed after each
    // test.
    void cleanup()
    {
        setMessageHandler({});
        setFileDialogHandler({});
        m_script.reset();
    }

    void firstRunWithoutSettings()
    {
        auto window = start();
        QVERIFY(window);
        QCOMPARE(window->configName(), QStringLiteral("Default"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvane"));
        QVERIFY(!window->isMaximized());
        // With no Position setting the window is 1242x752, centred on the primary screen: on a
        // 1920x1080 screen at (339, 164).
        QCOMPARE(window->size(), QSize(1242, 752));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window->pos(), QPoint((screen.width() - 1242) / 2, (screen.height() - 752) / 2));
        QCOMPARE(window->findChild<QWidget*>(QStringLiteral("sessionTreePanel"))->width(), 150);
        QVERIFY(!window->findChild<QWidget*>(QStringLiteral("openSessionsPanel"))->isVisible());
        // No family of its own: the system font, whatever it is.
        QCOMPARE(window->sessionTreePanel()->view()->font().family(), QApplication::font().family());
        // Point size 9 while no tree.font.size is set.
        QCOMPARE(window->sessionTreePanel()->view()->font().pointSize(), 9);
        QCOMPARE(topRowCount(window->sessionTreePanel()->view()), 0);
        // "Add Folder" can be clicked, to say why it cannot add one yet.
        auto* addFolder = window->findChild<ImageButton*>(QStringLiteral("addFolderButton"));
        QVERIFY(addFolder->isButtonEnabled());
        QCOMPARE(window->findChild<QTabBar*>(QStringLiteral("tabStrip"))->count(), 0);

        // PuTTY's defaults are reset at every start.
        QFile defaults(QDir::homePath() + QStringLiteral("/.putty/sessions/Default%20Settings"));
        QVERIFY(defaults.open(QIODevice::ReadOnly));
        QCOMPARE(defaults.readAll(), QByteArray("WarnOnClose=0\nBeep=0\nFontQuality=3\n"));

        // "Add Folder" without a session file only warns.
        QTest::mouseClick(addFolder, Qt::LeftButton, {}, addFolder->rect().center());
        QCOMPARE(m_messages, QStringList{QStringLiteral("Create a session save file first.\r\n(File -> New Session File)")});
        QVERIFY(!FolderDialog::current());

        window->close();
        // Closing writes Window.Maxmized as 0 and Position as x,y,width,height, the same centred
        // rectangle.
        QCOMPARE(setting(QStringLiteral("Window.Maxmized")), QStringLiteral("0"));
        QCOMPARE(setting(QStringLiteral("Position")),
                 QStringLiteral("%1,%2,1242,752").arg((screen.width() - 1242) / 2).arg((screen.height() - 752) / 2));
    }

    // The empty tree says what to do next and offers it: a session file first,
    // then a folder; once there is a folder the tree itself shows.
    void emptyTreeLeadsTheWay()
    {
        auto window = start();
        QVERIFY(window);
        auto* empty = window->findChild<QWidget*>(QStringLiteral("emptyTreePanel"));
        auto* label = window->findChild<QLabel*>(QStringLiteral("emptyTreeLabel"));
        auto* newFile = window->findChild<QPushButton*>(QStringLiteral("newFileButton"));
        auto* openFile = window->findChild<QPushButton*>(QStringLiteral("openFileButton"));
        auto* addFolder = window->findChild<QPushButton*>(QStringLiteral("addFirstFolderButton"));
        QVERIFY(empty->isVisible());
        QVERIFY(!window->sessionTreePanel()->view()->isVisible());
        QVERIFY(label->text().startsWith(QStringLiteral("No session file is open")));
        QCOMPARE(newFile->text(), QStringLiteral("New Session File…"));
        QCOMPARE(openFile->text(), QStringLiteral("Open Session File…"));
        QVERIFY(newFile->isVisible() && openFile->isVisible() && !addFolder->isVisible());

        // m_chosenFile is empty here, so the file dialog counts as cancelled and the hint panel
        // stays.
        QTest::mouseClick(openFile, Qt::LeftButton); // cancelled
        QCOMPARE(m_fileRequests.size(), 1);
        QCOMPARE(m_fileRequests.last().title, QStringLiteral("Open File..."));
        QVERIFY(empty->isVisible());

        // Now the file dialog answers first.dat and New creates it; the title names the file and
        // the hint moves on to folders.
        m_chosenFile = m_dir->filePath(QStringLiteral("first.dat"));
        QTest::mouseClick(newFile, Qt::LeftButton);
        QCOMPARE(m_fileRequests.last().title, QStringLiteral("Create New File..."));
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvane [first.dat]"));
        QVERIFY(empty->isVisible());
        QVERIFY(label->text().startsWith(QStringLiteral("This session file has no folders")));
        QVERIFY(!newFile->isVisible() && !openFile->isVisible() && addFolder->isVisible());

        // Return in the name field accepts the folder dialog; the tree replaces the hint once the
        // first folder exists.
        QTest::mouseClick(addFolder, Qt::LeftButton);
        QDialog* folder = FolderDialog::current();
        QVERIFY(folder);
        QTest::keyClicks(folder->findChild<QLineEdit*>(QStringLiteral("nameEdit")), QStringLiteral("Lab"));
        QTest::keyClick(folder->findChild<QLineEdit*>(QStringLiteral("nameEdit")), Qt::Key_Return);
        QTRY_VERIFY(!FolderDialog::current());
        QVERIFY(!empty->isVisible());
        QVERIFY(window->sessionTreePanel()->view()->isVisible());

        // Deleting the last folder brings the hint back.
        node(window->sessionTreePanel()->view(), QStringLiteral("Lab")).select();
        window->sessionTreePanel()->deleteSelection();
        QVERIFY(empty->isVisible());
        QVERIFY(addFolder->isVisible());
    }

    // In the dark palette the outline of a check box, an edit field and its
    // focus frame must be seen: enough of its pixels at 3:1 or more against the bar.
    void controlsStandOutInTheDarkPalette_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("on"); // checked, or focused for the edit field
        QTest::newRow("check box") << "realTimeCheck" << false;
        QTest::newRow("ticked check box") << "broadcastCheck" << true;
        QTest::newRow("edit field") << "typingInput" << false;
        QTest::newRow("focused edit field") << "typingInput" << true;
    }
    void controlsStandOutInTheDarkPalette()
    {
        QFETCH(QString, control);
        QFETCH(bool, on);
        auto window = start();
        QVERIFY(window);
        auto* bar = window->findChild<QWidget*>(QStringLiteral("typingBar"));
        auto* widget = bar->findChild<QWidget*>(control);
        QVERIFY(widget);
        // The whole widget in the bar's coordinates; for a check box it is then narrowed to the
        // indicator, the only part with an outline.
        QRect outline = QRect(widget->mapTo(bar, QPoint(0, 0)), widget->size());
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            box->setChecked(on);
            QStyleOptionButton option;
            option.initFrom(box);
            // subElementRect answers in the box's own coordinates; translating by the widget's
            // top-left in the bar puts it in the bar's.
            outline = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).translated(outline.topLeft());
        } else if (on) {
            // Focus is only drawn in an active window, so the window is activated and the test
            // waits for focus before grabbing.
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            widget->setFocus();
            QTRY_VERIFY(widget->hasFocus());
        }
        const QImage image = bar->grab().toImage();
        const QColor background = bar->palette().color(QPalette::Window);
        // The ring of pixels along the outline, one pixel inwards included.
        int seen = 0;
        for (int y = outline.top(); y <= outline.bottom(); ++y) {
            for (int x = outline.left(); x <= outline.right(); ++x) {
                const bool ring = x - outline.left() < 2 || outline.right() - x < 2 || y - outline.top() < 2 ||
                                  outline.bottom() - y < 2;
                if (ring && contrast(image.pixelColor(x, y), background) >= 3.0)
                    ++seen;
            }
        }
        // At least width plus height pixels must reach 3:1, about half a one-pixel border: a 16x16
        // indicator has 112 ring pixels and needs 32 of them.
        QVERIFY2(seen >= outline.width() + outline.height(),
                 qPrintable(QStringLiteral("%1 of the outline's pixels stand out").arg(seen)));
    }

    void placementRestored_data()
    {
        QTest::addColumn<QString>("maximised");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QRect>("expected"); // null: centred at the default size

        QTest::newRow("stored position") << "0" << "100,80,900,600" << QRect(100, 80, 900, 600);
        // -32000,-32000 lies on no screen, so the window is centred at the default size instead.
        QTest::newRow("off every monitor") << "0" << "-32000,-32000,800,600" << QRect();
        // Width and height missing: the point is kept and the size falls back to 640x480, as for
        // unreadable text, which also puts the window at 0,0.
        QTest::newRow("two numbers only") << "0" << "100,100" << QRect(100, 100, 640, 480);
        QTest::newRow("garbage") << "0" << "x,y" << QRect(0, 0, 640, 480);
    }

    void placementRestored()
    {
        QFETCH(QString, maximised);
        QFETCH(QString, position);
        QFETCH(QRect, expected);
        putSetting(QStringLiteral("Window.Maxmized"), maximised);
        putSetting(QStringLiteral("Position"), position);
        auto window = start();
        QVERIFY(window);
        if (expected.isNull()) {
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            expected = QRect((screen.width() - 1242) / 2, (screen.height() - 752) / 2, 1242, 752);
        }
        QCOMPARE(QRect(window->pos(), window->size()), expected);
    }

    void maximisedRestore()
    {
        putSetting(QStringLiteral("Window.Maxmized"), QStringLiteral("1"));
        putSetting(QStringLiteral("Position"), QStringLiteral("5,5,700,500"));
        auto window = start();
        QVERIFY(window);
        QVERIFY(window->isMaximized());
        const QRect work = window->screen()->availableGeometry();
        // The stored 700x500 is not used as the normal geometry: behind the maximised window it is
        // 1120x700, centred in the screen's available area.
        QCOMPARE(window->normalGeometry().size(), QSize(1120, 700));
        QCOMPARE(window->normalGeometry().topLeft(), QPoint((work.width() - 1120) / 2, (work.height() - 700) / 2));
        window->close();
        QCOMPARE(setting(QStringLiteral("Window.Maxmized")), QStringLiteral("1"));
        QCOMPARE(setting(QStringLiteral("Position")), QStringLiteral("5,5,700,500")); // kept as it was
    }

    void configurationFromCommandLine()
    {
        // parseConfigName takes the name after /service from the arguments, here Lab.
        auto window =
            start(parseConfigName({QStringLiteral("korvane"), QStringLiteral("/service"), QStringLiteral("Lab")}));
        QVERIFY(window);
        QCOMPARE(window->configName(), QStringLiteral("Lab"));
        window->close();
        QCOMPARE(setting(QStringLiteral("Window.Maxmized"), QStringLiteral("Lab")), QStringLiteral("0"));
        // Only Lab.conf is written; Default.conf is never created.
        QVERIFY(!QFile::exists(settingsPath()));
    }

    void panelWidthsAndFont()
    {
        // pnlDBMain.Width sets the tree panel's width; tree.font.size holds text, so the trees
        // take the family but keep point size 9.
        putSetting(QStringLiteral("pnlDBMain.Width"), QStringLiteral("230"));
        putSetting(QStringLiteral("tree.font.name"), QStringLiteral("DejaVu Sans"));
        putSetting(QStringLiteral("tree.font.size"), QStringLiteral("big"));
        auto window = start();
        QVERIFY(window);
        QTRY_COMPARE(window->findChild<QWidget*>(QStringLiteral("sessionTreePanel"))->width(), 230);
        // Both the session tree and the open-session list follow the tree font settings.
        for (const char* name : {"sessionTree", "openSessionList"}) {
            auto* tree = window->findChild<QAbstractItemView*>(QString::fromLatin1(name));
            QCOMPARE(tree->font().family(), QStringLiteral("DejaVu Sans"));
            QCOMPARE(tree->font().pointSize(), 9); // not a number
        }
        // A size set while the window is open (Tools -> Options) reaches the trees at once.
        window->config().set(Config::TreeFontSize, 14);
        // The new size reaches the settings file at once, without closing the window.
        QCOMPARE(setting(QStringLiteral("tree.font.size")), QStringLiteral("14"));
        QCOMPARE(window->findChild<QTreeWidget*>(QStringLiteral("openSessionList"))->font().pointSize(), 14);
        QCOMPARE(window->sessionTreePanel()->view()->font().family(), QStringLiteral("DejaVu Sans"));
    }

    void splitterKeepsPanelsWide()
    {
        auto window = start();
        QVERIFY(window);
        auto* panel = window->findChild<QWidget*>(QStringLiteral("sessionTreePanel"));
        auto* handle = window->findChild<QWidget*>(QStringLiteral("sessionTreeHandle"));
        QVERIFY(handle);
        auto drag = [&](int dx) {
            const QPoint from = handle->rect().center();
            QTest::mousePress(handle, Qt::LeftButton, {}, from);
            QTest::mouseMove(handle, from + QPoint(dx, 0));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(dx, 0));
        };
        // The panel starts 150 wide, so -200 would take it below nothing; it stops at 31 and that
        // width is saved.
        drag(-200); // would leave nothing of the panel
        QTRY_COMPARE(panel->width(), 31);
        QCOMPARE(setting(QStringLiteral("pnlDBMain.Width")), QStringLiteral("31"));
        drag(100);
        // Widening again is saved too, under the same key.
        QTRY_VERIFY(panel->width() > 31);
        QCOMPARE(setting(QStringLiteral("pnlDBMain.Width")), QString::number(panel->width()));
    }

    void treeFromSessionFile()
    {
        prepareFile();
        auto window = startWithMonitorHeld();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvane [catalogue.dat]"));
        QVERIFY(window->findChild<ImageButton*>(QStringLiteral("addFolderButton"))->isButtonEnabled());
        // Sorted at both levels; the session of a missing folder is not shown.
        QCOMPARE(treeText(window->sessionTreePanel()->view()),
                 QStringList({QStringLiteral("a servers"), QStringLiteral("  dc"), QStringLiteral("  web1"),
                              QStringLiteral("  web2"), QStringLiteral("b servers")}));
        TreeRow dc = node(window->sessionTreePanel()->view(), QStringLiteral("dc"));
        TreeRow web1 = node(window->sessionTreePanel()->view(), QStringLiteral("web1"));
        QCOMPARE(dc.image(), int(RdpIcon));
        QCOMPARE(web1.image(), int(SshIcon));
        // The tooltip joins the name with address/port as sessionRecord made them.
        QCOMPARE(web1.index().data(Qt::ToolTipRole).toString(), QStringLiteral("web1 web1.invalid/22"));
        QCOMPARE(node(window->sessionTreePanel()->view(), QStringLiteral("a servers")).image(), int(FolderOpenIcon));
        QCOMPARE(window->sessionTreePanel()->remembersExpansion(), true);
    }

    // The program's own first window paints before it reads its file, then
    // fills the tree; a file that cannot be read is reported then.
    void programStartReadsAfterTheFirstPaint_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("session file") << true;
        QTest::newRow("text file") << false;
    }

    void programStartReadsAfterTheFirstPaint()
    {
        QFETCH(bool, readable);
        const QString file = prepareFile();
        if (!readable) {
            QFile text(file);
            QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
            text.write("host list\nweb1 10.0.0.1\n");
        }
        // prepareStart is called as the program does before its first window; that window must not
        // read its file until it is shown.
        MainWindow::prepareStart(QStringLiteral("Default"));
        auto window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        // Nothing read yet, and nothing said about a missing file either.
        QCOMPARE(window->sessionTreePanel()->model()->rowCount(), 0);
        // isVisibleTo the window, not isVisible: the window is not shown yet, and its empty-tree
        // hint must not be set to show either.
        QVERIFY(!window->findChild<QWidget*>(QStringLiteral("emptyTreePanel"))->isVisibleTo(window.get()));
        QCOMPARE(m_messages, QStringList());
        // The title already names the file from the db setting before the file is read.
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvane [catalogue.dat]"));

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        if (readable) {
            QTRY_COMPARE(treeText(window->sessionTreePanel()->view()),
                         QStringList({QStringLiteral("a servers"), QStringLiteral("  dc"), QStringLiteral("  web1"),
                                      QStringLiteral("  web2"), QStringLiteral("b servers")}));
            QCOMPARE(m_messages, QStringList());
        } else {
            QTRY_COMPARE(m_messages.size(), 1);
            QVERIFY2(m_messages.first().contains(file), qPrintable(m_messages.first()));
            QVERIFY(window->findChild<QWidget*>(QStringLiteral("emptyTreePanel"))->isVisible());
        }

        // Only the first window of the program waits for its paint.
        auto second = std::make_unique<MainWindow>(QStringLiteral("Default"));
        // A second window reads the file at once: 2 top rows, a servers and b servers, or none
        // when the file is text.
        QCOMPARE(second->sessionTreePanel()->model()->rowCount(), readable ? 2 : 0);
    }

    void expansionIsRemembered()
    {
        prepareFile();
        {
            auto window = start();
            QVERIFY(window);
            TreeRow folder = node(window->sessionTreePanel()->view(), QStringLiteral("a servers"));
            QVERIFY(folder.isExpanded());
            // Collapsing a folder writes expand=0 under its key and switches its icon.
            folder.setExpanded(false);
            QCOMPARE(folder.image(), int(FolderClosedIcon));
            QCOMPARE(setting(QStringLiteral("f-a/expand")), QStringLiteral("0"));
            // A rebuild expands and collapses by itself without touching the settings.
            window->config().set(Config::FolderExpanded, true, QStringLiteral("f-b"));
            window->loadSessionList();
            QCOMPARE(setting(QStringLiteral("f-a/expand")), QStringLiteral("0"));
            QCOMPARE(setting(QStringLiteral("f-b/expand")), QStringLiteral("1"));
        }
        // A new window, after the first is destroyed, reads the 0 back.
        auto window = start();
        QVERIFY(window);
        TreeRow folder = node(window->sessionTreePanel()->view(), QStringLiteral("a servers"));
        QVERIFY(!folder.isExpanded());
        QCOMPARE(folder.image(), int(FolderClosedIcon));
    }

    void answeredIconsSurviveRebuild()
    {
        prepareFile();
        auto window = startWithMonitorHeld();
        QVERIFY(window);
        // Icons set by hand as if the monitor had heard from both hosts.
        node(window->sessionTreePanel()->view(), QStringLiteral("web1")).setImage(SshAnsweredIcon);
        node(window->sessionTreePanel()->view(), QStringLiteral("dc")).setImage(RdpAnsweredIcon);
        // web1 becomes a Remote Desktop session while its host answered.
        window->sessionStore().saveSession(
            QStringLiteral("f-a"), QStringLiteral("s3"),
            sessionRecord(QStringLiteral("f-a"), QStringLiteral("s3"), QStringLiteral("web1"), QStringLiteral("rdp")));
        // After the rebuild web1 stays answered though its type changed, now with the Remote
        // Desktop answered icon; web2, never answered, keeps the plain icon.
        window->loadSessionList();
        QCOMPARE(node(window->sessionTreePanel()->view(), QStringLiteral("web1")).image(), int(RdpAnsweredIcon));
        QCOMPARE(node(window->sessionTreePanel()->view(), QStringLiteral("dc")).image(), int(RdpAnsweredIcon));
        QCOMPARE(node(window->sessionTreePanel()->view(), QStringLiteral("web2")).image(), int(SshIcon));
        // The timer stopped at start runs again after the rebuild, with no host visited yet.
        QVERIFY(window->reachabilityMonitor()->timer()->isActive());
        QCOMPARE(window->reachabilityMonitor()->visitedKey(), QString());
    }

    void clicksMenusAndOpening()
    {
        prepareFile();
        auto window = start();
        QVERIFY(window);
        RecordingOpener opener;
        window->setSessionOpener(&opener);
        QTreeView* tree = window->sessionTreePanel()->view();
        auto* addSession = window->findChild<ImageButton*>(QStringLiteral("addSessionButton"));

        // Add Session is on only while a folder is selected: on for a folder, off for a session.
        clickRow(tree, node(tree, QStringLiteral("a servers")));
        QVERIFY(addSession->isButtonEnabled());
        clickRow(tree, node(tree, QStringLiteral("web1")));
        QVERIFY(!addSession->isButtonEnabled());
        clickRow(tree, node(tree, QStringLiteral("b servers")));
        QVERIFY(addSession->isButtonEnabled());
        // A click below the last row clears the selection, and Add Session goes off with it.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(20, tree->viewport()->height() - 5));
        QVERIFY(!tree->selectionModel()->hasSelection());
        QVERIFY(!addSession->isButtonEnabled());

        // Double clicks open by type; a folder opens nothing.
        for (const char* name : {"dc", "web2", "b servers"}) {
            const QPoint where = node(tree, QString::fromLatin1(name)).rect().center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, where);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, where);
        }
        QCOMPARE(opener.opened, QStringList({QStringLiteral("rdp:dc"), QStringLiteral("ssh:web2")}));

        // Open All Sessions: the SSH sessions only, in name order.
        opener.opened.clear();
        node(tree, QStringLiteral("a servers")).select();
        window->sessionTreePanel()->openAllSessionsOfFolder();
        QCOMPARE(opener.opened, QStringList({QStringLiteral("ssh:web1"), QStringLiteral("ssh:web2")}));

        // The session menu hides the SFTP items for Remote Desktop sessions.
        auto* sessionMenu = window->findChild<QMenu*>(QStringLiteral("sessionMenu"));
        auto* sftp = sessionMenu->findChild<QAction*>(QStringLiteral("sftpAutoAction"));
        // A right click on a row selects it and pops up the menu for its kind.
        clickRow(tree, node(tree, QStringLiteral("dc")), Qt::RightButton);
        QTRY_VERIFY(sessionMenu->isVisible());
        QVERIFY(!sftp->isVisible());
        QVERIFY(!sessionMenu->findChild<QAction*>(QStringLiteral("sftpSeparator"))->isVisible());
        sessionMenu->close();
        clickRow(tree, node(tree, QStringLiteral("web1")), Qt::RightButton);
        QTRY_VERIFY(sessionMenu->isVisible());
        QVERIFY(sftp->isVisible());
        sessionMenu->close();
        auto* folderMenu = window->findChild<QMenu*>(QStringLiteral("folderMenu"));
        clickRow(tree, node(tree, QStringLiteral("b servers")), Qt::RightButton);
        QTRY_VERIFY(folderMenu->isVisible());
        // A right click on a folder also selects it, so Add Session turns on.
        QVERIFY(addSession->isButtonEnabled());
        QStringList folderCommands;
        for (const QAction* action : folderMenu->actions()) {
            if (!action->isSeparator())
                folderCommands << action->text();
        }
        QCOMPARE(folderCommands, (QStringList{"Add Session", "Add Folder", "Modify", "Delete", "Move to…",
                                              "Open All Sessions"}));
        folderMenu->close();
    }

    // The tree from the keyboard: arrows select, Enter opens, Delete deletes
    // after the question, F2 opens the node's dialog.
    void treeFromTheKeyboard()
    {
        prepareFile();
        auto window = start();
        QVERIFY(window);
        RecordingOpener opener;
        window->setSessionOpener(&opener);
        QTreeView* tree = window->sessionTreePanel()->view();
        auto* addSession = window->findChild<ImageButton*>(QStringLiteral("addSessionButton"));
        // Keys reach the tree only once the window is active and the tree has focus.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());

        node(tree, QStringLiteral("a servers")).select();
        QVERIFY(addSession->isButtonEnabled());
        // From a servers, Down goes to its first child, dc.
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(currentRow(tree).text(), QStringLiteral("dc"));
        QVERIFY(!addSession->isButtonEnabled());
        // Return opens dc; Down reaches web1, which the keypad's Enter opens, so both Enter keys
        // open.
        QTest::keyClick(tree, Qt::Key_Return);
        QTest::keyClick(tree, Qt::Key_Down);
        QTest::keyClick(tree, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(opener.opened, QStringList({QStringLiteral("rdp:dc"), QStringLiteral("ssh:web1")}));

        QTest::keyClick(tree, Qt::Key_F2);
        QVERIFY(SessionDialog::current());
        // web1 is session s3 in prepareFile.
        QCOMPARE(SessionDialog::current()->sessionKey(), QStringLiteral("s3"));
        SessionDialog::current()->close();
        QTRY_VERIFY(!SessionDialog::current());

        // With No the session stays; with Yes the same key deletes it.
        m_answer = QMessageBox::No;
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(m_messages, QStringList{QStringLiteral("Delete the session web1?")});
        QVERIFY(node(tree, QStringLiteral("web1")));
        m_answer = QMessageBox::Yes;
        QTest::keyClick(tree, Qt::Key_Delete);
        QVERIFY(!node(tree, QStringLiteral("web1")));

        node(tree, QStringLiteral("b servers")).select();
        QTest::keyClick(tree, Qt::Key_F2);
        QVERIFY(FolderDialog::current());
        QCOMPARE(FolderDialog::current()->folderKey(), QStringLiteral("f-b"));
        FolderDialog::current()->close();
        QTRY_VERIFY(!FolderDialog::current());
        QCOMPARE(opener.opened.size(), 2); // nothing else was opened on the way
    }

    void nestedFoldersShowInsideTheirParent()
    {
        prepareNestedFile();
        auto window = start();
        QVERIFY(window);
        QTreeView* tree = window->sessionTreePanel()->view();
        // prod comes before aa-first inside b servers though aa-first sorts first by name: within
        // a folder, its folders are listed before its sessions.
        QCOMPARE(treeText(tree), (QStringList{"a servers", "  dc", "  web1", "  web2", "b servers", "  prod",
                                              "    web", "      w1", "      w2", "  aa-first", "ops", "  o1"}));
        // A folder's expansion is remembered per folder, at any depth.
        node(tree, QStringLiteral("web")).setExpanded(false);
        // Destroying the window and starting again reads the expansion back from the settings.
        window.reset();
        window = start();
        tree = window->sessionTreePanel()->view();
        QVERIFY(!node(tree, QStringLiteral("web")).isExpanded());
        QVERIFY(node(tree, QStringLiteral("prod")).isExpanded());

        // Add Folder with a folder selected offers to put it inside.
        node(tree, QStringLiteral("prod")).select();
        window->sessionTreePanel()->addFolder();
        // m_answer is Yes, and the result below shows that answer puts the new folder inside prod.
        QCOMPARE(m_messages.constLast(), QStringLiteral("Where does the new folder go?"));
        QCOMPARE(m_buttonTexts.constLast(),
                 (QStringList{QStringLiteral("Inside \"prod\""), QStringLiteral("At the Top Level")}));
        QTRY_VERIFY(FolderDialog::current());
        auto* name = FolderDialog::current()->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        QTest::keyClicks(name, QStringLiteral("db"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!FolderDialog::current());
        // treeText with an index lists only what lies under prod, with db sorted before web.
        QCOMPARE(treeText(tree, node(tree, QStringLiteral("prod")).index()),
                 (QStringList{"db", "web", "  w1", "  w2"}));
    }

    // Several rows chosen with Ctrl and Shift; Delete says what goes, Ctrl+Z
    // brings it back with its notes; Move to… and Duplicate.
    void actOnManyRows()
    {
        const QString file = prepareNestedFile();
        auto window = start();
        QVERIFY(window);
        QTreeView* tree = window->sessionTreePanel()->view();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        tree->setFocus();
        clickRow(tree, node(tree, QStringLiteral("prod")));
        // Ctrl adds o1 and dc to prod's selection.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, node(tree, QStringLiteral("o1")).rect().center());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, node(tree, QStringLiteral("dc")).rect().center());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ShiftModifier, node(tree, QStringLiteral("web2")).rect().center());
        // Shift extends from the last click: dc, web1, web2.
        for (const char* name : {"prod", "o1", "dc", "web1", "web2"})
            QVERIFY2(node(tree, QString::fromLatin1(name)).isSelected(), name);

        m_answer = QMessageBox::No;
        m_messages.clear();
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(m_messages.size(), 1);
        // prod and web; w1, w2, o1, dc, web1, web2; the notes of w1 and web2 (s1).
        QCOMPARE(m_messages.constFirst(), QStringLiteral("Delete 2 folders, 6 sessions and 2 notes?\nEverything inside "
                                                         "the selected folders is deleted with them."));
        QVERIFY(node(tree, QStringLiteral("prod")));

        // before and fileBefore are taken with everything present, to compare after each undo.
        const QStringList before = treeText(tree);
        const QStringList fileBefore = sessionFolders(file);
        m_answer = QMessageBox::Yes;
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(treeText(tree), (QStringList{"a servers", "b servers", "  aa-first", "ops"}));
        // Only b1 under f-b and the orphan s4 stay in the file.
        QCOMPARE(sessionFolders(file), (QStringList{"b1@f-b", "s4@gone"}));
        // Ctrl+Z brings back both folders, the six sessions in their own folders and w1's note;
        // afterwards nothing is left to undo.
        QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(treeText(tree), before);
        QCOMPARE(sessionFolders(file), fileBefore);
        catalog::SessionStore db(kCipher);
        db.setSessionFile(file);
        QCOMPARE(db.note(QStringLiteral("w1")), QStringLiteral("[{\"name\":\"n\",\"text\":\"t\"}]"));
        QVERIFY(!window->findChild<QAction*>(QStringLiteral("undoAction"))->isEnabled());

        // Move to…: the chooser refuses the folder itself and what lies in it.
        clickRow(tree, node(tree, QStringLiteral("b servers")));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, node(tree, QStringLiteral("o1")).rect().center());
        bool sawChooser = false;
        // moveSelection runs the chooser modally, so its checks are queued with a zero timer that
        // fires inside the chooser's event loop.
        QTimer::singleShot(0, this, [&] {
            auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            auto* folders = chooser->findChild<QTreeWidget*>(QStringLiteral("folderTree"));
            const auto items = folders->findItems(QStringLiteral("prod"), Qt::MatchExactly | Qt::MatchRecursive);
            QCOMPARE(items.size(), 1);
            // prod, inside the selected b servers, cannot be chosen as the target.
            QVERIFY(!(items.constFirst()->flags() & Qt::ItemIsEnabled));
            sawChooser = true;
            folders->setCurrentItem(folders->findItems(QStringLiteral("a servers"), Qt::MatchExactly).constFirst());
            chooser->accept();
        });
        window->sessionTreePanel()->moveSelection();
        QVERIFY(sawChooser);
        // b servers with all it holds, and o1, now lie inside a servers.
        QCOMPARE(treeText(tree), (QStringList{"a servers", "  b servers", "    prod", "      web", "        w1",
                                              "        w2", "    aa-first", "  dc", "  o1", "  web1", "  web2", "ops"}));
        QVERIFY(sessionFolders(file).contains(QStringLiteral("o1@f-a")));
        QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(treeText(tree), before);
        QCOMPARE(sessionFolders(file), fileBefore);

        // Duplicate opens the copy in the session dialog.
        clickRow(tree, node(tree, QStringLiteral("w2")));
        window->sessionTreePanel()->duplicateSelection();
        QTRY_VERIFY(SessionDialog::current());
        // The copy gets its own key, is stored in f-web beside w2 and is named w2 (copy).
        const QString copyKey = SessionDialog::current()->sessionKey();
        QVERIFY(copyKey != QStringLiteral("w2"));
        SessionDialog::current()->close();
        QTRY_VERIFY(!SessionDialog::current());
        QVERIFY(node(tree, QStringLiteral("w2 (copy)")));
        QVERIFY(sessionFolders(file).contains(copyKey + QStringLiteral("@f-web")));
        // undoLastChange removes the copy again.
        window->undoLastChange();
        QVERIFY(!node(tree, QStringLiteral("w2 (copy)")));
    }

    // Open on many, and Open All Sessions through the folders below, asking
    // above ten.
    void openManyAtOnce()
    {
        const QString file = prepareNestedFile();
        {
            catalog::SessionStore db(kCipher);
            db.setSessionFile(file);
            // Ten more SSH sessions in prod, x0 to x9, take b servers above ten.
            for (int i = 0; i < 10; ++i) {
                const QString key = QStringLiteral("x%1").arg(i);
                db.saveSession(QStringLiteral("f-prod"), key, sessionRecord(QStringLiteral("f-prod"), key, key, QStringLiteral("ssh")));
            }
        }
        auto window = start();
        QVERIFY(window);
        RecordingOpener opener;
        window->setSessionOpener(&opener);
        QTreeView* tree = window->sessionTreePanel()->view();
        clickRow(tree, node(tree, QStringLiteral("dc")));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, node(tree, QStringLiteral("o1")).rect().center());
        // Return opens every selected session: dc over Remote Desktop, o1 over SSH.
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(opener.opened, (QStringList{"rdp:dc", "ssh:o1"}));

        opener.opened.clear();
        node(tree, QStringLiteral("b servers")).select();
        m_answer = QMessageBox::No;
        m_messages.clear();
        window->sessionTreePanel()->openAllSessionsOfFolder();
        // 13 = w1 and w2 in web, x0 to x9 in prod and aa-first: every SSH session at any depth. No
        // answers the question and nothing opens.
        QCOMPARE(m_messages, QStringList{QStringLiteral("Open 13 SSH sessions?")});
        QVERIFY(opener.opened.isEmpty());
        m_answer = QMessageBox::Yes;
        window->sessionTreePanel()->openAllSessionsOfFolder();
        QCOMPARE(opener.opened.size(), 13);
        QCOMPARE(opener.opened.constFirst(), QStringLiteral("ssh:w1")); // in the order shown
        // aa-first is last because the sessions of b servers come after its subfolders.
        QCOMPARE(opener.opened.constLast(), QStringLiteral("ssh:aa-first"));
    }

    // Drag and drop with the real pointer (XTest through xdotool): a session
    // onto a folder, a folder onto the empty area; a folder dropped into its
    // own descendant stays where it was.
    void dragAndDropMovesRows()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        const QString file = prepareNestedFile();
        auto window = start();
        QVERIFY(window);
        window->activateWindow();
        QTreeView* tree = window->sessionTreePanel()->view();
        // Selects the row, then has xdotool press, move in six steps and release at a point given
        // in viewport coordinates; both ends are turned into screen coordinates.
        const auto drag = [&](const QString& from, const QPoint& toLocal) {
            const TreeRow row = node(tree, from);
            clickRow(tree, row);
            const QPoint start = tree->viewport()->mapToGlobal(row.rect().center());
            const QPoint end = tree->viewport()->mapToGlobal(toLocal);
            // One xdotool run, so that it goes on while the drag holds the event loop.
            QProcess tool;
            QStringList args{QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y()),
                             QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousedown"), QStringLiteral("1")};
            for (int step = 1; step <= 6; ++step) {
                // Step k of 6 lies k sixths of the way: for a drag 120 pixels down the steps land
                // 20, 40, and so on, up to 120 below the start.
                const QPoint at = start + (end - start) * step / 6;
                args << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove")
                     << QString::number(at.x()) << QString::number(at.y());
            }
            args << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
            tool.start(QStringLiteral("xdotool"), args);
            QVERIFY(tool.waitForStarted());
            // Waits up to ten seconds for xdotool to end; the short pause after lets the drop be
            // handled.
            QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 10000);
            QCOMPARE(tool.exitCode(), 0);
            QTest::qWait(100);
        };
        drag(QStringLiteral("web1"), node(tree, QStringLiteral("ops")).rect().center());
        QCOMPARE(treeText(tree, node(tree, QStringLiteral("ops")).index()), (QStringList{"o1", "web1"}));
        // web1 is s3: the file moved with the tree.
        QVERIFY(sessionFolders(file).contains(QStringLiteral("s3@f-ops")));

        // Into its own descendant: refused, nothing changes.
        const QStringList before = treeText(tree);
        drag(QStringLiteral("prod"), node(tree, QStringLiteral("w1")).rect().center());
        QCOMPARE(treeText(tree), before);

        // Onto the empty area below the rows: the top level.
        drag(QStringLiteral("web"), QPoint(20, tree->viewport()->height() - 5));
        QCOMPARE(treeText(tree), (QStringList{"a servers", "  dc", "  web2", "b servers", "  prod", "  aa-first",
                                              "ops", "  o1", "  web1", "web", "  w1", "  w2"}));
        catalog::Catalog reread(kCipher);
        QString error;
        QVERIFY(reread.load(file, &error));
        // A Catalog read from disk agrees: web has no parent folder any more.
        QCOMPARE(reread.parentOf(QStringLiteral("f-web")), QString());
    }

    // File → Import → OpenSSH Configuration: the preview lists what it found
    // (a host already in the catalogue unticked) and what it passed over; the
    // ticked hosts land in a new folder in one go, a proxy in the note, and
    // Undo takes the import back.
    void importOpenSshConfiguration()
    {
        const QString file = prepareFile();
        const QString config = m_dir->filePath(QStringLiteral("ssh_config"));
        {
            QFile text(config);
            QVERIFY(text.open(QIODevice::WriteOnly));
            // Host * only lends User admin to the hosts below it; Host web1 has the same address
            // and port as the catalogue's web1; the pattern host and the Match block are passed
            // over.
            text.write("Host *\n User admin\n"
                       "Host web1\n HostName web1.invalid\n Port 22\n"   // the same as s3 in the catalogue
                       "Host jump.invalid\n ProxyJump gw.invalid\n Port 2200\n"
                       "Host keyed.invalid\n IdentityFile ~/.ssh/id_ed25519\n"
                       "Match user root\n Port 1\n");
        }
        auto window = start();
        QVERIFY(window);
        QTreeView* tree = window->sessionTreePanel()->view();
        m_chosenFile = config;
        QStringList previewed;
        QStringList skippedShown;
        // The import dialog is modal, so it is read and confirmed from a zero timer that fires
        // inside its loop.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* found = dialog->findChild<QTreeWidget*>(QStringLiteral("importTree"));
            for (int i = 0; i < found->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = found->topLevelItem(i);
                // An unticked host is recorded with " -" after its name.
                previewed << item->text(0) + (item->checkState(0) == Qt::Checked ? QString() : QStringLiteral(" -"));
            }
            auto* skipped = dialog->findChild<QTreeWidget*>(QStringLiteral("skippedList"));
            for (int i = 0; i < skipped->topLevelItemCount(); ++i)
                skippedShown << skipped->topLevelItem(i)->text(0);
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("newFolderEdit"))->text(), QStringLiteral("OpenSSH"));
            dialog->findChild<QPushButton*>(QStringLiteral("importButton"))->click();
        });
        window->findChild<QAction*>(QStringLiteral("importOpenSshAction"))->trigger();
        QCOMPARE(m_fileRequests.size(), 1);
        QVERIFY(m_fileRequests.constFirst().proposedFile.endsWith(QStringLiteral("/.ssh/config")));
        QVERIFY(m_fileRequests.constFirst().defaultSuffix.isEmpty()); // the dialog would look for "config.dat"
        QCOMPARE(previewed, (QStringList{"web1 -", "jump.invalid", "keyed.invalid"}));
        QVERIFY(skippedShown.contains(QStringLiteral("Host *")));
        QVERIFY(skippedShown.contains(QStringLiteral("Match user root")));
        // Only the ticked hosts land, in a new folder named OpenSSH, the name the dialog proposed.
        QCOMPARE(treeText(tree, node(tree, QStringLiteral("OpenSSH")).index()),
                 (QStringList{"jump.invalid", "keyed.invalid"}));
        const catalog::SessionRecord& jump = node(tree, QStringLiteral("jump.invalid")).record();
        QCOMPARE(jump.port, quint16(2200));
        // admin comes from the Host * block.
        QCOMPARE(jump.user, QStringLiteral("admin"));
        // An OpenSSH key is not given to PuTTY; the note names it, as it names the proxy.
        const catalog::SessionRecord& keyed = node(tree, QStringLiteral("keyed.invalid")).record();
        QVERIFY(keyed.keyFile.isEmpty());
        QVERIFY(!keyed.usesKeyFile());
        catalog::SessionStore db(kCipher);
        db.setSessionFile(file);
        // The note of each imported session names what the session does not hold itself.
        QVERIFY(db.note(jump.key).contains(QStringLiteral("ProxyJump gw.invalid")));
        QVERIFY(db.note(keyed.key).contains(QStringLiteral("id_ed25519")));

        window->undoLastChange();
        QVERIFY(!node(tree, QStringLiteral("OpenSSH")));
        QVERIFY(!node(tree, QStringLiteral("jump.invalid")));
    }

    // File → Export → CSV: passwords only when "Include passwords" is ticked
    // and the warning confirmed; the file is owner-only. File → Import → CSV
    // brings it back: every session is already there, so the preview has them
    // unticked until the user ticks their folder.
    void exportCsvAndImportItBack_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("warningAnswer");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("withPasswords");
        // tick answers the Include passwords check box, warningAnswer the warning that follows;
        // written and withPasswords are the expected outcomes.
        QTest::newRow("without passwords") << false << int(QMessageBox::Yes) << true << false;
        QTest::newRow("with passwords, warning confirmed") << true << int(QMessageBox::Yes) << true << true;
        // Declining the warning ends the export before any file is asked for.
        QTest::newRow("with passwords, warning declined") << true << int(QMessageBox::No) << false << false;
    }

    void exportCsvAndImportItBack()
    {
        QFETCH(bool, tick);
        QFETCH(int, warningAnswer);
        QFETCH(bool, written);
        QFETCH(bool, withPasswords);
        prepareFile();
        auto window = start();
        QVERIFY(window);
        QTreeView* tree = window->sessionTreePanel()->view();
        const QString csv = m_dir->filePath(QStringLiteral("export.csv"));
        m_chosenFile = csv;
        m_tick = tick;
        m_answer = static_cast<QMessageBox::StandardButton>(warningAnswer);
        window->findChild<QAction*>(QStringLiteral("exportCsvAction"))->trigger();
        // The first message is the export question with its check box; ticking it adds the warning
        // as a second.
        QCOMPARE(m_messages.size(), tick ? 2 : 1);
        if (tick)
            QVERIFY2(m_messages.constLast().contains(QStringLiteral("in the clear")), qPrintable(m_messages.constLast()));
        QCOMPARE(QFile::exists(csv), written);
        if (!written) {
            QVERIFY(m_fileRequests.isEmpty()); // declined before a file was asked for
            return;
        }
        QCOMPARE(m_fileRequests.size(), 1);
        QVERIFY(m_fileRequests.constFirst().save);
        // Every permission bit other than owner read and write must be clear.
        QCOMPARE(QFileInfo(csv).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFileDevice::Permissions());
        QFile text(csv);
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QByteArray exported = text.readAll();
        QVERIFY(exported.contains("web2.invalid"));
        QCOMPARE(exported.contains("secret"), withPasswords);

        // The import is confirmed from inside the modal preview through a zero timer.
        m_answer = QMessageBox::Yes;
        QStringList unticked;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* found = dialog->findChild<QTreeWidget*>(QStringLiteral("importTree"));
            auto* importButton = dialog->findChild<QPushButton*>(QStringLiteral("importButton"));
            // The CSV preview lists everything under one top item; all three sessions start
            // unticked as already in the catalogue, so Import stays off until that item is ticked.
            QTreeWidgetItem* folder = found->topLevelItem(0);
            for (int i = 0; i < folder->childCount(); ++i) {
                if (folder->child(i)->checkState(0) == Qt::Unchecked)
                    unticked << folder->child(i)->text(0);
            }
            QVERIFY(!importButton->isEnabled());
            folder->setCheckState(0, Qt::Checked);
            QTRY_VERIFY(importButton->isEnabled());
            importButton->click();
        });
        m_chosenFile = csv;
        window->findChild<QAction*>(QStringLiteral("importCsvAction"))->trigger();
        // The preview keeps the order web2, dc, web1, not the tree's sorted order.
        QCOMPARE(unticked, (QStringList{"web2", "dc", "web1"}));
        // The import goes into a new folder CSV holding a servers with its three sessions.
        QCOMPARE(treeText(tree, node(tree, QStringLiteral("CSV")).index()),
                 (QStringList{"a servers", "  dc", "  web1", "  web2"}));
        const TreeRow back(tree, findRow(*tree->model(), QStringLiteral("web2"), node(tree, QStringLiteral("CSV")).index()));
        QVERIFY(back);
        // The password comes back only when it was exported.
        QCOMPARE(back.record().password, withPasswords ? QStringLiteral("secret") : QString());
        QCOMPARE(back.record().address, QStringLiteral("web2.invalid"));
    }

    // File → Import → PuTTY Sessions, from a registry export: the OpenSSH key
    // of a session is converted by puttygen into the key folder when the user
    // agrees, and the session uses the PuTTY key; the telnet session is skipped.
    void importPuttyRegistryExportConvertingItsKey()
    {
        const QString file = prepareFile();
        const QString key = m_dir->filePath(QStringLiteral("id_plain"));
        // A new ed25519 key without a passphrase, written to id_plain with id_plain.pub beside it.
        QVERIFY(QProcess::execute(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"),
                                                                 QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
                                                                 QStringLiteral("-f"), key}) == 0);
        const QString reg = m_dir->filePath(QStringLiteral("putty.reg"));
        {
            QFile text(reg);
            QVERIFY(text.open(QIODevice::WriteOnly));
            // Two sessions in registry form: web%20one with PortNumber dword 0x916, which is 2326,
            // and a telnet session named switch.
            text.write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\Sessions\\web%20one]\r\n"
                       "\"HostName\"=\"127.0.0.1\"\r\n\"PortNumber\"=dword:00000916\r\n\"UserName\"=\"deploy\"\r\n"
                       "\"PublicKeyFile\"=\"" + key.toUtf8() +
                       "\"\r\n\r\n[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\Sessions\\switch]\r\n"
                       "\"HostName\"=\"switch.invalid\"\r\n\"Protocol\"=\"telnet\"\r\n");
        }
        auto window = start();
        QVERIFY(window);
        QTreeView* tree = window->sessionTreePanel()->view();
        // Registry export rather than the sessions folder; then convert the key.
        QStringList questions;
        // Replaces init's handler: the question about the registry export is answered No, every
        // other one, such as converting the key, Yes.
        setMessageHandler([&](const MessageRequest& request) {
            questions << request.text;
            return request.text.contains(QStringLiteral("registry export")) ? QMessageBox::No : QMessageBox::Yes;
        });
        m_chosenFile = reg;
        QStringList skippedShown;
        m_script->expect(QStringLiteral("importDialog"), [&](QWidget* dialog) {
            auto* skipped = dialog->findChild<QTreeWidget*>(QStringLiteral("skippedList"));
            for (int i = 0; i < skipped->topLevelItemCount(); ++i)
                skippedShown << skipped->topLevelItem(i)->text(0);
            test::DialogScript::click(dialog, QStringLiteral("importButton"));
        });
        window->findChild<QAction*>(QStringLiteral("importPuttyAction"))->trigger();
        QVERIFY(m_script->done());
        QCOMPARE(questions.size(), 2);
        // The second question names the key to convert.
        QVERIFY(questions.at(1).contains(key));
        QCOMPARE(m_fileRequests.size(), 1);
        // The file dialog's filter offers .reg files.
        QVERIFY(m_fileRequests.constFirst().filter.contains(QStringLiteral("*.reg")));
        // The telnet session is passed over; the converted key is named.
        QCOMPARE(skippedShown, (QStringList{QStringLiteral("switch"), key}));
        QCOMPARE(treeText(tree, node(tree, QStringLiteral("PuTTY")).index()), QStringList{QStringLiteral("web one")});
        const catalog::SessionRecord& web = node(tree, QStringLiteral("web one")).record();
        // The hexadecimal dword became port 2326 and %20 in the key name a space.
        QCOMPARE(web.port, quint16(2326));
        QCOMPARE(web.user, QStringLiteral("deploy"));
        QVERIFY(web.usesKeyFile());
        // The record keeps only the file name; the file lies in the key folder of the session
        // file.
        QCOMPARE(web.keyFile, QStringLiteral("id_plain.ppk"));
        QFile ppk(catalog::keyFolder(file) + QStringLiteral("id_plain.ppk"));
        QVERIFY(ppk.open(QIODevice::ReadOnly));
        QVERIFY(ppk.readLine().startsWith("PuTTY-User-Key-File-"));
        // The key folder must not be readable by group or others.
        QVERIFY(!(QFileInfo(catalog::keyFolder(file)).permissions() & (QFile::ReadOther | QFile::ReadGroup)));
    }

    // mRemoteNG connections under a password of their own: Cancel ends
    // without anything imported; a wrong password is asked again, the right
    // one imports the nested containers with the inherited, decrypted passwords.
    void importMRemoteNgAsksForItsPassword()
    {
        const QString file = prepareFile();
        auto window = start();
        QVERIFY(window);
        QTreeView* tree = window->sessionTreePanel()->view();
        // A connections file from the directory KORVANE_IMPORT_DATA names.
        m_chosenFile = QStringLiteral(KORVANE_IMPORT_DATA "/mremoteng/gcm-custom.xml");
        QAction* action = window->findChild<QAction*>(QStringLiteral("importMRemoteNgAction"));

        // First round: the password is asked, Cancel is pressed and no mRemoteNG folder appears.
        m_script->expect(QStringLiteral("importPasswordDialog"),
                         [](QWidget* dialog) { test::DialogScript::click(dialog, QStringLiteral("cancelButton")); });
        action->trigger();
        QVERIFY(m_script->done());
        QVERIFY(!node(tree, QStringLiteral("mRemoteNG")));

        QStringList problems;
        const auto answer = [&](const QString& password) {
            // Records the error label's text before typing, so each ask shows what the previous
            // answer brought.
            return [&problems, password](QWidget* dialog) {
                auto* problem = dialog->findChild<QLabel*>(QStringLiteral("errorLabel"));
                problems << (problem ? problem->text() : QString());
                QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->echoMode(),
                         QLineEdit::Password);
                test::DialogScript::type(dialog, QStringLiteral("passwordEdit"), password);
                test::DialogScript::click(dialog, QStringLiteral("okButton"));
            };
        };
        m_script->expect(QStringLiteral("importPasswordDialog"), answer(QStringLiteral("mR3m")));
        m_script->expect(QStringLiteral("importPasswordDialog"), answer(QStringLiteral("Correct horse")));
        m_script->expect(QStringLiteral("importDialog"),
                         [](QWidget* dialog) { test::DialogScript::click(dialog, QStringLiteral("importButton")); });
        action->trigger();
        QVERIFY(m_script->done());
        // Two asks: the first with no error, the second after mR3m was refused.
        QCOMPARE(problems, (QStringList{QString(), QStringLiteral("That password does not open the file.")}));
        // Containers become nested folders, shown folders first.
        QCOMPARE(treeText(tree, node(tree, QStringLiteral("mRemoteNG")).index()),
                 (QStringList{"Datacentre", "  Racks", "    db1", "    web1", "  desk", "top"}));
        // desk takes its user and password from its container.
        const catalog::SessionRecord& desk = node(tree, QStringLiteral("desk")).record();
        QCOMPARE(desk.protocol, catalog::Protocol::Rdp);
        QCOMPARE(desk.user, QStringLiteral("LAB\\dcadmin"));
        QCOMPARE(desk.password, QStringLiteral("dc-pässword"));
        QCOMPARE(node(tree, QStringLiteral("db1")).record().password, QStringLiteral("db password"));
    }

    // A Remmina profile whose key has a passphrase: the passphrase is asked
    // in Korvane and handed to puttygen (a wrong one asked again); the PuTTY
    // key keeps it.
    void importRemminaConvertingAnEncryptedKey()
    {
        const QString file = prepareFile();
        const QString key = m_dir->filePath(QStringLiteral("id_locked"));
        // The key's passphrase is open sesame; the first answer below differs from it.
        QVERIFY(QProcess::execute(QStringLiteral("ssh-keygen"),
                                  {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                   QStringLiteral("-N"), QStringLiteral("open sesame"), QStringLiteral("-f"), key}) == 0);
        const QString profile = m_dir->filePath(QStringLiteral("lab.remmina"));
        {
            QFile text(profile);
            QVERIFY(text.open(QIODevice::WriteOnly));
            // server holds the address in brackets followed by a port, and group Lab/Rack 2 names
            // two nested folders.
            text.write("[remmina]\nname=lab\nprotocol=SSH\nserver=[::1]:2222\ngroup=Lab/Rack 2\nusername=root\n"
                       "ssh_auth=1\nssh_privatekey=" + key.toUtf8() + "\n");
        }
        auto window = start();
        QVERIFY(window);
        QTreeView* tree = window->sessionTreePanel()->view();
        m_chosenFile = profile;
        QStringList problems;
        const auto answer = [&](const QString& passphrase) {
            return [&problems, passphrase](QWidget* dialog) {
                auto* problem = dialog->findChild<QLabel*>(QStringLiteral("errorLabel"));
                problems << (problem ? problem->text() : QString());
                test::DialogScript::type(dialog, QStringLiteral("passwordEdit"), passphrase);
                test::DialogScript::click(dialog, QStringLiteral("okButton"));
            };
        };
        m_script->expect(QStringLiteral("importPasswordDialog"), answer(QStringLiteral("open says me")));
        m_script->expect(QStringLiteral("importPasswordDialog"), answer(QStringLiteral("open sesame")));
        m_script->expect(QStringLiteral("importDialog"),
                         [](QWidget* dialog) { test::DialogScript::click(dialog, QStringLiteral("importButton")); });
        window->findChild<QAction*>(QStringLiteral("importRemminaAction"))->trigger();
        QVERIFY(m_script->done());
        QCOMPARE(m_fileRequests.size(), 1);
        // The Remmina file dialog allows several files at once.
        QVERIFY(m_fileRequests.constFirst().multiple);
        QCOMPARE(problems.size(), 2);
        QVERIFY(problems.at(0).isEmpty());
        // The second ask says the passphrase was wrong.
        QVERIFY(problems.at(1).contains(QStringLiteral("passphrase")));
        QCOMPARE(treeText(tree, node(tree, QStringLiteral("Remmina")).index()),
                 (QStringList{"Lab", "  Rack 2", "    lab"}));
        const catalog::SessionRecord& lab = node(tree, QStringLiteral("lab")).record();
        QCOMPARE(lab.address, QStringLiteral("::1"));
        QCOMPARE(lab.keyFile, QStringLiteral("id_locked.ppk"));
        // puttygen reads the new key with the same passphrase, and it is the same key.
        const QString ppk = catalog::keyFolder(file) + QStringLiteral("id_locked.ppk");
        const QString passphrase = m_dir->filePath(QStringLiteral("passphrase"));
        {
            QFile text(passphrase);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("open sesame");
        }
        QProcess puttygen;
        // puttygen -L prints the public key in OpenSSH form, reading the passphrase from the file
        // given after --old-passphrase.
        puttygen.start(QStringLiteral("puttygen"), {ppk, QStringLiteral("-L"), QStringLiteral("--old-passphrase"), passphrase});
        QVERIFY(puttygen.waitForFinished(30000));
        QCOMPARE(puttygen.exitCode(), 0);
        QFile pub(key + QStringLiteral(".pub"));
        QVERIFY(pub.open(QIODevice::ReadOnly));
        // The first two fields, key type and base64 key, must equal those of the .pub file
        // ssh-keygen wrote; the comment field is left out.
        QCOMPARE(puttygen.readAllStandardOutput().split(' ').mid(0, 2), pub.readAll().split(' ').mid(0, 2));
        // No passphrase file is left behind.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        // No korvane-key-* folder is left in XDG_RUNTIME_DIR, or in the temporary folder when that
        // variable is unset.
        QVERIFY(QDir(runtime.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(runtime))
                    .entryList({QStringLiteral("korvane-key-*")}, QDir::Dirs)
                    .isEmpty());
    }

    void deletions()
    {
        const QString file = prepareFile();
        auto window = start();
        QVERIFY(window);
        QTreeView* tree = window->sessionTreePanel()->view();

        // "No" keeps everything.
        m_answer = QMessageBox::No;
        node(tree, QStringLiteral("a servers")).select();
        // Deletes the selection after asking; No leaves it.
        window->sessionTreePanel()->deleteSelection();
        // A folder: the question says what goes with it.
        QCOMPARE(m_messages, QStringList{QStringLiteral("Delete the folder a servers with 3 sessions and 1 note?")});
        QVERIFY(node(tree, QStringLiteral("a servers")));

        m_answer = QMessageBox::Yes;
        // A single session, answered Yes, goes at once.
        node(tree, QStringLiteral("web2")).select();
        window->sessionTreePanel()->deleteSelection();
        QVERIFY(!node(tree, QStringLiteral("web2")));
        node(tree, QStringLiteral("a servers")).select();
        window->sessionTreePanel()->deleteSelection();
        QCOMPARE(treeText(tree), QStringList{QStringLiteral("b servers")});

        // In the file: the folder, its sessions and their notes are gone; the orphan stays.
        catalog::SessionStore db(kCipher);
        db.setSessionFile(file);
        db.selectSessions();
        QStringList left;
        // Read straight from the store: only s4, whose folder was never saved, is left.
        while (!db.atEnd()) {
            left << db.value(QStringLiteral("SID"));
            db.next();
        }
        db.close();
        QCOMPARE(left, QStringList{QStringLiteral("s4")});
        // s1's note went with its session.
        QCOMPARE(db.note(QStringLiteral("s1")), QString());
    }

    void newAndOpenSessionFile()
    {
        auto window = start();
        QVERIFY(window);

        // Cancelling changes nothing.
        window->newSessionFile();
        QCOMPARE(m_fileRequests.size(), 1);
        QCOMPARE(m_fileRequests.first().title, QStringLiteral("Create New File..."));
        QVERIFY(m_fileRequests.first().save);
        // The proposed file is named kvn_ with the current date as yyyyMMdd and .dat.
        QVERIFY(m_fileRequests.first().proposedFile.endsWith(
            QStringLiteral("kvn_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".dat")));
        QCOMPARE(setting(QStringLiteral("db")), QString());
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvane"));

        // Open: the file's folders show and it becomes the start-up file.
        const QString existing = prepareFile();
        // The db key is blanked so the value read back below is the one the open writes.
        putSetting(QStringLiteral("db"), QString());
        m_chosenFile = existing;
        window->openSessionFile();
        QCOMPARE(m_fileRequests.last().title, QStringLiteral("Open File..."));
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvane [catalogue.dat]"));
        QCOMPARE(setting(QStringLiteral("db")), existing);
        // Two top folders: a servers and b servers.
        QCOMPARE(topRowCount(window->sessionTreePanel()->view()), 2);
        QVERIFY(window->findChild<ImageButton*>(QStringLiteral("addFolderButton"))->isButtonEnabled());

        // New over the current file: deleted and made again, empty.
        window->newSessionFile();
        // m_chosenFile still names the open file, so New replaces it: no rows now, and none after
        // rereading the file.
        QCOMPARE(topRowCount(window->sessionTreePanel()->view()), 0);
        window->loadSessionList();
        QCOMPARE(topRowCount(window->sessionTreePanel()->view()), 0);
        QCOMPARE(window->sessionFile(), existing);

        // A file encrypted with another key: reported, caption and setting stay.
        const QString foreign = m_dir->filePath(QStringLiteral("foreign.dat"));
        {
            catalog::SessionStore other(QStringLiteral("another key"));
            other.setSessionFile(foreign);
            // A file initialised with another passphrase than kCipher.
            other.initialize();
        }
        m_chosenFile = foreign;
        m_messages.clear();
        // It might be a master password's: asked for, naming the file; Cancel keeps the current file.
        QString intro;
        // First a wrong guess, refused inline, then Cancel; intro keeps the dialog's file label.
        m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QStringLiteral("guess"), false, &intro));
        m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QString(), false));
        window->openSessionFile();
        QVERIFY(m_script->done());
        QVERIFY2(intro.contains(foreign), qPrintable(intro));
        // Cancel is followed by no message box.
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvane [catalogue.dat]"));
        QCOMPARE(setting(QStringLiteral("db")), existing);
    }

    // A file that cannot be opened leaves everything as it was: the file in
    // use, its caption, its tree, the start-up file and saving into it.
    void failedOpenKeepsTheCurrentFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("encrypted with another key") << "foreign";
        QTest::newRow("text file") << "text";
        QTest::newRow("folder") << "folder";
    }

    void failedOpenKeepsTheCurrentFile()
    {
        QFETCH(QString, kind);
        const QString current = prepareFile();
        auto window = start();
        QVERIFY(window);
        const QStringList treeBefore = treeText(window->sessionTreePanel()->view());

        const QString bad = m_dir->filePath(QStringLiteral("bad.dat"));
        // foreign: another passphrase; text: not a database; folder: a directory at the path.
        if (kind == QLatin1String("foreign")) {
            catalog::SessionStore other(QStringLiteral("another key"));
            other.setSessionFile(bad);
            other.initialize();
        } else if (kind == QLatin1String("text")) {
            QFile text(bad);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("host list\nweb1 10.0.0.1\n");
        } else {
            QVERIFY(QDir().mkpath(bad));
        }
        m_chosenFile = bad;
        // A file encrypted with another key may be a master password's: the
        // unlock dialog names it, and Cancel is the end of it.
        QString intro;
        if (kind == QLatin1String("foreign"))
            m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QString(), false, &intro));
        window->findChild<QAction*>(QStringLiteral("openSessionFileAction"))->trigger();
        QVERIFY(m_script->done());
        // The foreign file asks for a password and says nothing more; the others give one message,
        // which must name the file.
        QCOMPARE(m_messages.size(), kind == QLatin1String("foreign") ? 0 : 1);
        const QString said = kind == QLatin1String("foreign") ? intro : m_messages.first();
        QVERIFY2(said.contains(bad), qPrintable(said));

        QCOMPARE(window->windowTitle(), QStringLiteral("Korvane [catalogue.dat]"));
        // Both the window and its store still point at the current file.
        QCOMPARE(window->sessionFile(), current);
        QCOMPARE(window->sessionStore().sessionFile(), current);
        QCOMPARE(setting(QStringLiteral("db")), current);
        QCOMPARE(treeText(window->sessionTreePanel()->view()), treeBefore);

        // Saving still goes to the current file, without a word.
        m_messages.clear();
        window->sessionTreePanel()->addFolder();
        QDialog* folder = FolderDialog::current();
        QVERIFY(folder);
        QTest::keyClicks(folder->findChild<QLineEdit*>(QStringLiteral("nameEdit")), QStringLiteral("c servers"));
        QTest::mouseClick(folder->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        QTRY_VERIFY(!FolderDialog::current());
        QCOMPARE(m_messages, QStringList());
        QVERIFY(node(window->sessionTreePanel()->view(), QStringLiteral("c servers")));
        catalog::SessionStore db(kCipher);
        db.setSessionFile(current);
        db.selectFolders();
        int folders = 0;
        while (!db.atEnd()) {
            ++folders;
            db.next();
        }
        db.close();
        // 3 folders: f-a, f-b and the new c servers.
        QCOMPARE(folders, 3);
    }

    // Start-up with a file that has a master password: the unlock dialog
    // names the file; a wrong password is refused inline and may be retyped
    // as often as the user likes; no try changes a byte of the file. Behind
    // the dialog the tree says the file is locked, not that it is empty; Cancel
    // leaves Korvane running with the file locked as after File -> Lock, and
    // Unlock asks again and opens it.
    void unlockAtStartUp_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QStringList>("typed"); // in turn; a null text presses Cancel
        // typed lists the answers in order; only open sesame is right.
        QTest::newRow("right password") << false << QStringList{QStringLiteral("open sesame")};
        QTest::newRow("wrong twice, then right")
            << false << QStringList{QStringLiteral("open"), QStringLiteral("open sesame!"), QStringLiteral("open sesame")};
        QTest::newRow("file made with SQLCipher 3 defaults") << true << QStringList{QStringLiteral("open sesame")};
        QTest::newRow("wrong, then cancel") << false << QStringList{QStringLiteral("nope"), QString()};
    }

    void unlockAtStartUp()
    {
        QFETCH(bool, legacy);
        QFETCH(QStringList, typed);
        // The hash is taken before start, to show no try writes to the file.
        const QString file = protectFile(prepareFile(), "open sesame", legacy);
        const QByteArray hash = hashOf(file);
        QString intro;
        // What the tree's panel shows behind each question.
        QStringList behind;
        for (const QString& password : std::as_const(typed)) {
            const test::DialogScript::Act answer =
                unlockWith(password, password == QLatin1String("open sesame"), &intro);
            // Each step first records the hint behind the dialog, read from the main window that
            // is the dialog's parent, then answers.
            m_script->expect(QStringLiteral("unlockDialog"), [answer, &behind](QWidget* dialog) {
                QWidget* main = dialog->parentWidget();
                behind << main->findChild<QLabel*>(QStringLiteral("emptyTreeLabel"))->text() +
                              (main->findChild<QPushButton*>(QStringLiteral("unlockButton"))->isVisible()
                                   ? QStringLiteral(" [Unlock…]")
                                   : QString());
                answer(dialog);
            });
        }
        auto window = start();
        QVERIFY(window);
        QTRY_VERIFY(m_script->done());
        QVERIFY2(intro.contains(file), qPrintable(intro));
        QCOMPARE(hashOf(file), hash);
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(setting(QStringLiteral("db")), file);
        const QString locked =
            QStringLiteral("The session file \"catalogue.dat\" is locked. Type its master password to see its "
                           "sessions again. [Unlock…]");
        // Every ask saw the locked hint with the Unlock button, never the no-file or no-folder
        // text.
        QCOMPARE(behind, QStringList(typed.size(), locked));
        // Cancel: the window runs on with no catalogue loaded and locked; Lock is off while
        // already locked, and New Session File is hidden.
        if (typed.last().isNull()) {
            QVERIFY(window->isVisible());
            QCOMPARE(window->sessionCatalog().fileName(), QString());
            QVERIFY(window->isLocked());
            QCOMPARE(window->windowTitle(), QStringLiteral("Korvane [catalogue.dat]"));
            auto* label = window->findChild<QLabel*>(QStringLiteral("emptyTreeLabel"));
            auto* unlock = window->findChild<QPushButton*>(QStringLiteral("unlockButton"));
            QTRY_COMPARE(label->text() + (unlock->isVisible() ? QStringLiteral(" [Unlock…]") : QString()), locked);
            QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("newFileButton"))->isVisible());
            QVERIFY(!window->findChild<QAction*>(QStringLiteral("lockAction"))->isEnabled());
            m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QStringLiteral("open sesame"), true));
            // Unlock asks again, and the right password opens the file.
            QTest::mouseClick(unlock, Qt::LeftButton);
            QTRY_VERIFY(m_script->done());
            QVERIFY(!window->isLocked());
            QCOMPARE(m_messages, QStringList());
        }
        // Every row ends with the file open: two folders and the menu set for a protected file.
        QTRY_COMPARE(topRowCount(window->sessionTreePanel()->view()), 2);
        QVERIFY(window->sessionCatalog().hasMasterPassword());
        QVERIFY(window->findChild<QAction*>(QStringLiteral("changeMasterPasswordAction"))->isEnabled());
        QVERIFY(!window->findChild<QAction*>(QStringLiteral("setMasterPasswordAction"))->isEnabled());
        QVERIFY(window->findChild<QAction*>(QStringLiteral("lockAction"))->isEnabled());
    }

    // A file made with the built-in passphrase opens without a word where
    // db.cipher names another passphrase.
    void builtInPassphraseBesideTheSetting()
    {
        prepareFile();
        // db.cipher names another passphrase, but the file was written with kCipher.
        putSetting(QStringLiteral("db.cipher"), QStringLiteral("a passphrase of this site"));
        // Any unlock dialog would be cancelled and listed in seen, so an empty seen shows none was
        // asked.
        m_script->cancelOthers(QStringLiteral("unlockDialog"));
        auto window = start();
        QVERIFY(window);
        QTRY_COMPARE(topRowCount(window->sessionTreePanel()->view()), 2);
        QCOMPARE(m_script->seen, QStringList());
        QCOMPARE(m_messages, QStringList());
        QVERIFY(!window->sessionCatalog().hasMasterPassword());
    }

    // Set, change and remove through the File menu; the passwords reach no
    // settings file and no file beside the session file.
    void setChangeAndRemoveThroughTheMenu()
    {
        // Everything Korvane logs meanwhile is kept, to be searched for the passwords.
        static QStringList logged;
        logged.clear();
        // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture; it
        // appends to the static list instead, cleared just before.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
        // Puts back the previous handler when the test ends, whichever way it ends.
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        const QString file = prepareFile();
        auto window = start();
        QVERIFY(window);
        auto action = [&](const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); };
        QVERIFY(action("setMasterPasswordAction")->isEnabled());
        QVERIFY(!action("changeMasterPasswordAction")->isEnabled());
        QVERIFY(!action("removeMasterPasswordAction")->isEnabled());
        QVERIFY(!action("lockAction")->isEnabled());
        QCOMPARE(action("lockAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        using test::DialogScript;
        const auto message = [](QWidget* dialog) {
            return dialog->findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
        };

        QString strength;
        m_script->expect(QStringLiteral("masterPasswordDialog"), [&](QWidget* dialog) {
            // Setting a password shows no current password field; a mismatch is refused with a
            // message, then fixed in the confirm field only.
            QVERIFY(!dialog->findChild<QLineEdit*>(QStringLiteral("currentPasswordEdit")));
            DialogScript::type(dialog, QStringLiteral("newPasswordEdit"), QStringLiteral("first Pass 1"));
            DialogScript::type(dialog, QStringLiteral("confirmPasswordEdit"), QStringLiteral("first Pass 2"));
            DialogScript::click(dialog, QStringLiteral("okButton"));
            QCOMPARE(message(dialog), QStringLiteral("The two new passwords differ."));
            DialogScript::type(dialog, QStringLiteral("confirmPasswordEdit"), QStringLiteral("first Pass 1"));
            strength = dialog->findChild<QLabel*>(QStringLiteral("strengthLabel"))->text();
            DialogScript::click(dialog, QStringLiteral("okButton"));
        });
        action("setMasterPasswordAction")->trigger();
        QVERIFY(m_script->done());
        // first Pass 1 is 12 characters.
        QCOMPARE(strength, QStringLiteral("12 characters, about 78 bits: good"));
        QVERIFY(window->sessionCatalog().hasMasterPassword());
        // SessionStore::unlock opens the file with the password alone, outside the window.
        QVERIFY(catalog::SessionStore::unlock(file, "first Pass 1"));
        QVERIFY(action("lockAction")->isEnabled());
        QCOMPARE(topRowCount(window->sessionTreePanel()->view()), 2);

        m_script->expect(QStringLiteral("masterPasswordDialog"), [&](QWidget* dialog) {
            DialogScript::type(dialog, QStringLiteral("currentPasswordEdit"), QStringLiteral("first Pass"));
            DialogScript::type(dialog, QStringLiteral("newPasswordEdit"), QStringLiteral("second"));
            DialogScript::type(dialog, QStringLiteral("confirmPasswordEdit"), QStringLiteral("second"));
            DialogScript::click(dialog, QStringLiteral("okButton"));
            // A wrong current password keeps the dialog open, with the typed text selected for
            // retyping.
            QCOMPARE(message(dialog), QStringLiteral("Wrong password. Try again."));
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("currentPasswordEdit"))->selectedText(),
                     QStringLiteral("first Pass"));
            DialogScript::type(dialog, QStringLiteral("currentPasswordEdit"), QStringLiteral("first Pass 1"));
            DialogScript::click(dialog, QStringLiteral("okButton"));
        });
        action("changeMasterPasswordAction")->trigger();
        QVERIFY(m_script->done());
        // Only the new password opens the file.
        QVERIFY(!catalog::SessionStore::unlock(file, "first Pass 1"));
        QVERIFY(catalog::SessionStore::unlock(file, "second"));

        QString warning;
        m_script->expect(QStringLiteral("masterPasswordDialog"), [&](QWidget* dialog) {
            warning = dialog->findChild<QLabel*>(QStringLiteral("warningLabel"))->text();
            // Remove asks only for the current password; there are no new password fields.
            QVERIFY(!dialog->findChild<QLineEdit*>(QStringLiteral("newPasswordEdit")));
            DialogScript::type(dialog, QStringLiteral("currentPasswordEdit"), QStringLiteral("second"));
            DialogScript::click(dialog, QStringLiteral("okButton"));
        });
        action("removeMasterPasswordAction")->trigger();
        QVERIFY(m_script->done());
        QVERIFY(warning.contains(QStringLiteral("anyone who has Korvane can read")));
        QVERIFY(!window->sessionCatalog().hasMasterPassword());
        catalog::SessionStore plain(kCipher);
        plain.setSessionFile(file);
        // The file opens again with kCipher alone, both folders intact.
        QCOMPARE(plain.readAll().folderRecords.size(), 2);
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(topRowCount(window->sessionTreePanel()->view()), 2);

        // Nothing Korvane wrote holds a password in the clear.
        for (const QString& folder : {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), m_dir->path()}) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray bytes = f.readAll();
                for (const char* secret : {"first Pass 1", "second"})
                    QVERIFY2(!bytes.contains(secret), qPrintable(f.fileName()));
            }
        }
        for (const QString& text : std::as_const(logged)) {
            // first Pass matches the wrong try as well as first Pass 1.
            for (const char* secret : {"first Pass", "second"})
                QVERIFY2(!text.contains(QLatin1String(secret)), qPrintable(text));
        }
    }

    // New Session File offers a master password at once; empty is allowed.
    void newFileOffersAMasterPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("given") << QStringLiteral("fresh one");
        QTest::newRow("left empty") << QString();
    }

    void newFileOffersAMasterPassword()
    {
        QFETCH(QString, password);
        auto window = start();
        QVERIFY(window);
        m_chosenFile = m_dir->filePath(QStringLiteral("fresh.dat"));
        QString warning;
        // The master password offer of New Session File; the password is typed twice, empty in the
        // second row.
        m_script->expect(QStringLiteral("masterPasswordDialog"), [&](QWidget* dialog) {
            warning = dialog->findChild<QLabel*>(QStringLiteral("warningLabel"))->text();
            test::DialogScript::type(dialog, QStringLiteral("newPasswordEdit"), password);
            test::DialogScript::type(dialog, QStringLiteral("confirmPasswordEdit"), password);
            test::DialogScript::click(dialog, QStringLiteral("okButton"));
        });
        window->findChild<QAction*>(QStringLiteral("newSessionFileAction"))->trigger();
        QVERIFY(m_script->done());
        QVERIFY(warning.contains(QStringLiteral("anyone who has Korvane can read")));
        QCOMPARE(m_messages, QStringList());
        // An empty password leaves the file without a master password; adding a folder afterwards
        // shows the file is writable either way.
        QCOMPARE(window->sessionCatalog().hasMasterPassword(), !password.isEmpty());
        QCOMPARE(bool(catalog::SessionStore::unlock(m_chosenFile, "fresh one")), !password.isEmpty());
        window->sessionTreePanel()->addFolder();
        QDialog* folder = FolderDialog::current();
        QVERIFY(folder);
        QTest::keyClicks(folder->findChild<QLineEdit*>(QStringLiteral("nameEdit")), QStringLiteral("Lab"));
        QTest::mouseClick(folder->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        QTRY_VERIFY(!FolderDialog::current());
        QCOMPARE(topRowCount(window->sessionTreePanel()->view()), 1);
    }

    // Lock (File -> Lock, or idle minutes): the catalogue, the notes and the
    // session dialog go until the password is typed again; then all come back.
    void lockHidesUntilThePasswordIsTyped_data()
    {
        QTest::addColumn<bool>("idle");
        QTest::newRow("File -> Lock") << false;
        QTest::newRow("idle minutes") << true;
    }

    void lockHidesUntilThePasswordIsTyped()
    {
        QFETCH(bool, idle);
        const QString file = protectFile(prepareFile(), "open sesame");
        // Two idle minutes, set only for the idle row.
        if (idle)
            putSetting(QStringLiteral("lock.idle.minutes"), QStringLiteral("2"));
        // The protected file asks at start; the right password opens it.
        m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QStringLiteral("open sesame"), true));
        auto window = start();
        QVERIFY(window);
        QTRY_COMPARE(topRowCount(window->sessionTreePanel()->view()), 2);
        clickRow(window->sessionTreePanel()->view(), node(window->sessionTreePanel()->view(), QStringLiteral("web2")));
        // Opens the notes and the session dialog for web2 before locking, so both can be seen
        // hidden and brought back.
        window->sessionTreePanel()->openSelectedNotes();
        window->sessionTreePanel()->modifySelectedSession();
        QPointer<SessionDialog> dialog = SessionDialog::current();
        QVERIFY(dialog && dialog->isVisible());
        QPointer<QWidget> note;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<NoteWindow*>(widget) && widget->isVisible())
                note = widget;
        }
        QVERIFY(note);

        if (idle) {
            auto* timer = window->findChild<QTimer*>(QStringLiteral("idleLockTimer"));
            QVERIFY(timer->isActive());
            // Two minutes in milliseconds: 120000.
            QCOMPARE(timer->interval(), 2 * 60 * 1000);
            timer->start(50); // two minutes are long for a test
            QTRY_VERIFY(window->isLocked());
        } else {
            window->findChild<QAction*>(QStringLiteral("lockAction"))->trigger();
            QVERIFY(window->isLocked());
        }
        QCOMPARE(window->sessionCatalog().fileName(), QString());
        // The catalogue forgets its file name and key while locked.
        QVERIFY(!window->sessionCatalog().fileKey());
        QCOMPARE(topRowCount(window->sessionTreePanel()->view()), 0);
        QVERIFY(dialog && !dialog->isVisible());
        QVERIFY(note && !note->isVisible());
        auto* unlock = window->findChild<QPushButton*>(QStringLiteral("unlockButton"));
        QVERIFY(unlock->isVisible());
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("emptyTreeLabel"))->text().contains(QStringLiteral("locked")));

        m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QStringLiteral("open sesam"), false));
        m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QStringLiteral("open sesame"), true));
        QTest::mouseClick(unlock, Qt::LeftButton);
        QTRY_VERIFY(m_script->done());
        QVERIFY(!window->isLocked());
        QCOMPARE(topRowCount(window->sessionTreePanel()->view()), 2);
        // The same dialog and notes window come back, still alive since their QPointers are set.
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(note && note->isVisible());
        QCOMPARE(m_messages, QStringList());
        dialog->close();
        note->close();
    }

    // While the file is locked, a Remote Desktop window's commands use
    // nothing of its record, whose password came from the file or was typed
    // for a server in no catalogue: the unlock dialog comes first; Cancel
    // leaves the window as it was (the notes say why they stay shut); with the
    // password the command goes on.
    void lockedSessionWindowAsksFirst_data()
    {
        QTest::addColumn<QString>("sessionKey"); // empty: a typed server
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("effect");
        QTest::addColumn<QStringList>("refusal"); // what Cancel says
        const QStringList nothing;
        QTest::newRow("Reconnect") << "s2"
                                   << "reconnectButton"
                                   << "xfreerdp" << nothing;
        QTest::newRow("Reconnect & Fit Screen") << "s2"
                                                << "fitScreenButton"
                                                << "xfreerdp" << nothing;
        // Cancel on Note says the file is locked; the other commands say nothing.
        QTest::newRow("Note") << "s2"
                              << "noteButton"
                              << "notes" << QStringList{QStringLiteral("The session file is locked.")};
        // An empty key stands for a server typed into quick connect with its password, in no
        // catalogue.
        QTest::newRow("Reconnect, typed server") << ""
                                                 << "reconnectButton"
                                                 << "xfreerdp" << nothing;
        QTest::newRow("Save to Catalogue") << ""
                                           << "saveToCatalogueButton"
                                           << "session dialog" << nothing;
    }

    void lockedSessionWindowAsksFirst()
    {
        QFETCH(QString, sessionKey);
        QFETCH(QString, button);
        QFETCH(QString, effect);
        QFETCH(QStringList, refusal);
        protectFile(prepareFile(), "open sesame");
        QStringList started;
        // Records the name of every program started and starts nothing, reporting an error
        // instead.
        const auto restore =
            recordRemoteDesktopStarts([&started](const sessions::ProgramStart& start, QObject*, QString* error) {
                started << QFileInfo(start.program).fileName();
                *error = QStringLiteral("not started in this test");
                return static_cast<QProcess*>(nullptr);
            });
        m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QStringLiteral("open sesame"), true));
        auto window = start();
        QVERIFY(window);
        QTRY_COMPARE(topRowCount(window->sessionTreePanel()->view()), 2);
        if (sessionKey.isEmpty()) {
            m_script->expect(QStringLiteral("quickConnectPasswordDialog"), [](QWidget* dialog) {
                test::DialogScript::type(dialog, QStringLiteral("passwordEdit"), QStringLiteral("typed secret"));
                test::DialogScript::click(dialog, QStringLiteral("okButton"));
            });
            // quickConnect takes the rdp address, and its own password dialog asks for the
            // password.
            QVERIFY(window->quickConnect(QStringLiteral("rdp://admin@127.0.0.1:3390")));
        } else {
            QVERIFY(window->openSessionByKey(sessionKey));
        }
        QTRY_VERIFY(m_script->done());
        // One Remote Desktop subwindow, started once with xfreerdp.
        QCOMPARE(window->clientArea()->subWindowList().size(), 1);
        QPointer<RdpSessionWindow> session =
            qobject_cast<RdpSessionWindow*>(window->clientArea()->subWindowList().constFirst());
        QVERIFY(session);
        QCOMPARE(started, QStringList{QStringLiteral("xfreerdp")});
        started.clear();
        // The window's message is kept to show Cancel leaves it unchanged.
        const QString message = session->message();
        // effects() gives the list compared with the row's effect column, computed from the
        // recorded starts.
        const auto effects = [&started] { return testing::sessionWindowEffects(started); };
        window->findChild<QAction*>(QStringLiteral("lockAction"))->trigger();
        QVERIFY(window->isLocked());
        QWidget* command = session->findChild<QWidget*>(button);
        QVERIFY2(command && command->isVisible(), qPrintable(button));

        // Cancel: nothing starts or opens, the file stays locked and the window keeps its message.
        m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QString(), false));
        QTest::mouseClick(command, Qt::LeftButton, {}, command->rect().center());
        QTRY_VERIFY(m_script->done());
        QCOMPARE(effects(), QStringList());
        QCOMPARE(m_messages, refusal);
        QVERIFY(window->isLocked());
        QVERIFY(session);
        QCOMPARE(session->message(), message);

        m_messages.clear();
        m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QStringLiteral("open sesame"), true));
        QTest::mouseClick(command, Qt::LeftButton, {}, command->rect().center());
        QTRY_VERIFY(m_script->done());
        QVERIFY(!window->isLocked());
        // After the right password the command does exactly its one thing.
        QTRY_COMPARE(effects(), QStringList{effect});
        QCOMPARE(m_messages, QStringList());
        // Closes what the command left open so that no dialog or notes window outlives the row.
        if (SessionDialog::current())
            SessionDialog::current()->close();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<NoteWindow*>(widget))
                widget->close();
        }
    }

    // A certificate question answered after the file was locked (an idle
    // lock while it was open) connects with the record's password only once
    // the master password is typed.
    void certificateAcceptedWhileLocked()
    {
        protectFile(prepareFile(), "open sesame");
        QStringList fingerprints; // of each start, empty for none
        // Without a fingerprint named the stand-in ends as xfreerdp does for a
        // certificate it cannot verify; with one it is not started.
        QString thumbprint = QStringLiteral("ab");
        // thumbprint is ab followed by 31 more :ab, 32 pairs in all, the shape of a SHA-256
        // fingerprint.
        for (int i = 1; i < 32; ++i)
            thumbprint += QStringLiteral(":ab");
        const auto restore = recordRemoteDesktopStarts(
            [&fingerprints, thumbprint](const sessions::ProgramStart& start, QObject* parent, QString* error) {
                const QString named = start.arguments.filter(QStringLiteral("/cert:")).join(QLatin1Char(' '));
                fingerprints << named;
                if (!named.isEmpty()) {
                    *error = QStringLiteral("not started in this test");
                    return static_cast<QProcess*>(nullptr);
                }
                // Without /cert: a real shell prints the thumbprint and exits with status 143.
                return sessions::startRealAttachedProgram(
                    {QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("echo 'Thumbprint: %1'; exit 143").arg(thumbprint)},
                     {},
                     {}},
                    parent, error);
            });
        m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QStringLiteral("open sesame"), true));
        auto window = start();
        QVERIFY(window);
        QTRY_COMPARE(topRowCount(window->sessionTreePanel()->view()), 2);
        QTRY_VERIFY(m_script->done());
        int questions = 0;
        // Answers every certificate question by accepting once, but locks the file first, as an
        // idle lock would.
        rdp::setCertificateHandler([&window, &questions](const rdp::CertificateRequest&) {
            ++questions;
            window->findChild<QAction*>(QStringLiteral("lockAction"))->trigger();
            return rdp::CertificateAnswer::AcceptOnce;
        });
        const auto handler = qScopeGuard([] { rdp::setCertificateHandler({}); });

        m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QString(), false));
        QVERIFY(window->openSessionByKey(QStringLiteral("s2")));
        QTRY_VERIFY(m_script->done());
        QCOMPARE(questions, 1);
        // Only the first start, without a fingerprint: the locked file stopped the accepted one.
        QCOMPARE(fingerprints, QStringList{QString()});
        QVERIFY(window->isLocked());

        // Reconnect asks first, the certificate is asked about again, and
        // this time the password is typed for it.
        auto* session = qobject_cast<RdpSessionWindow*>(window->clientArea()->subWindowList().constFirst());
        QVERIFY(session);
        // Two unlocks: one before Reconnect goes on, one after the handler locks again at the
        // second question.
        m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QStringLiteral("open sesame"), true));
        m_script->expect(QStringLiteral("unlockDialog"), unlockWith(QStringLiteral("open sesame"), true));
        QWidget* reconnect = session->findChild<QWidget*>(QStringLiteral("reconnectButton"));
        QTest::mouseClick(reconnect, Qt::LeftButton, {}, reconnect->rect().center());
        QTRY_VERIFY(m_script->done());
        // Three starts: the first open, Reconnect without a fingerprint, then the accepted one
        // with it.
        QTRY_COMPARE(fingerprints.size(), 3);
        QCOMPARE(questions, 2);
        QCOMPARE(fingerprints.last(), QStringLiteral("/cert:fingerprint:sha256:") + thumbprint);
        QVERIFY(!window->isLocked());
        QCOMPARE(m_messages, QStringList());
    }

    void catalogueBuiltThroughTheDialogs()
    {
        const QString file = m_dir->filePath(QStringLiteral("new.dat"));
        {
            auto window = start();
            QVERIFY(window);
            m_chosenFile = file;
            // New Session File through its action creates new.dat; init's script cancels the
            // master password offer.
            window->findChild<QAction*>(QStringLiteral("newSessionFileAction"))->trigger();
            QCOMPARE(window->windowTitle(), QStringLiteral("Korvane [new.dat]"));
            auto* addFolder = window->findChild<ImageButton*>(QStringLiteral("addFolderButton"));
            QVERIFY(addFolder->isButtonEnabled());

            // With a folder selected, "No" puts the new one at the top level.
            m_answer = QMessageBox::No;
            // The second folder is added with the first still selected, and No puts it at the top
            // level too.
            for (const QString& name : {QStringLiteral("운영 서버"), QStringLiteral("Lab")}) {
                QTest::mouseClick(addFolder, Qt::LeftButton, {}, addFolder->rect().center());
                QDialog* folder = FolderDialog::current();
                QVERIFY(folder);
                // keyClicks types ASCII only; Korean arrives as an input method would put it.
                folder->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->insert(name);
                QTest::mouseClick(folder->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
                QTRY_VERIFY(!FolderDialog::current());
                QCOMPARE(currentRow(window->sessionTreePanel()->view()).text(), name); // the new folder stays selected
                QVERIFY(currentRow(window->sessionTreePanel()->view()).isSelected());
            }
            // Lab sorts before the Korean name.
            QCOMPARE(treeText(window->sessionTreePanel()->view()), QStringList({QStringLiteral("Lab"), QStringLiteral("운영 서버")}));
            m_answer = QMessageBox::Yes;

            auto addSession = [&](const QString& folderName, int type, const QString& name, const QString& ip) {
                QTreeView* tree = window->sessionTreePanel()->view();
                clickRow(tree, node(tree, folderName));
                auto* button = window->findChild<ImageButton*>(QStringLiteral("addSessionButton"));
                QVERIFY(button->isButtonEnabled());
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                QDialog* dialog = SessionDialog::current();
                QVERIFY(dialog);
                auto* serverType = dialog->findChild<QComboBox*>(QStringLiteral("serverTypeCombo"));
                // Presses Down from the current index to the wanted one: 0 keeps the default, 1
                // moves one down.
                for (int i = serverType->currentIndex(); i < type; ++i)
                    QTest::keyClick(serverType, Qt::Key_Down); // as a user picks it
                QCOMPARE(serverType->currentIndex(), type);
                QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("serverNameEdit")), name);
                QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("hostEdit")), ip);
                QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("userEdit")), QStringLiteral("admin"));
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
                QTRY_VERIFY(!SessionDialog::current());
                QCOMPARE(currentRow(tree).text(), name); // the new session stays selected
                QVERIFY(currentRow(tree).isSelected());
            };
            addSession(QStringLiteral("Lab"), 0, QStringLiteral("web"), QStringLiteral("127.0.0.1"));
            addSession(QStringLiteral("Lab"), 1, QStringLiteral("desk"), QStringLiteral("127.0.0.2"));
            // Type 1 is Remote Desktop, given port 3389 with none typed.
            QCOMPARE(node(window->sessionTreePanel()->view(), QStringLiteral("desk")).image(), int(RdpIcon));
            QCOMPARE(window->sessionCatalog().session(node(window->sessionTreePanel()->view(), QStringLiteral("desk")).key())->port,
                     quint16(3389));

            // Modify: a new name sorts the session to its new place.
            node(window->sessionTreePanel()->view(), QStringLiteral("web")).select();
            window->sessionTreePanel()->modifySelectedSession();
            QDialog* dialog = SessionDialog::current();
            QVERIFY(dialog);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("serverNameEdit"));
            name->clear();
            QTest::keyClicks(name, QStringLiteral("alpha"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
            QTRY_VERIFY(!SessionDialog::current());
            QCOMPARE(currentRow(window->sessionTreePanel()->view()).text(), QStringLiteral("alpha"));
            // Collapsed before close, to be read back after the restart.
            node(window->sessionTreePanel()->view(), QStringLiteral("운영 서버")).setExpanded(false);
            window->close();
        }
        // After a restart: the same file, tree and folder state.
        auto window = start();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvane [new.dat]"));
        QCOMPARE(treeText(window->sessionTreePanel()->view()),
                 QStringList({QStringLiteral("Lab"), QStringLiteral("  alpha"), QStringLiteral("  desk"), QStringLiteral("운영 서버")}));
        QVERIFY(!node(window->sessionTreePanel()->view(), QStringLiteral("운영 서버")).isExpanded());
        QCOMPARE(node(window->sessionTreePanel()->view(), QStringLiteral("alpha")).image(), int(SshIcon));
    }

    // Without Real Time the input line is a command line: Enter sends, Up and
    // Down bring back the last lines sent; the placeholder says which mode it is in.
    void typingLineEnterAndHistory()
    {
        auto window = start();
        QVERIFY(window);
        auto* line = window->findChild<QLineEdit*>(QStringLiteral("typingInput"));
        auto* realTime = window->findChild<QCheckBox*>(QStringLiteral("realTimeCheck"));
        QVERIFY(line->placeholderText().contains(QStringLiteral("Enter")));
        line->setFocus();

        // With no session ticked the line still goes out: on the clipboard, the line cleared.
        QTest::keyClicks(line, QStringLiteral("uname -a"));
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(line->text(), QString());
        // No session is ticked, so Enter puts the line on the clipboard and clears the field.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("uname -a"));
        // uname -a and echo 1 to echo 55 make 56 lines sent.
        for (int i = 1; i <= 55; ++i) {
            QTest::keyClicks(line, QStringLiteral("echo %1").arg(i));
            QTest::keyClick(line, Qt::Key_Enter, Qt::KeypadModifier);
        }
        // half is unsent text; Up from it shows the newest line, and Down past the newest gives
        // half back.
        QTest::keyClicks(line, QStringLiteral("half"));
        QTest::keyClick(line, Qt::Key_Up);
        QCOMPARE(line->text(), QStringLiteral("echo 55"));
        QTest::keyClick(line, Qt::Key_Up);
        QCOMPARE(line->text(), QStringLiteral("echo 54"));
        QTest::keyClick(line, Qt::Key_Down);
        QTest::keyClick(line, Qt::Key_Down);
        QCOMPARE(line->text(), QStringLiteral("half")); // what was being typed
        QTest::keyClick(line, Qt::Key_Down);
        QCOMPARE(line->text(), QStringLiteral("half"));
        for (int i = 0; i < 60; ++i)
            QTest::keyClick(line, Qt::Key_Up);
        // Of 56 lines only the last 50 are kept, echo 6 to echo 55, so 60 Ups stop at echo 6.
        QCOMPARE(line->text(), QStringLiteral("echo 6")); // fifty lines are kept
        QTest::keyClick(line, Qt::Key_Return);
        QTest::keyClick(line, Qt::Key_Up);
        QCOMPARE(line->text(), QStringLiteral("echo 6")); // sent again: now the last

        // Real Time: keys go to the sessions as typed; Enter is one of them, not Send.
        line->clear();
        // A click near the left edge, on the indicator, ticks Real Time.
        QTest::mouseClick(realTime, Qt::LeftButton, {}, QPoint(6, realTime->height() / 2));
        QVERIFY(realTime->isChecked());
        QVERIFY(line->placeholderText().startsWith(QStringLiteral("Real Time")));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClicks(line, QStringLiteral("ls"));
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(line->text(), QString());
        // In Real Time Return does not copy the line and nothing joins the history, so Up brings
        // nothing back.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QTest::keyClick(line, Qt::Key_Up);
        QCOMPARE(line->text(), QString());
    }

    void aboutBox()
    {
        auto window = start();
        QVERIFY(window);
        // The handler records the box instead of showing it, so its text can be checked.
        window->findChild<QAction*>(QStringLiteral("aboutAction"))->trigger();
        QCOMPARE(m_messages.size(), 1);
        // The version, the licence and the libraries actually loaded.
        const QString text = m_messages.first();
        QVERIFY2(text.contains(QStringLiteral("Korvane " KORVANE_VERSION)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("MIT License")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())), qPrintable(text));
        // cipherVersion must not be empty, or the SQLCipher check below would pass on the bare
        // word.
        QVERIFY(!catalog::cipherVersion().isEmpty());
        QVERIFY2(text.contains(QStringLiteral("SQLCipher ") + catalog::cipherVersion()), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("SQLite ") + catalog::sqliteVersion()), qPrintable(text));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainWindow.moc"
