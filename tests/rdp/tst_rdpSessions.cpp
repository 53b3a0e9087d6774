// Remote Desktop sessions end to end: the real main window under Xvfb opens
// real xfreerdp processes against FreeRDP's shadow server on 127.0.0.1, and
// the shared screen's picture appears inside the session window.

#include "RdpFixture.h"

#include "notes/NoteWindow.h"
#include "platform/WindowSystem.h"
#include "rdp/RdpCertificateDialog.h"
#include "rdp/RdpSessionWindow.h"
#include "app/MainWindow.h"
#include "dialogs/MessageBoxes.h"
#include "app/SessionArea.h"
#include "app/SessionTreePanel.h"
#include "views/TabStrip.h"
#include "sessions/ProgramLauncher.h"
#include "catalog/SessionRecord.h"
#include "tests/e2e/E2eUtil.h"
#include "tests/common/DialogScript.h"
#include "tests/common/SessionTreeRows.h"

#include <QAbstractButton>
#include <QAction>
#include <QDirIterator>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <signal.h>

using namespace korvane;
using namespace korvane::testing;
using platform::WindowSystem;

namespace {

// The key handed to SessionStore for the session file that init writes.
const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

using test::commandLinesWith;
using test::processAlive;

// One launch as seen by the starter hook from initTestCase: the argument list, the bytes for
// standard input, and the process id, or 0 when no process was created.
struct Started {
    QStringList arguments;
    QByteArray standardInput;
    qint64 pid = 0;
};

} // namespace

class TestRdpSessions : public QObject {
    Q_OBJECT

private:
    // The shadow server the sessions connect to. Its port, user, password, screen colour and
    // painting all come from it.
    test::RdpServer m_server;
    // The server behind the "silent" session, used for the case where the server never answers.
    test::SilentServer m_silent;
    // Holds the session file. A new one is made in init, which drops the previous test's
    // directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Made and shown in init; reset in cleanup, after which every recorded process must end.
    std::unique_ptr<MainWindow> m_window;
    // Filled by the starter hook in launch order and cleared in init, so indexes count launches
    // within one test.
    QList<Started> m_started;
    // Each certificate question in the order asked; its size shows how often the user would have
    // seen the dialog.
    QList<rdp::CertificateRequest> m_questions;
    // What the certificate handler answers; reset to AcceptOnce in init and set per row by
    // certificateAnswers.
    rdp::CertificateAnswer m_answer = rdp::CertificateAnswer::AcceptOnce;

