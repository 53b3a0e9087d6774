// "Remember in the system keyring" against a real Secret Service: GNOME
// Keyring's daemon in a D-Bus session this test starts for itself (skipped
// where neither is installed). A remembered key opens the file at the next
// start without asking; Lock still asks; Change replaces the remembered key
// and Remove forgets it; a remembered key that no longer opens the file is
// asked past and forgotten; nothing lands in a file in the clear.

#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "app/LockController.h"
#include "catalog/FileKey.h"
#include "catalog/SessionStore.h"
#include "dialogs/MessageBoxes.h"
#include "keyring/SystemKeyring.h"
#include "tests/common/DialogScript.h"
#include "tests/common/PrivateSessionBus.h"
#include "tests/common/SessionTreeRows.h"

#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvane;
using namespace korvane::testing;

namespace {

// The value every catalog::SessionStore in this test is built with; prepareFile passes it for each
// file it makes.
const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");
// The master password each prepared file is keyed with; the clear-text scan also looks for it in
// every file under the home directory.
const QByteArray kPassword("keyring test password");
// Name of the test's own client connection to the private bus, used to poll the keyring daemon;
// cleanupTestCase disconnects by this name.
const QString kTestBus = QStringLiteral("keyring-test");

} // namespace

// All cases share one private bus, one keyring daemon and one temporary directory, set up once in
// initTestCase; each case prepares its own file name, so remembered keys of different cases live
// under different paths.
class TestKeyring : public QObject {
    Q_OBJECT

private:
    // Started in initTestCase on the temporary directory and stopped last in cleanupTestCase,
    // after the daemon that talks on it has ended.
    test::PrivateSessionBus m_bus;
    // Runs in the foreground, so cleanupTestCase can terminate it and wait for it to finish.
    QProcess m_daemon;
    QTemporaryDir m_dir;
    // Every message box text the app raises, collected by the handler set in initTestCase; each
    // case expects it to stay empty.
    QStringList m_messages;

