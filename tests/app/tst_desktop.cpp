// Korvane as a desktop program: its windows carry its icon on the X server,
// it ends on the signals a desktop sends as File → Exit does (without asking,
// since nobody can answer), and the program itself chooses X11 under Wayland
// and says so clearly when there is no X server at all.

#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "catalog/SessionRecord.h"
#include "catalog/SessionStore.h"
#include "dialogs/MessageBoxes.h"
#include "notes/NoteWindow.h"
#include "platform/DisplayStart.h"
#include "platform/WindowSystem.h"
#include "tests/common/SessionTreeRows.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quorlan/Korvane/Default.conf");
}

// The icon sizes the window's _NET_WM_ICON holds, as xprop shows them ("16x16").
QStringList iconSizesOnServer(WId window)
{
    QProcess xprop;
    // Without -len xprop cuts a long property short (the 256 x 256 picture).
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-len"), QStringLiteral("10000000"), QStringLiteral("-id"),
                                          QString::number(window), QStringLiteral("_NET_WM_ICON")});
    if (!xprop.waitForFinished(10000))
        return {QStringLiteral("xprop did not finish")};
    QStringList sizes;
    const QString output = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    static const QRegularExpression icon(QStringLiteral("Icon \\((\\d+) x (\\d+)\\)"));
    for (auto it = icon.globalMatch(output); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        sizes << match.captured(1) + QLatin1Char('x') + match.captured(2);
    }
    return sizes;
}

// Whether a process catches (or ignores) a signal, from /proc/PID/status.
bool inSignalMask(qint64 pid, const char* field, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return (line.mid(qstrlen(field)).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    }
    return false;
}

using Opener = std::function<void(MainWindow&)>;

void triggerAction(MainWindow& window, const char* action)
{
    window.findChild<QAction*>(QString::fromLatin1(action))->trigger();
}

} // namespace

Q_DECLARE_METATYPE(Opener)