    QString record(const QString& sid, const QString& name, int port, const QString& password)
    {
        return catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
                                         {QStringLiteral("sid"), sid},
                                         {QStringLiteral("svnm"), name},
                                         {QStringLiteral("svip"), QStringLiteral("127.0.0.1")},
                                         {QStringLiteral("svport"), QString::number(port)},
                                         {QStringLiteral("userid"), m_server.user()},
                                         {QStringLiteral("password"), password},
                                         {QStringLiteral("script"), QString()},
                                         {QStringLiteral("stype"), QStringLiteral("rdp")}});
    }

    // Keeps only the MDI children that are RDP session windows, in the client area's order.
    QList<RdpSessionWindow*> sessions() const
    {
        QList<RdpSessionWindow*> list;
        for (QMdiSubWindow* child : m_window->clientArea()->subWindowList())
            if (auto* rdp = qobject_cast<RdpSessionWindow*>(child))
                list << rdp;
        return list;
    }

    // Opens a session of the tree as the user does, by "Open Session".
    RdpSessionWindow* open(const QString& name)
    {
        // Returns null when the tree has no row with that name.
        const TreeRow found = node(m_window->sessionTreePanel()->view(), name);
        if (!found)
            return nullptr;
        // The count is taken before triggering, so a window is returned only when exactly one new
        // one appeared. The new one is taken as the last in the list.
        const auto before = sessions().size();
        found.select();
        m_window->findChild<QAction*>(QStringLiteral("openSessionAction"))->trigger();
        return sessions().size() == before + 1 ? sessions().constLast() : nullptr;
    }

    static QWidget* panel(RdpSessionWindow* session)
    {
        // The child named desktopArea is the panel that xfreerdp's window is placed in.
        return session->findChild<QWidget*>(QStringLiteral("desktopArea"));
    }

    static void click(RdpSessionWindow* session, const char* button)
    {
        // Fails the current test when no child has that object name. Otherwise it clicks at (9, 9)
        // inside the widget.
        QWidget* widget = session->findChild<QWidget*>(QString::fromLatin1(button));
        QVERIFY2(widget, button);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(9, 9));
    }

    // Whether the panel shows the shared screen's colour over the part the
    // remote desktop covers (the server always sends its 1024 x 768 screen).
    static bool showsRemoteScreen(RdpSessionWindow* session)
    {
        QWidget* area = panel(session);
        // Only the part of the panel within 1024 x 768 is grabbed, since the remote screen reaches
        // no further.
        const QSize size = area->size().boundedTo(QSize(1024, 768));
        const QPoint origin = area->mapToGlobal(QPoint(0, 0));
        // Grabbing from the screen at the panel's global position measures what is actually shown
        // on the display, including xfreerdp's own window.
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, origin.x(), origin.y(), size.width(), size.height())
                                .toImage();
        if (shot.isNull())
            return false;
        const QColor expected(QString::fromLatin1(test::RdpServer::kColour));
        // Samples a 3 x 3 grid at quarters of the shot. A 1016 x 690 shot is read at x 254, 508,
        // 762 and y 172, 345, 517, and each channel may differ from kColour by at most 24.
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) {
                const QColor seen = shot.pixelColor(shot.width() * i / 4, shot.height() * j / 4);
                if (qAbs(seen.red() - expected.red()) > 24 || qAbs(seen.green() - expected.green()) > 24 ||
                    qAbs(seen.blue() - expected.blue()) > 24)
                    return false;
            }
        }
        return true;
    }

    // Returns the rest of the first argument that starts with the prefix, or empty if none does.
    // For example, "/size:1016x690" with "/size:" gives "1016x690".
    static QString argument(const Started& started, const QString& prefix)
    {
        for (const QString& arg : started.arguments)
            if (arg.startsWith(prefix))
                return arg.mid(prefix.size());
        return {};
    }

    bool allEnded() const
    {
        // True once no recorded launch has a living process.
        for (const Started& started : m_started)
            if (processAlive(started.pid))
                return false;
        return true;
    }

