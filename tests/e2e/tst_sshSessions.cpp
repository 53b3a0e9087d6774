// SSH sessions end to end: the real main window under Xvfb opens real PuTTY
// processes against a real sshd on 127.0.0.1, and what is typed runs on the
// server.

#include "SshFixture.h"

#include "widgets/ImageButton.h"
#include "app/LockController.h"
#include "catalog/FileKey.h"
#include "dialogs/MessageBoxes.h"
#include "notes/NoteWindow.h"
#include "tests/common/DialogScript.h"
#include "platform/WindowSystem.h"
#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "app/SessionArea.h"
#include "views/TabStrip.h"
#include "sessions/ProgramLauncher.h"
#include "ssh/SshSessionWindow.h"
#include "ssh/SshLaunch.h"
#include "catalog/SessionRecord.h"
#include "tests/e2e/E2eUtil.h"
#include "tests/common/SessionTreeRows.h"
#include "tests/common/SessionWindowEffects.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/SessionDialog.h"
#include "config/Config.h"

#include <QAction>
#include <QClipboard>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <pwd.h>
#include <signal.h>

using namespace korvane;
using namespace korvane::testing;
using platform::WindowSystem;

namespace {

using test::commandLinesWith;
using test::freePort;
using test::processAlive;
using test::typeText;

// A process's parent, 0 when it is gone.
qint64 parentOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("PPid:"))
            return line.mid(5).trimmed().toLongLong();
    }
    return 0;
}

QByteArray commandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The server's processes that serve the user's login shells (their parents).
QList<qint64> sessionServers(const QString& user)
{
    const passwd* account = ::getpwnam(user.toLocal8Bit().constData());
    QList<qint64> servers;
    if (!account)
        return servers;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        QFile statusFile(it.filePath() + QStringLiteral("/status"));
        if (!statusFile.open(QIODevice::ReadOnly))
            continue;
        qint64 parent = 0;
        bool shell = false;
        bool owned = false;
        for (const QByteArray& line : statusFile.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                shell = line.mid(5).trimmed() == "bash";
            else if (line.startsWith("PPid:"))
                parent = line.mid(5).trimmed().toLongLong();
            else if (line.startsWith("Uid:"))
                owned = line.mid(4).trimmed().startsWith(QByteArray::number(account->pw_uid) + '\t');
        }
        QFile comm(QStringLiteral("/proc/%1/comm").arg(parent));
        if (shell && owned && comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("sshd"))
            servers << parent;
    }
    return servers;
}

} // namespace

class TestSshSessions : public QObject {
    Q_OBJECT

private:
    test::SshServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    QString m_skip;

    TreeRow node(const QString& text) { return testing::node(m_window->sessionTreePanel()->view(), text); }

    QList<SshSessionWindow*> sessions() const
    {
        QList<SshSessionWindow*> list;
        for (QMdiSubWindow* child : m_window->clientArea()->subWindowList())
            if (auto* putty = qobject_cast<SshSessionWindow*>(child))
                list << putty;
        return list;
    }

    // Opens a session of the tree by double click and waits until its shell is up.
    SshSessionWindow* openAndLogIn(const QString& name, int shellsBefore)
    {
        TreeRow item = node(name);
        if (!item)
            return nullptr;
        const int before = static_cast<int>(sessions().size());
        item.select();
        m_window->findChild<QAction*>(QStringLiteral("openSessionAction"))->trigger();
        if (sessions().size() != before + 1)
            return nullptr;
        SshSessionWindow* session = sessions().constLast();
        if (!QTest::qWaitFor([&] { return shells() > shellsBefore; }, 30000))
            return nullptr;
        return session;
    }

    // A window of PuTTY's on screen, its middle over the session window.
    static bool overSession(SshSessionWindow* session, platform::WindowHandle window)
    {
        WindowSystem& ws = WindowSystem::instance();
        const QRect over(session->mapToGlobal(QPoint(0, 0)), session->size());
        return ws.isViewable(window) && over.contains(ws.windowRect(window).center());
    }