    // Creates a session file holding one folder, keys it with kPassword, and points the Default
    // profile's settings at it, so the next MainWindow("Default") opens this file and must unlock
    // it.
    QString prepareFile(const QString& name)
    {
        const QString file = m_dir.filePath(name);
        catalog::SessionStore db(kCipher);
        db.setSessionFile(file);
        // One folder gives exactly one top-level tree row, which start waits for.
        db.saveFolder(QStringLiteral("f1"), QStringLiteral("{\"cname\":\"web\"}"));
        // The key is changed after the content is saved, so the folder ends up in a file that
        // needs kPassword to open.
        db.changeKey(catalog::newFileKey(kPassword));
        // Each call overwrites this entry, so a window always opens the file prepared last.
        QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/Quorlan/Korvane/Default.conf"),
                  QSettings::IniFormat)
            .setValue(QStringLiteral("db"), file);
        return file;
    }

    // Builds the script step for the unlock dialog; the lambda captures by value because it runs
    // after this function returns.
    static test::DialogScript::Act unlock(const QByteArray& password, bool remember)
    {
        return [=](QWidget* dialog) {
            auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("keyringCheck"));
            QVERIFY(box && box->isVisible());
            // Each unlock dialog must start unticked; only a step called with remember true ticks
            // it.
            QVERIFY(!box->isChecked()); // off by default
            box->setChecked(remember);
            test::DialogScript::type(dialog, QStringLiteral("passwordEdit"), QString::fromUtf8(password));
            test::DialogScript::click(dialog, QStringLiteral("okButton"));
        };
    }

    // Asks the Secret Service on the bus, as a client would, whether the
    // collection behind the "default" alias exists and is unlocked.
    static bool defaultCollectionIsOpen(QDBusConnection& bus)
    {
        // Asks which collection carries the "default" alias; the answer "/" means none does, which
        // counts as not open.
        QDBusMessage readAlias = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
        readAlias << QStringLiteral("default");
        // The 2-second timeout lets the 20-second poll in initTestCase call again while the daemon
        // is still starting.
        const QDBusReply<QDBusObjectPath> collection = bus.call(readAlias, QDBus::Block, 2000);
        if (!collection.isValid() || collection.value().path() == QLatin1String("/"))
            return false;
        QDBusMessage locked = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), collection.value().path(),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        // Reads the collection's Locked property through org.freedesktop.DBus.Properties.Get.
        locked << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
        const QDBusReply<QDBusVariant> answer = bus.call(locked, QDBus::Block, 2000);
        // An invalid reply counts as not open, like a locked collection.
        return answer.isValid() && !answer.value().variant().toBool();
    }

    // Returns null if the window is never exposed or if, within 20 s, the script has not handled
    // every expected dialog and the tree does not show its one row; callers QVERIFY the pointer.
    std::unique_ptr<MainWindow> start(test::DialogScript& script)
    {
        auto window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        // The row only appears once the file is open, so this also waits past any unlock.
        if (!QTest::qWaitFor([&] { return script.done() && topRowCount(window->sessionTreePanel()->view()) == 1; }, 20000))
            return nullptr;
        return window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fewer KDF iterations keep each password-made key quick to compute.
        catalog::testing::setMasterKdfIterations(20000);
        const QString daemonProgram = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (!test::PrivateSessionBus::isInstalled() || daemonProgram.isEmpty())
            QSKIP("no dbus-daemon or gnome-keyring-daemon: the keyring is not tried");
        // The private bus address is exported before keyring::isAvailable and before the daemon
        // starts, so both use the private bus and not the user's session.
        const QByteArray address = m_bus.start(m_dir.path());
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(keyring::isAvailable());
        // Read after qputenv, so the daemon inherits DBUS_SESSION_BUS_ADDRESS.
        m_daemon.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        // With --unlock the daemon reads the keyring password from standard input, which the next
        // two lines write and close.
        m_daemon.start(daemonProgram, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                       QStringLiteral("--components=secrets")});
        QVERIFY(m_daemon.waitForStarted());
        m_daemon.write("password of the test's own keyring");
        m_daemon.closeWriteChannel();
        // The service is ready once its default collection is there and open.
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), kTestBus);
        QVERIFY(bus.isConnected());
        // The daemon is ready once its default collection exists and is unlocked; up to 20 s is
        // allowed.
        QVERIFY2(QTest::qWaitFor([&] { return defaultCollectionIsOpen(bus); }, 20000),
                 "the keyring daemon never offered an unlocked default collection");
        // A throwaway key stored and forgotten under a path no case uses, so a failing keyring
        // write stops the run here.
        const auto probe = catalog::makeFileKey(QByteArray(catalog::kPageKeyBytes, 'k'), QByteArray(16, 's'), 1);
        QVERIFY(keyring::remember(m_dir.filePath(QStringLiteral("probe")), *probe));
        keyring::forget(m_dir.filePath(QStringLiteral("probe")));
        // Every message box is answered Ok and recorded, so none blocks a case.
        setMessageHandler([this](const MessageRequest& request) {
            m_messages << request.text;
            return QMessageBox::Ok;
        });
    }

    void cleanupTestCase()
    {
        // Teardown runs in reverse: handler removed, test connection closed, daemon stopped (5 s
        // grace, then killed), bus stopped last.
        setMessageHandler({});
        QDBusConnection::disconnectFromBus(kTestBus);
        if (m_daemon.state() == QProcess::Running) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000))
                m_daemon.kill();
        }
        m_bus.stop();
    }

    void rememberedKeyOpensTheFile()
    {
        const QString file = prepareFile(QStringLiteral("remembered.dat"));
        {
            test::DialogScript script;
            // The first start ticks remember, so afterwards the key must be in the keyring.
            script.expect(QStringLiteral("unlockDialog"), unlock(kPassword, true));
            auto window = start(script);
            QVERIFY(window);
        }
        QVERIFY(keyring::rememberedKey(file));

        // The next start asks nothing.
        test::DialogScript script;
        // Nothing is expected here; script.seen staying empty shows the file opened from the
        // remembered key alone.
        script.cancelOthers(QStringLiteral("unlockDialog"));
        auto window = start(script);
        QVERIFY(window);
        QCOMPARE(script.seen, QStringList());

        // A lock is undone by the password only.
        window->findChild<QAction*>(QStringLiteral("lockAction"))->trigger();
        QVERIFY(window->isLocked());
        // Unlocking after Lock asks for the password again; remember stays off.
        script.expect(QStringLiteral("unlockDialog"), unlock(kPassword, false));
        window->lockController()->unlock();
        QVERIFY(script.done());
        QVERIFY(!window->isLocked());

        // Change replaces the remembered key; Remove forgets it.
        script.expect(QStringLiteral("masterPasswordDialog"), [](QWidget* dialog) {
            test::DialogScript::type(dialog, QStringLiteral("currentPasswordEdit"), QString::fromUtf8(kPassword));
            test::DialogScript::type(dialog, QStringLiteral("newPasswordEdit"), QStringLiteral("changed"));
            test::DialogScript::type(dialog, QStringLiteral("confirmPasswordEdit"), QStringLiteral("changed"));
            test::DialogScript::click(dialog, QStringLiteral("okButton"));
        });
        window->findChild<QAction*>(QStringLiteral("changeMasterPasswordAction"))->trigger();
        QVERIFY(script.done());
        const auto remembered = keyring::rememberedKey(file);
        // The remembered key must open the file after the change, so the old key was replaced by
        // one for "changed".
        QVERIFY(remembered && catalog::SessionStore::keyOpensFile(file, *remembered));

        // Nothing in the clear: not the password, not the key, in any file of the test's home.
        const QByteArray key = remembered->key.bytes();
        // Walks every file, hidden ones included, in all subdirectories of home; unreadable files
        // are skipped.
        QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            for (const QByteArray& secret : {kPassword, QByteArray("changed"), key, key.toHex()})
                QVERIFY2(!bytes.contains(secret), qPrintable(f.fileName()));
        }

        // Removing the master password asks only for the current one.
        script.expect(QStringLiteral("masterPasswordDialog"), [](QWidget* dialog) {
            test::DialogScript::type(dialog, QStringLiteral("currentPasswordEdit"), QStringLiteral("changed"));
            test::DialogScript::click(dialog, QStringLiteral("okButton"));
        });
        window->findChild<QAction*>(QStringLiteral("removeMasterPasswordAction"))->trigger();
        QVERIFY(script.done());
        QVERIFY(!keyring::rememberedKey(file));
        // No message box appeared anywhere in the case.
        QCOMPARE(m_messages, QStringList());
    }

    // The file's password was changed elsewhere: the remembered key no
    // longer opens it; Korvane asks, and forgets the stale key.
    void staleKeyIsAskedPast()
    {
        const QString file = prepareFile(QStringLiteral("stale.dat"));
        // Filled with 'x' bytes and not made from kPassword, so it cannot open the file.
        const auto stale = catalog::makeFileKey(QByteArray(catalog::kPageKeyBytes, 'x'), QByteArray(16, 's'), 1000);
        QVERIFY(keyring::remember(file, *stale));
        test::DialogScript script;
        // The stored key fails, so the unlock dialog must still come; remember stays off.
        script.expect(QStringLiteral("unlockDialog"), unlock(kPassword, false));
        auto window = start(script);
        QVERIFY(window);
        // The stale key was forgotten once the password opened the file.
        QVERIFY(!keyring::rememberedKey(file));
        QCOMPARE(m_messages, QStringList());
    }
};

QTEST_MAIN(TestKeyring)
#include "tst_keyring.moc"