private Q_SLOTS:
    // Without the server the whole class is skipped. An X display is required, and both hooks are
    // installed once for all tests.
    void initTestCase()
    {
        const QString skip = m_server.start();
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(WindowSystem::instance().isAvailable(), "needs an X display");
        // Still starts the real xfreerdp through startRealAttachedProgram, but records every
        // launch in m_started first.
        sessions::setAttachedProgramStarter([this](const sessions::ProgramStart& start, QObject* parent, QString* error) {
            QProcess* process = sessions::startRealAttachedProgram(start, parent, error);
            // The process id is read right after the start; a start that returned no process is
            // recorded with pid 0.
            m_started << Started{start.arguments, start.standardInput, process ? process->processId() : 0};
            return process;
        });
        // Stands in for the certificate dialog: each question is recorded and answered with
        // m_answer, with no user involved.
        rdp::setCertificateHandler([this](const rdp::CertificateRequest& request) {
            m_questions << request;
            return m_answer;
        });
    }

    // Every test gets a fresh catalogue with folder Lab and four sessions, a cleared settings file
    // pointing at it, and a new main window.
    void init()
    {
        m_started.clear();
        m_questions.clear();
        m_answer = rdp::CertificateAnswer::AcceptOnce;
        m_dir = std::make_unique<QTemporaryDir>();
        const QString file = m_dir->filePath(QStringLiteral("e2e.dat"));
        catalog::SessionStore db(kCipher);
        db.setSessionFile(file);
        db.saveFolder(QStringLiteral("lab"), catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
                                                                       {QStringLiteral("cname"), QStringLiteral("Lab")},
                                                                       {QStringLiteral("expand"), QString()}}));
        // desk connects. wrong-password differs only by a prefixed password. closed-port uses a
        // port from freePort, and silent points at m_silent.
        const struct {
            const char* sid;
            const char* name;
            int port;
            QString password;
        } sessions[] = {
            {"s1", "desk", m_server.port(), m_server.password()},
            {"s2", "wrong-password", m_server.port(), QStringLiteral("not-") + m_server.password()},
            {"s3", "closed-port", test::freePort(), m_server.password()},
            {"s4", "silent", m_silent.port(), m_server.password()},
        };
        for (const auto& s : sessions)
            db.saveSession(QStringLiteral("lab"), QString::fromLatin1(s.sid),
                          record(QString::fromLatin1(s.sid), QString::fromLatin1(s.name), s.port, s.password));
        // Each test starts with a trust store of its own.
        QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                               QStringLiteral("/Quorlan/Korvane/Default.conf"),
                           QSettings::IniFormat);
        // Clearing also drops any certificate that an earlier "always trust" row remembered.
        settings.clear();
        // The db key is synced to disk before MainWindow reads the Default profile in the next
        // step.
        settings.setValue(QStringLiteral("db"), file);
        settings.sync();
        m_window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // Destroying the window must end its xfreerdp processes; the check below gives them up to
        // 10 seconds.
        m_window.reset();
        // Every xfreerdp went with its window.
        QTRY_VERIFY_WITH_TIMEOUT(allEnded(), 10000);
        // Puts back the zero connect timeout, since failuresStayInTheWindow sets 3000 ms for the
        // silent row.
        RdpSessionWindow::setConnectTimeout(0);
    }

    void cleanupTestCase()
    {
        // Empty handlers undo the hooks installed in initTestCase.
        sessions::setAttachedProgramStarter({});
        rdp::setCertificateHandler({});
        m_server.stop();
    }

    // A server typed in, in no catalogue: the password is asked for and goes
    // the way a stored one goes, through xfreerdp's standard input.
    void quickConnectConnects()
    {
        // When the password dialog appears during quickConnect, the script types the server's
        // password and presses OK.
        test::DialogScript script;
        script.expect(QStringLiteral("quickConnectPasswordDialog"), [this](QWidget* dialog) {
            test::DialogScript::type(dialog, QStringLiteral("passwordEdit"), m_server.password());
            test::DialogScript::click(dialog, QStringLiteral("okButton"));
        });
        // The URL carries user, host and port but no password, so the dialog must be answered
        // before xfreerdp starts.
        QVERIFY(m_window->quickConnect(
            QStringLiteral("rdp://%1@127.0.0.1:%2").arg(m_server.user()).arg(m_server.port())));
        QVERIFY(script.done());
        QCOMPARE(sessions().size(), 1);
        RdpSessionWindow* session = sessions().constFirst();
        // A typed-in server belongs to no catalogue, so the title has no folder part.
        QVERIFY(!session->isInCatalogue());
        QCOMPARE(session->windowTitle(), QStringLiteral("%1@127.0.0.1 [1] / 127.0.0.1").arg(m_server.user()));
        // remoteWindow turns non-zero once xfreerdp's window exists. On timeout the session's
        // message is printed.
        QTRY_VERIFY2_WITH_TIMEOUT(session->remoteWindow() != 0, qPrintable(session->message()), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(showsRemoteScreen(session), 10000);
        QVERIFY(!m_started.isEmpty());
        QCOMPARE(m_started.constLast().standardInput, m_server.password().toUtf8() + '\n');
        for (const Started& started : std::as_const(m_started))
            QVERIFY(!started.arguments.join(QLatin1Char('\n')).contains(m_server.password()));
        // Besides the recorded launches, no command line holding the password may be found.
        QCOMPARE(commandLinesWith(m_server.password()), QStringList());
        // Reconnecting uses the password typed for this window.
        const qsizetype starts = m_started.size();
        // The count of launches is taken just before this click, so the check below waits for a
        // new launch.
        click(session, "reconnectButton");
        QTRY_VERIFY_WITH_TIMEOUT(m_started.size() > starts && session->remoteWindow() != 0, 15000);
        QCOMPARE(m_started.constLast().standardInput, m_server.password().toUtf8() + '\n');
        // A quick connection leaves the recent sessions list empty.
        QVERIFY(m_window->recentSessionKeys().isEmpty());
    }

    void connectsInsideTheWindow()
    {
        RdpSessionWindow* session = open(QStringLiteral("desk"));
        QVERIFY(session);
        // The title reads folder / name [window number] / host, and [1] marks the first window
        // opened for desk.
        QCOMPARE(session->windowTitle(), QStringLiteral("Lab / desk [1] / 127.0.0.1"));
        QCOMPARE(m_window->sessionArea()->tabStrip()->tabText(0), QStringLiteral("desk [1]"));
        QCOMPARE(m_window->sessionArea()->openSessionList()->topLevelItemCount(), 1);
        QTRY_VERIFY2_WITH_TIMEOUT(session->remoteWindow() != 0, qPrintable(session->message()), 15000);

        // The server's self-signed certificate was put to the user, once.
        QCOMPARE(m_questions.size(), 1);
        // The question names the server as host:port.
        QCOMPARE(m_questions.constFirst().server, QStringLiteral("127.0.0.1:%1").arg(m_server.port()));
        QVERIFY(!m_questions.constFirst().certificate.fingerprint.isEmpty());
        QCOMPARE(m_started.size(), 2); // refused for the certificate, then accepted

        // xfreerdp draws into the panel, at the panel's size, and the shared screen shows there.
        QWidget* area = panel(session);
        // The last launch is the accepted one that connected.
        const Started first = m_started.constLast();
        // The parent window is the panel's native id, and the size is the panel's current size in
        // pixels.
        QCOMPARE(argument(first, QStringLiteral("/parent-window:")), QString::number(area->winId()));
        QCOMPARE(argument(first, QStringLiteral("/size:")),
                 QStringLiteral("%1x%2").arg(area->width()).arg(area->height()));
        WindowSystem& ws = WindowSystem::instance();
        // xfreerdp's window must sit among the panel's child windows in the window system.
        QVERIFY(ws.childWindows(area->winId()).contains(session->remoteWindow()));
        QTRY_VERIFY_WITH_TIMEOUT(showsRemoteScreen(session), 10000);

        // The README's picture of a live session (KORVANE_SCREENSHOTS=folder).
        const QString pictures = qEnvironmentVariable("KORVANE_SCREENSHOTS");
        // Runs only when the variable names a folder. The server is repainted for the picture and
        // set back to kColour afterwards.
        if (!pictures.isEmpty()) {
            m_server.paint(QStringLiteral("#3a6ea5"));
            QTest::qWait(1000);
            const QRect frame = m_window->frameGeometry();
            QGuiApplication::primaryScreen()
                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                .save(pictures + QStringLiteral("/rdp-session.png"));
            m_server.paint(QString::fromLatin1(test::RdpServer::kColour));
        }

        // The password went through a pipe: no command line shows it, not even for
        // the moment before xfreerdp would blank it.
        QCOMPARE(first.standardInput, m_server.password().toUtf8() + '\n');
        for (const Started& started : std::as_const(m_started))
            QVERIFY(!started.arguments.join(QLatin1Char('\n')).contains(m_server.password()));
        QCOMPARE(commandLinesWith(m_server.password()), QStringList());

        // Choosing the window (as its tab or list entry does) gives the remote desktop the keyboard ...
        ws.setInputFocus(m_window->winId());
        // Focus is first moved to the main window, so the later check shows a real change.
        QTRY_VERIFY(!ws.hasInputFocus(session->remoteWindow()));
        m_window->sessionArea()->activateSessionWindow(session);
        QTRY_VERIFY(ws.hasInputFocus(session->remoteWindow()));
        // The chosen window's active line turns red.
        QTRY_COMPARE(session->findChild<QWidget*>(QStringLiteral("activeLine"))->palette().color(QPalette::Window),
                     QColor(Qt::red));
        // ... and so does a real click into it.
        ws.setInputFocus(m_window->winId());
        QTRY_VERIFY(!ws.hasInputFocus(session->remoteWindow()));
        // A third of the way into the panel lies inside the remote desktop.
        const QPoint centre = area->mapToGlobal(QPoint(area->width() / 3, area->height() / 3));
        // xdotool sends a real pointer click through the display rather than a Qt event.
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                           QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY(ws.hasInputFocus(session->remoteWindow()));

        // Maximising from the system menu leaves the window normal over the free area,
        // with the same connection.
        session->resize(500, 400);
        // The action is found by its text with & removed, since menu texts may carry mnemonics.
        QAction* maximise = nullptr;
        for (QAction* action : session->systemMenu()->actions())
            if (action->text().remove(QLatin1Char('&')) == QStringLiteral("Maximize"))
                maximise = action;
        QVERIFY(maximise);
        // The process id is kept to show that maximising keeps the same connection.
        const qint64 pid = session->processId();
        maximise->trigger();
        // The free area is the client area's viewport placed at the origin.
        const QRect freeArea(QPoint(0, 0), m_window->clientArea()->viewport()->size());
        // (A maximised window would cover the same area: it must be normal.)
        QTRY_VERIFY(!session->isMaximized());
        // The window fills the free area exactly while staying normal.
        QCOMPARE(session->geometry(), freeArea);
        QCOMPARE(session->processId(), pid);

        // "Reconnect & Fit Screen": a new xfreerdp at the size of the fitted panel,
        // without asking again about the certificate accepted for this window.
        session->resize(500, 400);
        // The window is refitted before the relaunch, so its geometry is the free area again.
        click(session, "fitScreenButton");
        QCOMPARE(session->geometry(), freeArea);
        // Exactly one new launch and no new certificate question, since the certificate was
        // accepted for this window.
        QCOMPARE(m_started.size(), 3);
        QVERIFY(m_started.constLast().pid != pid);
        QCOMPARE(argument(m_started.constLast(), QStringLiteral("/size:")),
                 QStringLiteral("%1x%2").arg(area->width()).arg(area->height()));
        // The replaced process must end.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(session->remoteWindow() != 0, qPrintable(session->message()), 15000);
        QCOMPARE(m_questions.size(), 1);

        // The session's notes open beside the window.
        click(session, "noteButton");
        QTRY_VERIFY(session->findChild<NoteWindow*>());
        // The note window carries the same record as the session.
        QCOMPARE(session->findChild<NoteWindow*>()->record().toJson(), session->record().toJson());

        // Closing the tab of the live session asks first; then it ends xfreerdp and removes the list entry.
        QStringList asked;
        // Records the text of every message box the close raises and answers Yes. The guard
        // removes the handler even when a check below returns early.
        setMessageHandler([&](const MessageRequest& request) {
            asked << request.text;
            return QMessageBox::Yes;
        });
        auto resetHandler = qScopeGuard([] { setMessageHandler({}); });
        const qint64 last = session->processId();
        const QString question = QStringLiteral("Close the session to %1?").arg(session->sessionName());
        // Becomes null once the window is deleted.
        QPointer<RdpSessionWindow> watch = session;
        // The close button sits on the right side of tab 0.
        qobject_cast<QAbstractButton*>(m_window->sessionArea()->tabStrip()->tabButton(0, QTabBar::RightSide))->click();
        QCOMPARE(asked, QStringList(question));
        QTRY_VERIFY(watch.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(last), 5000);
        QCOMPARE(m_window->sessionArea()->openSessionList()->topLevelItemCount(), 0);
        QTRY_COMPARE(m_window->sessionArea()->tabStrip()->count(), 0);
    }

    void failuresStayInTheWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The connect timeout in milliseconds; only the silent server needs one to fail.
        QTest::addColumn<int>("timeout");

        QTest::newRow("wrong password") << "wrong-password"
                                        << "wrong user name or password" << 0;
        QTest::newRow("nothing listens on the port") << "closed-port"
                                                     << "refused the connection" << 0;
        QTest::newRow("server never answers") << "silent"
                                              << "did not answer" << 3000;
    }

    void failuresStayInTheWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(int, timeout);
        RdpSessionWindow::setConnectTimeout(timeout);

        RdpSessionWindow* session = open(name);
        QVERIFY(session);
        // Twenty seconds leaves room for xfreerdp's own failure; the message is printed on
        // timeout.
        QTRY_VERIFY2_WITH_TIMEOUT(session->message().contains(message), qPrintable(session->message()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(allEnded(), 5000);
        // After a failure the window stays open with its tab and list entry, and no remote window.
        QCOMPARE(session->remoteWindow(), platform::WindowHandle(0));
        QCOMPARE(sessions().size(), 1);
        QCOMPARE(m_window->sessionArea()->openSessionList()->topLevelItemCount(), 1);
        QCOMPARE(m_window->sessionArea()->tabStrip()->count(), 1);

        // Reconnect tries again with a new process, and fails the same way.
        const auto starts = m_started.size();
        // The click starts exactly one new launch before returning, with a pid different from the
        // failed one.
        click(session, "reconnectButton");
        QCOMPARE(m_started.size(), starts + 1);
        QVERIFY(m_started.constLast().pid != m_started.at(starts - 1).pid);
        // The message switches to Connecting at once, before the failure comes again.
        QVERIFY(session->message().contains(QStringLiteral("Connecting")));
        QTRY_VERIFY2_WITH_TIMEOUT(session->message().contains(message), qPrintable(session->message()), 20000);
        // Only the wrong-password session gets as far as a certificate question, and it is asked
        // only once, across the reconnect too.
        QCOMPARE(m_questions.size(), name == QStringLiteral("wrong-password") ? 1 : 0);
    }

    void certificateAnswers_data()
    {
        QTest::addColumn<rdp::CertificateAnswer>("answer");
        QTest::newRow("cancel") << rdp::CertificateAnswer::Cancel;
        QTest::newRow("connect once") << rdp::CertificateAnswer::AcceptOnce;
        QTest::newRow("always trust") << rdp::CertificateAnswer::AcceptAlways;
    }

    void certificateAnswers()
    {
        QFETCH(rdp::CertificateAnswer, answer);
        m_answer = answer;
        RdpSessionWindow* session = open(QStringLiteral("desk"));
        QVERIFY(session);
        // The first launch stops at the certificate and asks once.
        QTRY_COMPARE_WITH_TIMEOUT(m_questions.size(), 1, 10000);
        const QString fingerprint = m_questions.constFirst().certificate.fingerprint;
        // Until the user accepts, xfreerdp is never told to take the certificate.
        QCOMPARE(argument(m_started.constFirst(), QStringLiteral("/cert:")), QString());

        // Cancel: the window says the certificate was rejected. A half-second wait shows that no
        // second launch follows.
        if (answer == rdp::CertificateAnswer::Cancel) {
            QTRY_VERIFY(session->message().contains(QStringLiteral("certificate was rejected")));
            QTest::qWait(500);
            QCOMPARE(m_started.size(), 1); // no new connection
            QVERIFY(allEnded());
            return;
        }
        QTRY_VERIFY2_WITH_TIMEOUT(session->remoteWindow() != 0, qPrintable(session->message()), 15000);
        // After accepting, the relaunch passes the fingerprint that was asked about.
        QCOMPARE(argument(m_started.constLast(), QStringLiteral("/cert:")),
                 QStringLiteral("fingerprint:sha256:") + fingerprint);

        // Another window of the same server: asked again unless the certificate was remembered.
        RdpSessionWindow* second = open(QStringLiteral("desk"));
        // The second window of desk gets [2] in its title.
        QVERIFY(second);
        QCOMPARE(second->windowTitle(), QStringLiteral("Lab / desk [2] / 127.0.0.1"));
        // AcceptAlways: the second window's launch carries /cert at once, and no new question is
        // asked.
        if (answer == rdp::CertificateAnswer::AcceptAlways) {
            QTRY_VERIFY2_WITH_TIMEOUT(second->remoteWindow() != 0, qPrintable(second->message()), 15000);
            QCOMPARE(m_questions.size(), 1);
            QCOMPARE(argument(m_started.constLast(), QStringLiteral("/cert:")),
                     QStringLiteral("fingerprint:sha256:") + fingerprint);
        } else {
            // AcceptOnce: the second window is asked again, then connects.
            QTRY_COMPARE_WITH_TIMEOUT(m_questions.size(), 2, 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(second->remoteWindow() != 0, qPrintable(second->message()), 15000);
        }
    }
};

// A full application is started, since the tests need widgets, native windows and screen grabs.
QTEST_MAIN(TestRdpSessions)
#include "tst_rdpSessions.moc"