class TestDesktop : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;

    std::unique_ptr<MainWindow> start()
    {
        auto window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        if (!QTest::qWaitFor([&] { return bool(node(window->sessionTreePanel()->view(), QStringLiteral("web1"))); }, 5000))
            return nullptr;
        return window;
    }

    static QString setting(const QString& key)
    {
        return QSettings(settingsFile(), QSettings::IniFormat).value(key).toString();
    }

    // The real program, as a user starts it.
    static void setUpProgram(QProcess& program, const QProcessEnvironment& environment, bool hangUpIgnored = false)
    {
        program.setProgram(QStringLiteral(KORVANE_PROGRAM));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        // As from a terminal: a test runner started in the background of a
        // shell passes SIGINT on ignored, and an ignored signal stays ignored.
        program.setChildProcessModifier([hangUpIgnored] {
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGHUP, hangUpIgnored ? SIG_IGN : SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
        });
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_file = m_dir->filePath(QStringLiteral("catalogue.dat"));
        catalog::SessionStore db(kCipher);
        db.setSessionFile(m_file);
        db.saveFolder(QStringLiteral("f-a"), catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("f-a")},
                                                                       {QStringLiteral("cname"), QStringLiteral("servers")},
                                                                       {QStringLiteral("expand"), QStringLiteral("1")}}));
        db.saveSession(QStringLiteral("f-a"), QStringLiteral("s1"),
                       catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("f-a")},
                                                 {QStringLiteral("sid"), QStringLiteral("s1")},
                                                 {QStringLiteral("svnm"), QStringLiteral("web1")},
                                                 {QStringLiteral("svip"), QStringLiteral("web1.invalid")},
                                                 {QStringLiteral("stype"), QStringLiteral("ssh")}}));
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.clear();
        settings.setValue(QStringLiteral("db"), m_file);
        // Reachability checks would look up the name: none in these tests.
        settings.setValue(QStringLiteral("monitor.checks"), QStringLiteral("icmp"));
    }

    void cleanup()
    {
        setMessageHandler({});
        m_dir.reset();
    }

    // Every window Korvane shows carries its icon on the X server (what the
    // task bar, the window list and the window's frame show), message boxes
    // included, in every size the icon is drawn at.
    void windowsCarryTheIcon_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::newRow("About box") << Opener([](MainWindow& w) { triggerAction(w, "aboutAction"); });
        QTest::newRow("error box") << Opener([](MainWindow& w) { w.reportError(QStringLiteral("something failed")); });
        QTest::newRow("options dialog") << Opener([](MainWindow& w) { triggerAction(w, "optionsAction"); });
        QTest::newRow("folder dialog") << Opener([](MainWindow& w) {
            node(w.sessionTreePanel()->view(), QStringLiteral("servers")).select();
            triggerAction(w, "modifyFolderAction");
        });
        QTest::newRow("session dialog") << Opener([](MainWindow& w) {
            node(w.sessionTreePanel()->view(), QStringLiteral("web1")).select();
            triggerAction(w, "modifySessionAction");
        });
        QTest::newRow("notes window") << Opener([](MainWindow& w) {
            node(w.sessionTreePanel()->view(), QStringLiteral("web1")).select();
            triggerAction(w, "noteAction");
        });
    }

    void windowsCarryTheIcon()
    {
        QFETCH(Opener, open);
        auto window = start();
        QVERIFY(window);
        const QStringList sizes = {QStringLiteral("16x16"),  QStringLiteral("32x32"),   QStringLiteral("48x48"),
                                   QStringLiteral("64x64"),  QStringLiteral("128x128"), QStringLiteral("256x256")};
        QCOMPARE(iconSizesOnServer(window->winId()), sizes);

        // Looked at from inside the new window's own event loop when it is modal.
        QWidgetList before;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                before << widget;
        }
        bool shown = false; // the window itself may be gone once closed
        QStringList shownSizes;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (shown)
                return;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // Windows and dialogs; a tooltip or a menu has no icon of its own.
                const Qt::WindowType type = widget->windowType();
                if ((type != Qt::Window && type != Qt::Dialog) || before.contains(widget) || !widget->isVisible() ||
                    !widget->windowHandle() || !widget->windowHandle()->isExposed())
                    continue;
                shown = true;
                shownSizes = iconSizesOnServer(widget->winId());
                if (auto* dialog = qobject_cast<QDialog*>(widget))
                    dialog->reject();
                else
                    widget->close();
                return;
            }
        });
        watch.start();
        open(*window);
        QTRY_VERIFY_WITH_TIMEOUT(shown, 5000);
        QCOMPARE(shownSizes, sizes);
    }

    // Help → About: the program's picture, and what is in use.
    void aboutBoxShowsTheIcon()
    {
        auto window = start();
        QVERIFY(window);
        QList<MessageRequest> requests;
        setMessageHandler([&](const MessageRequest& request) {
            requests << request;
            return QMessageBox::Ok;
        });
        triggerAction(*window, "aboutAction");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].title, QStringLiteral("About Korvane"));
        QVERIFY(!requests[0].picture.isNull());
        const QImage picture = requests[0].picture.toImage();
        const QImage icon = QApplication::windowIcon().pixmap(requests[0].picture.size()).toImage();
        QCOMPARE(picture.convertToFormat(QImage::Format_ARGB32), icon.convertToFormat(QImage::Format_ARGB32));
    }

    // Ending without questions, from wherever the user is: a modal box open,
    // a notes window with changes nobody saved. Placement is saved as at
    // File → Exit, the box goes, the changes are kept, nothing is asked.
    void exitWithoutQuestions_data()
    {
        QTest::addColumn<bool>("boxOpen");
        QTest::newRow("from the main window") << false;
        QTest::newRow("while a modal box is open") << true;
    }

    void exitWithoutQuestions()
    {
        QFETCH(bool, boxOpen);
        auto window = start();
        QVERIFY(window);
        window->move(40, 50);
        window->resize(900, 640);
        QTRY_COMPARE(window->pos(), QPoint(40, 50));

        node(window->sessionTreePanel()->view(), QStringLiteral("web1")).select();
        triggerAction(*window, "noteAction");
        NoteWindow* note = window->findChild<NoteWindow*>();
        QVERIFY(note);
        note->findChild<QPlainTextEdit*>(QStringLiteral("noteEditor"))->setPlainText(QStringLiteral("kept at log-out"));
        QVERIFY(note->hasUnsavedChanges());

        QStringList asked;
        if (boxOpen) {
            // A real box, answered by nobody: the exit request comes while it waits.
            bool boxShown = false;
            QTimer::singleShot(100, this, [&] {
                boxShown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
                window->exitWithoutQuestions();
            });
            triggerAction(*window, "aboutAction"); // returns once the box has gone
            QVERIFY(boxShown);
            QVERIFY(!QApplication::activeModalWidget());
        } else {
            setMessageHandler([&](const MessageRequest& request) {
                asked << request.text;
                return QMessageBox::Cancel;
            });
            window->exitWithoutQuestions();
        }
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(asked, QStringList());
        QCOMPARE(setting(QStringLiteral("Window.Maxmized")), QStringLiteral("0"));
        QCOMPARE(setting(QStringLiteral("Position")),
                 QStringLiteral("%1,%2,900,640").arg(window->x()).arg(window->y()));
        window.reset();
        catalog::SessionStore db(kCipher);
        db.setSessionFile(m_file);
        QVERIFY2(db.note(QStringLiteral("s1")).contains(QStringLiteral("kept at log-out")),
                 qPrintable(db.note(QStringLiteral("s1"))));
    }

    // The real program under a Wayland session (and no Wayland platform
    // plugin to fall back on) runs on X11, and the signals a desktop or a
    // terminal sends end it as File → Exit does: exit status 0, placement saved.
    // Started under nohup, it leaves the hang-up ignored.
    void signalsEndTheProgram_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("hangUpIgnored");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGTERM under nohup") << int(SIGTERM) << true;
    }

    void signalsEndTheProgram()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, hangUpIgnored);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("korvane-test-no-compositor"));
        QProcess program;
        setUpProgram(program, environment, hangUpIgnored);
        program.start();
        QVERIFY(program.waitForStarted(5000));
        platform::WindowSystem& ws = platform::WindowSystem::instance();
        platform::WindowHandle shown = 0;
        QTRY_VERIFY2_WITH_TIMEOUT((shown = ws.processTopWindow(program.processId())) && ws.isViewable(shown),
                                  qPrintable(QString::fromLocal8Bit(program.readAllStandardError())), 15000);
        QCOMPARE(setting(QStringLiteral("Position")), QString());
        // Caught once the window is there; under nohup a hang-up stays ignored.
        QVERIFY(inSignalMask(program.processId(), "SigCgt:", signalNumber));
        QCOMPARE(inSignalMask(program.processId(), "SigIgn:", SIGHUP), hangUpIgnored);
        QCOMPARE(inSignalMask(program.processId(), "SigCgt:", SIGHUP), !hangUpIgnored);

        ::kill(static_cast<pid_t>(program.processId()), signalNumber);
        QVERIFY(program.waitForFinished(15000));
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(errors));
        QCOMPARE(setting(QStringLiteral("Window.Maxmized")), QStringLiteral("0"));
        QVERIFY(!setting(QStringLiteral("Position")).isEmpty());
        QVERIFY(!ws.isWindow(shown));
    }

    // Qt's platform: X11 unless the user chose another, who is then told once
    // that sessions need X11.
    void qtPlatformChoice_data()
    {
        QTest::addColumn<QByteArray>("requested");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<bool>("needsX11");
        QTest::newRow("none") << QByteArray() << QByteArray("xcb") << false << true;
        QTest::newRow("blank") << QByteArray(" ") << QByteArray("xcb") << false << true;
        QTest::newRow("xcb") << QByteArray("xcb") << QByteArray() << false << true;
        QTest::newRow("xcb with options") << QByteArray("xcb:nograb") << QByteArray() << false << true;
        QTest::newRow("xcb first in a list") << QByteArray("xcb;wayland") << QByteArray() << false << true;
        QTest::newRow("wayland") << QByteArray("wayland") << QByteArray() << true << false;
        QTest::newRow("wayland first in a list") << QByteArray("wayland;xcb") << QByteArray() << true << false;
        QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray() << true << false;
    }

    void qtPlatformChoice()
    {
        QFETCH(QByteArray, requested);
        QFETCH(QByteArray, chosen);
        QFETCH(bool, warned);
        QFETCH(bool, needsX11);
        const platform::QtPlatformChoice choice = platform::chooseQtPlatform(requested);
        QCOMPARE(choice.platform, chosen);
        QCOMPARE(choice.needsX11, needsX11);
        QCOMPARE(!choice.warning.isEmpty(), warned);
        if (warned) {
            QVERIFY(choice.warning.contains(QString::fromLatin1(requested)));
            QVERIFY(choice.warning.contains(QStringLiteral("X11")));
            QVERIFY(!choice.warning.contains(QLatin1Char('\n')));
        }
    }

    // Without an X server: one clear message, a non-zero exit, never Qt's
    // abort. What needs no window still works.
    void withoutAnXServer_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("printed");
        // A display number no server of this machine uses.
        QString unused;
        for (int n = 900; n < 1000 && unused.isEmpty(); ++n) {
            if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                unused = QStringLiteral(":%1").arg(n);
        }
        QTest::newRow("DISPLAY not set") << QString() << QString() << QStringList() << 1
                                         << QStringLiteral("DISPLAY is not set");
        QTest::newRow("no server at DISPLAY") << unused << QString() << QStringList() << 1
                                              << QStringLiteral("cannot connect to the X11 display \"%1\"").arg(unused);
        QTest::newRow("xcb chosen by the user") << QString() << QStringLiteral("xcb") << QStringList() << 1
                                                << QStringLiteral("DISPLAY is not set");
        QTest::newRow("--version") << QString() << QString() << QStringList{QStringLiteral("--version")} << 0
                                   << QStringLiteral("Korvane " KORVANE_VERSION);
        QTest::newRow("--help") << QString() << QString() << QStringList{QStringLiteral("--help")} << 0
                                << QStringLiteral("Usage: korvane");
    }

    void withoutAnXServer()
    {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, printed);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("korvane-test-no-compositor"));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        if (!platform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QProcess program;
        setUpProgram(program, environment);
        program.setArguments(arguments);
        program.start();
        QVERIFY(program.waitForFinished(15000));
        const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        if (exitCode == 0) {
            QVERIFY2(output.startsWith(printed), qPrintable(output));
            QCOMPARE(errors, QString());
        } else {
            // One line, and nothing of Qt's own.
            QVERIFY2(errors.contains(printed), qPrintable(errors));
            QCOMPARE(errors.count(QLatin1Char('\n')), 1);
            QVERIFY2(!errors.contains(QStringLiteral("qt.qpa")), qPrintable(errors));
        }
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