    // Waits for PuTTY's fatal error box, checks where it is and dismisses it.
    // Empty, or what was not as it should be.
    QString dismissFatalError(SshSessionWindow* session)
    {
        WindowSystem& ws = WindowSystem::instance();
        platform::WindowHandle box = 0;
        const qint64 pid = session->puttyPid();
        if (!QTest::qWaitFor(
                [&] { return (box = ws.findProcessWindowByClass(pid, QStringLiteral("PuTTY Fatal Error"))); }, 15000)) {
            QStringList windows;
            for (const platform::WindowHandle window : ws.processWindows(pid))
                windows << QStringLiteral("\"%1\"%2")
                               .arg(ws.windowTitle(window),
                                    ws.isViewable(window) ? QString() : QStringLiteral(" (hidden)"));
            return QStringLiteral("PuTTY %1 (%2) showed no fatal error box within 15 s; the window says \"%3\"; "
                                  "PuTTY's windows: %4")
                .arg(pid)
                .arg(processAlive(pid) ? QStringLiteral("running") : QStringLiteral("ended"), session->message(),
                     windows.join(QStringLiteral(", ")));
        }
        if (!QTest::qWaitFor([&] { return overSession(session, box); }, 3000)) {
            const QRect at = ws.windowRect(box);
            return QStringLiteral("the fatal error box (%1,%2 %3x%4, %5) is not over the session window")
                .arg(at.x())
                .arg(at.y())
                .arg(at.width())
                .arg(at.height())
                .arg(ws.isViewable(box) ? QStringLiteral("viewable") : QStringLiteral("not viewable"));
        }
        ws.postClose(box);
        return {};
    }

    int shells() const { return test::loginShells(m_server.user()); }

    QString marker(const QString& name) const { return m_server.home() + QLatin1Char('/') + name; }

private Q_SLOTS:
    void initTestCase()
    {
        m_skip = m_server.start();
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        QVERIFY2(WindowSystem::instance().isAvailable(), "needs an X display");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The key lies in the key folder beside the session file and is stored by its bare name.
        QDir(m_dir->path()).mkdir(QStringLiteral("key"));
        QFile::copy(m_server.keyFile(), m_dir->filePath(QStringLiteral("key/id.ppk")));
        test::SshServer::writeCatalogue(
            m_dir->filePath(QStringLiteral("e2e.dat")),
            {{QStringLiteral("s1"), m_server.record(QStringLiteral("s1"), QStringLiteral("by-password"),
                                                    QStringLiteral("password"), m_server.password())},
             {QStringLiteral("s2"), m_server.record(QStringLiteral("s2"), QStringLiteral("by-key"), QStringLiteral("ppk"),
                                                    QStringLiteral("id.ppk"))}});
        m_window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        QTRY_COMPARE_WITH_TIMEOUT(shells(), 0, 10000); // every PuTTY went with its window
        ssh::testing::setPuttyProgram({});
    }

    void cleanupTestCase() { m_server.stop(); }

    void passwordSessionTypesAndExits()
    {
        SshSessionWindow* session = openAndLogIn(QStringLiteral("by-password"), 0);
        QVERIFY2(session, qPrintable(m_server.log()));
        QCOMPARE(session->windowTitle(), QStringLiteral("Lab / by-password [1] / 127.0.0.1"));
        QCOMPARE(m_window->sessionArea()->tabStrip()->tabText(0), QStringLiteral("by-password [1]"));
        const qint64 pid = session->puttyPid();
        QVERIFY(processAlive(pid));

        // The password went through a pipe: no command line shows it.
        QCOMPARE(commandLinesWith(m_server.password()), QStringList());

        // PuTTY's window lives inside ours and has the keyboard after a click into it.
        QWidget* terminal = session->findChild<QWidget*>(QStringLiteral("puttyArea"));
        WindowSystem& ws = WindowSystem::instance();
        QVERIFY(ws.childWindows(terminal->winId()).contains(session->puttyWindow()));
        // PuTTY keeps to whole character cells: it fills the area up to less than one cell.
        auto fills = [&] {
            const QSize putty = ws.windowRect(session->puttyWindow()).size();
            const QSize area = terminal->size();
            return putty.width() <= area.width() && putty.width() > area.width() - 20 &&
                   putty.height() <= area.height() && putty.height() > area.height() - 30;
        };
        QTRY_VERIFY(fills());
        session->resize(640, 400);
        QTRY_VERIFY(fills());

        QFile::remove(marker(QStringLiteral("typed")));
        typeText(session->puttyWindow(), QStringLiteral("touch ~/typed\r"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker(QStringLiteral("typed"))), 5000);

        // The README's picture of a live session (KORVANE_SCREENSHOTS=folder).
        const QString pictures = qEnvironmentVariable("KORVANE_SCREENSHOTS");
        if (!pictures.isEmpty()) {
            typeText(session->puttyWindow(), QStringLiteral("ls -la /etc/ssh\r"));
            QTest::qWait(700);
            const QRect frame = m_window->frameGeometry();
            QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"),
                QStringLiteral("xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut -left %2 -top %3 -width %4 -height %5 | "
                               "pnmtopng > '%1/ssh-session.png'")
                    .arg(pictures).arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())});
        }

        // PuTTY's own commands, through its menu: paste from the clipboard, settings box.
        QFile::remove(marker(QStringLiteral("pasted")));
        QGuiApplication::clipboard()->setText(QStringLiteral("touch ~/pasted"));
        session->pasteFromClipboard();
        QTest::qWait(300); // PuTTY fetches the text from us
        typeText(session->puttyWindow(), QStringLiteral("\r"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker(QStringLiteral("pasted"))), 5000);
        session->openPuttySettings();
        platform::WindowHandle settings = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (settings = ws.findProcessWindowByClass(session->puttyPid(), QStringLiteral("PuTTY Reconfiguration"))),
            5000);
        QTRY_VERIFY(overSession(session, settings));
        ws.postClose(settings);
        QTRY_VERIFY_WITH_TIMEOUT(!ws.isWindow(settings), 5000);

        // Maximising fills the free area but keeps the window a normal child.
        session->showMaximized();
        QTRY_VERIFY(!session->isMaximized());
        QTRY_COMPARE(session->geometry(), QRect(QPoint(0, 0), m_window->clientArea()->viewport()->size()));

        // The remote shell ends: the window, its entry and its tab go, and so does PuTTY.
        QPointer<SshSessionWindow> watch = session;
        typeText(session->puttyWindow(), QStringLiteral("exit\r"));
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 1000);
        QCOMPARE(m_window->sessionArea()->tabStrip()->count(), 0);
        QCOMPARE(m_window->sessionArea()->openSessionList()->topLevelItemCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 3000);
    }

    // A server typed in, not from the catalogue: PuTTY asks for the password
    // in its own window, the shell runs, and "Save to Catalogue…" files the
    // session into the chosen folder, after which the window is that session.
    void quickConnectLogsInAndIsSaved()
    {
        QVERIFY(m_window->quickConnect(QStringLiteral("ssh://%1@127.0.0.1:%2").arg(m_server.user()).arg(m_server.port())));
        QCOMPARE(sessions().size(), 1);
        SshSessionWindow* session = sessions().constFirst();
        QVERIFY(!session->isInCatalogue());
        QCOMPARE(m_window->sessionArea()->tabStrip()->tabText(0), QStringLiteral("%1@127.0.0.1 [1]").arg(m_server.user()));
        // Nothing but the keyboard carries the password: no pipe, no argument.
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(session->puttyPid()));
        QVERIFY(commandLine.open(QIODevice::ReadOnly));
        const QList<QByteArray> arguments = commandLine.readAll().split('\0');
        QVERIFY2(arguments.contains("-ssh") && !arguments.contains("-pwfile"), arguments.join(' ').constData());
        QWidget* terminal = session->findChild<QWidget*>(QStringLiteral("puttyArea"));
        QTRY_VERIFY(WindowSystem::instance().childWindows(terminal->winId()).contains(session->puttyWindow()));
        // PuTTY keeps what is typed ahead for its password prompt.
        typeText(session->puttyWindow(), m_server.password() + QLatin1Char('\r'));
        QTRY_COMPARE_WITH_TIMEOUT(shells(), 1, 30000);
        QCOMPARE(commandLinesWith(m_server.password()), QStringList());

        auto* save = session->findChild<QPushButton*>(QStringLiteral("saveToCatalogueButton"));
        QVERIFY(save && save->isVisible());
        node(QStringLiteral("Lab")).select();
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(SessionDialog::current() && SessionDialog::current()->isVisible());
        QWidget* dialog = SessionDialog::current();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("serverNameEdit"));
        name->setText(QStringLiteral("typed-in"));
        QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("okButton")), Qt::LeftButton);
        QTRY_VERIFY(session->isInCatalogue());
        QVERIFY(!save->isVisible());
        QVERIFY(node(QStringLiteral("typed-in")));
        const std::optional<catalog::SessionRecord> saved = m_window->sessionCatalog().session(session->record().key);
        QVERIFY(saved);
        QCOMPARE(saved->user, m_server.user());
        QCOMPARE(saved->port, quint16(m_server.port()));
        QCOMPARE(saved->folderKey, QStringLiteral("lab"));
        QCOMPARE(session->windowTitle(), QStringLiteral("Lab / typed-in [1] / 127.0.0.1"));
        // Its tab and its entry say the saved name too, with the window's number.
        QCOMPARE(m_window->sessionArea()->tabStrip()->tabText(0), QStringLiteral("typed-in [1]"));
        QCOMPARE(m_window->sessionArea()->openSessionList()->topLevelItem(0)->text(0), QStringLiteral("typed-in [1]"));

        QPointer<SshSessionWindow> watch = session;
        typeText(session->puttyWindow(), QStringLiteral("exit\r"));
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 10000);
    }

    // A server that refuses: PuTTY's box is over the session, and the window
    // stays with the reason and a Reconnect button once PuTTY has gone.
    void refusedConnectionKeepsTheWindow()
    {
        const int port = freePort();
        m_window->openSession(
            catalog::SessionRecord::fromJson(m_server.record(QStringLiteral("s9"), QStringLiteral("closed-port"),
                                                             QStringLiteral("password"), m_server.password(), port)),
            QStringLiteral("Lab"));
        QCOMPARE(sessions().size(), 1);
        SshSessionWindow* session = sessions().constFirst();
        const qint64 pid = session->puttyPid();
        const QString dismissed = dismissFatalError(session);
        QVERIFY2(dismissed.isEmpty(), qPrintable(dismissed));
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
        // The window's own look at the port may answer after PuTTY has gone
        // (a busy machine): the message first says only that it failed, then why.
        QTRY_VERIFY2(session->message().contains(QStringLiteral("refused")), qPrintable(session->message()));
        QVERIFY2(session->message().contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(session->message()));
        QVERIFY(session->findChild<QWidget*>(QStringLiteral("reconnectButton"))->isVisible());
        QVERIFY(!session->findChild<ImageButton*>(QStringLiteral("puttySettingsButton"))->isButtonEnabled());
        QCOMPARE(m_window->sessionArea()->tabStrip()->count(), 1);

        // Its connection has ended: its tab closes at once, nothing is asked.
        int asked = 0;
        setMessageHandler([&](const MessageRequest&) {
            ++asked;
            return QMessageBox::No;
        });
        auto resetHandler = qScopeGuard([] { setMessageHandler({}); });
        Q_EMIT m_window->sessionArea()->tabStrip()->tabCloseRequested(0);
        QCOMPARE(m_window->sessionArea()->tabStrip()->count(), 0);
        QCOMPARE(asked, 0);
    }

    // A server PuTTY does not know yet: its host key question is over the session.
    void hostKeyQuestionOverTheSession()
    {
        const QString cache = QDir::homePath() + QStringLiteral("/.putty/sshhostkeys");
        const QString kept = cache + QStringLiteral(".kept");
        QVERIFY(QFile::rename(cache, kept));
        auto restore = qScopeGuard([&] {
            QFile::remove(cache);
            QFile::rename(kept, cache);
        });
        m_window->openSession(
            catalog::SessionRecord::fromJson(m_server.record(QStringLiteral("s8"), QStringLiteral("unknown-key"),
                                                             QStringLiteral("password"), m_server.password())),
            QStringLiteral("Lab"));
        QCOMPARE(sessions().size(), 1);
        SshSessionWindow* session = sessions().constFirst();
        WindowSystem& ws = WindowSystem::instance();
        platform::WindowHandle question = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (question = ws.findProcessWindowByClass(session->puttyPid(), QStringLiteral("PuTTY Security Alert"))),
            15000);
        QTRY_VERIFY(overSession(session, question));
        const qint64 pid = session->puttyPid();
        // Still live while PuTTY asks: closing it is confirmed.
        setMessageHandler([](const MessageRequest&) { return QMessageBox::Yes; });
        auto resetHandler = qScopeGuard([] { setMessageHandler({}); });
        QVERIFY(session->close());
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
    }

    // A connection that breaks: the message says so, Reconnect logs in again
    // in the same window, and a logout then closes it as usual.
    void droppedConnectionReconnects()
    {
        SshSessionWindow* session = openAndLogIn(QStringLiteral("by-password"), 0);
        QVERIFY2(session, qPrintable(m_server.log()));
        const qint64 pid = session->puttyPid();
        const QList<qint64> servers = sessionServers(m_server.user());
        QCOMPARE(servers.size(), 1);
        // The session's server and its privileged monitor: the monitor holds the
        // connection too, and while it cleans up after its child (PAM can take
        // long) the connection would stay open.
        const qint64 monitor = parentOf(servers.constFirst());
        ::kill(static_cast<pid_t>(servers.constFirst()), SIGKILL);
        if (monitor > 0 && commandLineOf(monitor).contains("[priv]"))
            ::kill(static_cast<pid_t>(monitor), SIGKILL);
        const QString dismissed = dismissFatalError(session);
        QVERIFY2(dismissed.isEmpty(), qPrintable(dismissed));
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
        QTRY_VERIFY(!session->message().isEmpty());
        QVERIFY2(session->message().contains(QStringLiteral("127.0.0.1:%1").arg(m_server.port())), qPrintable(session->message()));
        QVERIFY2(session->message().contains(QStringLiteral("broke")), qPrintable(session->message()));
        QTRY_COMPARE_WITH_TIMEOUT(shells(), 0, 10000);

        QTest::mouseClick(session->findChild<QWidget*>(QStringLiteral("reconnectButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shells(), 1, 30000);
        QCOMPARE(session->message(), QString());
        QVERIFY(session->findChild<ImageButton*>(QStringLiteral("puttySettingsButton"))->isButtonEnabled());
        QVERIFY(session->puttyPid() != pid);
        QWidget* terminal = session->findChild<QWidget*>(QStringLiteral("puttyArea"));
        QTRY_VERIFY(WindowSystem::instance().childWindows(terminal->winId()).contains(session->puttyWindow()));

        QPointer<SshSessionWindow> watch = session;
        typeText(session->puttyWindow(), QStringLiteral("exit\r"));
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 10000); // a logout on a busy machine
        QCOMPARE(m_window->sessionArea()->tabStrip()->count(), 0);
    }

    // With the file locked, "New Session" of an open session window logged
    // in with the password the window keeps from the file. While the file is
    // locked a session window's commands use nothing of its record: the unlock
    // dialog comes first; Cancel leaves the window and its PuTTY as they were
    // (the notes say why they stay shut); with the password the command goes on.
    void lockedSessionWindowAsksFirst_data()
    {
        QTest::addColumn<QString>("opened"); // "logged in", "refused" or "typed" (a server in no catalogue)
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("effect");
        QTest::addColumn<QStringList>("refusal"); // what Cancel says
        QTest::addColumn<int>("shellsAfter");
        const QStringList nothing;
        QTest::newRow("New Session") << "logged in"
                                     << "newSessionButton"
                                     << "putty" << nothing << 2;
        QTest::newRow("Open SFTP Client") << "logged in"
                                          << "sftpButton"
                                          << "filezilla" << nothing << 1;
        QTest::newRow("Note") << "logged in"
                              << "noteButton"
                              << "notes" << QStringList{QStringLiteral("The session file is locked.")} << 1;
        QTest::newRow("Reconnect") << "refused"
                                   << "reconnectButton"
                                   << "putty" << nothing << 0;
        QTest::newRow("Save to Catalogue") << "typed"
                                           << "saveToCatalogueButton"
                                           << "session dialog" << nothing << 0;
    }

    void lockedSessionWindowAsksFirst()
    {
        QFETCH(QString, opened);
        QFETCH(QString, button);
        QFETCH(QString, effect);
        QFETCH(QStringList, refusal);
        QFETCH(int, shellsAfter);
        // PuTTY starts for real; an SFTP client is only noted.
        QStringList started;
        sessions::setProgramStarter([&started](const sessions::ProgramStart& start, qint64* pid, QString* error) {
            const QString name = QFileInfo(start.program).fileName();
            started << name;
            if (name == QLatin1String("putty"))
                return sessions::startRealProgram(start, pid, error);
            *pid = 0;
            return true;
        });
        QStringList messages;
        setMessageHandler([&messages](const MessageRequest& request) {
            messages << request.text;
            return QMessageBox::Ok;
        });
        test::DialogScript script;
        const auto restore = qScopeGuard([] {
            sessions::setProgramStarter({});
            setMessageHandler({});
        });
        const auto answer = [](const QString& password) -> test::DialogScript::Act {
            return [password](QWidget* dialog) {
                if (!password.isNull())
                    test::DialogScript::type(dialog, QStringLiteral("passwordEdit"), password);
                test::DialogScript::click(dialog, password.isNull() ? QStringLiteral("cancelButton")
                                                                    : QStringLiteral("okButton"));
            };
        };
        const auto effects = [&started] { return testing::sessionWindowEffects(started); };

        catalog::testing::setMasterKdfIterations(20000); // the paths are the same at any strength
        QString error;
        QVERIFY2(m_window->sessionCatalog().changeKey(catalog::newFileKey("open sesame"), &error), qPrintable(error));
        m_window->lockController()->updateActions();
        int shellsBefore = 0;
        if (opened == QLatin1String("logged in")) {
            QVERIFY2(openAndLogIn(QStringLiteral("by-password"), 0), qPrintable(m_server.log()));
            shellsBefore = 1;
        } else if (opened == QLatin1String("refused")) {
            m_window->openSession(catalog::SessionRecord::fromJson(
                                      m_server.record(QStringLiteral("s9"), QStringLiteral("closed-port"),
                                                      QStringLiteral("password"), m_server.password(), freePort())),
                                  QStringLiteral("Lab"));
            QCOMPARE(sessions().size(), 1);
            const QString dismissed = dismissFatalError(sessions().constFirst());
            QVERIFY2(dismissed.isEmpty(), qPrintable(dismissed));
            QTRY_VERIFY_WITH_TIMEOUT(sessions().constFirst()->message().contains(QStringLiteral("refused")), 10000);
        } else {
            QVERIFY(m_window->quickConnect(
                QStringLiteral("ssh://%1@127.0.0.1:%2").arg(m_server.user()).arg(m_server.port())));
        }
        QCOMPARE(sessions().size(), 1);
        QPointer<SshSessionWindow> session = sessions().constFirst();
        const qint64 pid = session->puttyPid();
        const bool puttyRuns = processAlive(pid);
        const QString message = session->message();
        started.clear();
        m_window->findChild<QAction*>(QStringLiteral("lockAction"))->trigger();
        QVERIFY(m_window->isLocked());
        QWidget* command = session->findChild<QWidget*>(button);
        QVERIFY2(command && command->isVisible(), qPrintable(button));

        script.expect(QStringLiteral("unlockDialog"), answer(QString()));
        QTest::mouseClick(command, Qt::LeftButton, {}, command->rect().center());
        QTRY_VERIFY(script.done());
        QCOMPARE(effects(), QStringList());
        QCOMPARE(messages, refusal);
        QVERIFY(m_window->isLocked());
        QVERIFY(session);
        QCOMPARE(sessions().size(), 1);
        QCOMPARE(session->puttyPid(), pid);
        QCOMPARE(processAlive(pid), puttyRuns);
        QCOMPARE(session->message(), message);
        QCOMPARE(shells(), shellsBefore);

        messages.clear();
        script.expect(QStringLiteral("unlockDialog"), answer(QStringLiteral("open sesame")));
        QTest::mouseClick(command, Qt::LeftButton, {}, command->rect().center());
        QTRY_VERIFY(script.done());
        QVERIFY(!m_window->isLocked());
        QTRY_COMPARE(effects(), QStringList{effect});
        QTRY_COMPARE_WITH_TIMEOUT(shells(), shellsAfter, 30000);
        QCOMPARE(messages, QStringList());

        if (SessionDialog::current())
            SessionDialog::current()->close();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<NoteWindow*>(widget))
                widget->close();
        }
        if (opened == QLatin1String("refused")) {
            // PuTTY was started again, and the server refuses it again.
            const QString dismissed = dismissFatalError(session);
            QVERIFY2(dismissed.isEmpty(), qPrintable(dismissed));
        }
    }

    void keySessionAndClosingEndsPutty()
    {
        SshSessionWindow* session = openAndLogIn(QStringLiteral("by-key"), 0);
        QVERIFY2(session, qPrintable(m_server.log()));
        QFile::remove(marker(QStringLiteral("by-key")));
        typeText(session->puttyWindow(), QStringLiteral("touch ~/by-key\r"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker(QStringLiteral("by-key"))), 5000);

        // A second session of the same server from the window's own "New Session".
        const qint64 firstPid = session->puttyPid();
        session->openNewSession();
        QTRY_COMPARE(sessions().size(), 2);
        SshSessionWindow* second = sessions().constLast();
        QCOMPARE(second->windowTitle(), QStringLiteral("Lab / by-key [2] / 127.0.0.1"));
        QTRY_COMPARE_WITH_TIMEOUT(shells(), 2, 30000); // logins are slow on a busy machine

        // Closing a live session asks first, whichever way it is closed;
        // "No" keeps it, and its PuTTY, as it was.
        QStringList asked;
        QMessageBox::StandardButton answer = QMessageBox::No;
        bool dontAskAgain = false;
        setMessageHandler([&](const MessageRequest& request) {
            asked << request.text;
            if (request.checked)
                *request.checked = dontAskAgain;
            return answer;
        });
        auto resetHandler = qScopeGuard([] { setMessageHandler({}); });
        TabStrip* tabs = m_window->sessionArea()->tabStrip();
        QVERIFY(!session->close());
        Q_EMIT tabs->tabCloseRequested(tabs->indexOfWindow(second));
        m_window->clientArea()->setActiveSubWindow(second);
        m_window->findChild<QAction*>(QStringLiteral("closeSessionAction"))->trigger();
        QCOMPARE(asked, QStringList(3, QStringLiteral("Close the session to by-key?")));
        QCOMPARE(tabs->count(), 2);
        QVERIFY(processAlive(firstPid));

        // "Yes" closes the window, which ends PuTTY, and only that one.
        answer = QMessageBox::Yes;
        QPointer<SshSessionWindow> watch = session;
        QVERIFY(session->close());
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(firstPid), 3000);
        QTRY_VERIFY(watch.isNull()); // the window goes on the next event pass
        QVERIFY(processAlive(second->puttyPid()));
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(asked.size(), 4);

        // "Don't ask again" is remembered: a later session closes unasked.
        const qint64 secondPid = second->puttyPid();
        dontAskAgain = true;
        QVERIFY(second->close());
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(secondPid), 3000);
        QVERIFY(!m_window->config().get(Config::ConfirmCloseSession).toBool());
        QCOMPARE(asked.size(), 5);
    }

    void keyboardFollowsTheUser()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        // Real pointer and keyboard input through the X server, as a user gives it.
        // Each act is followed by the moment a user takes before the next one.
        auto xdotool = [](const QStringList& args) {
            QProcess tool;
            tool.start(QStringLiteral("xdotool"), args);
            const bool done = tool.waitForFinished(10000) && tool.exitCode() == 0;
            QTest::qWait(100);
            return done;
        };
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        SshSessionWindow* first = openAndLogIn(QStringLiteral("by-password"), 0);
        QVERIFY2(first, qPrintable(m_server.log()));
        WindowSystem& ws = WindowSystem::instance();
        auto* command = m_window->findChild<QLineEdit*>(QStringLiteral("typingInput"));

        // A click on one of Korvane's own controls keeps the keyboard there.
        const QPoint edit = command->mapToGlobal(command->rect().center());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(edit.x()), QString::number(edit.y()), QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(!ws.hasInputFocus(first->puttyWindow()));

        // A click into the terminal gives it the keyboard; typing then reaches it
        // with the pointer elsewhere.
        QWidget* terminal = first->findChild<QWidget*>(QStringLiteral("puttyArea"));
        const QPoint inside = terminal->mapToGlobal(terminal->rect().center());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()), QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(ws.hasInputFocus(first->puttyWindow()));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("2"), QStringLiteral("2")}));
        QFile::remove(marker(QStringLiteral("real-keys")));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("touch ~/real-keys")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(marker(QStringLiteral("real-keys"))),
                                  qPrintable(QStringLiteral("focus %1, PuTTY %2, Korvane %3, input line \"%4\"")
                                                 .arg(ws.inputFocus(), 0, 16)
                                                 .arg(first->puttyWindow(), 0, 16)
                                                 .arg(m_window->winId(), 0, 16)
                                                 .arg(command->text())),
                                  5000);

        // Clicking back into Korvane's bar takes the keyboard back from PuTTY.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(edit.x()), QString::number(edit.y()), QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(!ws.hasInputFocus(first->puttyWindow()));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("abc")}));
        QTRY_COMPARE(command->text(), QStringLiteral("abc"));

        // Choosing a session by its tab gives that session the keyboard.
        SshSessionWindow* second = openAndLogIn(QStringLiteral("by-key"), 1);
        QVERIFY(second);
        TabStrip* strip = m_window->sessionArea()->tabStrip();
        const QPoint tab = strip->mapToGlobal(strip->tabRect(0).center());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(tab.x()), QString::number(tab.y()), QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(ws.hasInputFocus(first->puttyWindow()));
        QTRY_COMPARE(m_window->clientArea()->activeSubWindow(), first);

        // A real click on "Putty Config" brings PuTTY's settings box over the
        // session, wherever the pointer is; once it is closed, typing goes on in the terminal.
        auto* config = first->findChild<QWidget*>(QStringLiteral("puttySettingsButton"));
        const QPoint button = config->mapToGlobal(config->rect().center());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()), QStringLiteral("click"), QStringLiteral("1")}));
        platform::WindowHandle settings = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (settings = ws.findProcessWindowByClass(first->puttyPid(), QStringLiteral("PuTTY Reconfiguration"))), 5000);
        QTRY_VERIFY(overSession(first, settings));
        ws.postClose(settings);
        QTRY_VERIFY_WITH_TIMEOUT(!ws.isWindow(settings), 5000);
        QTRY_VERIFY(ws.hasInputFocus(first->puttyWindow()));
        QFile::remove(marker(QStringLiteral("after-settings")));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("touch ~/after-settings")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker(QStringLiteral("after-settings"))), 5000);

        // The red line under the tool bar marks the session that has the
        // keyboard, and follows the keyboard wherever it goes, even when
        // another program moves it: that session becomes the chosen one.
        const auto marked = [](SshSessionWindow* session) {
            return session->findChild<QWidget*>(QStringLiteral("activeLine"))->palette().color(QPalette::Window) ==
                   QColor(Qt::red);
        };
        QTRY_VERIFY(marked(first));
        QTRY_VERIFY(!marked(second));
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QString::number(second->puttyWindow())}));
        QTRY_VERIFY(marked(second));
        QTRY_VERIFY(!marked(first));
        QTRY_COMPARE(m_window->clientArea()->activeSubWindow(), second);
        QTRY_COMPARE(strip->currentIndex(), strip->indexOfWindow(second));
        QVERIFY(second->isActiveSession());
        QVERIFY(!first->isActiveSession());
    }

    void sessionsOutliveACrash()
    {
        // Another Korvane process opens a session and is killed.
        QProcess survivor;
        survivor.start(QCoreApplication::applicationDirPath() + QStringLiteral("/ssh_survivor"),
                       {QStringLiteral("by-password")});
        QVERIFY(survivor.waitForFinished(20000));
        const QList<QByteArray> printed = survivor.readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(printed.size(), 2);
        const qint64 pid = printed[0].toLongLong();
        const platform::WindowHandle window = printed[1].toULongLong();
        QVERIFY(pid > 0 && window);

        // PuTTY lives on, its window a top-level of the desktop again.
        WindowSystem& ws = WindowSystem::instance();
        QTest::qWait(300);
        QVERIFY(processAlive(pid));
        QTRY_COMPARE(ws.processTopWindow(pid), window);
        QTRY_VERIFY(shells() >= 1);

        // The user closes it as any window.
        ws.postClose(window);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
    }

    void noWindowNoChild()
    {
        // A program that never shows a window stands in for PuTTY.
        ssh::testing::setPuttyProgram(QStringLiteral("/bin/sleep"));
        TreeRow item = node(QStringLiteral("by-password"));
        m_window->openSession(item.record(), QString());
        QCOMPARE(sessions().size(), 0);
        QCOMPARE(m_window->sessionArea()->tabStrip()->count(), 0);
        ssh::testing::setPuttyProgram({});
        QCOMPARE(m_window->makeSessionTitle(QStringLiteral("x")), QStringLiteral("x [1]")); // no number was used
    }
};

QTEST_MAIN(TestSshSessions)
#include "tst_sshSessions.moc"
