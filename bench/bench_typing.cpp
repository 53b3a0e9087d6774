// Typing input benchmark (needs root for the sshd fixture's test user, a
// display and PuTTY; run it under its own Xvfb): one line sent with Send to 20
// embedded PuTTY sessions against a local sshd. Goals: every session has run
// the line within 1 s of the click, and the user-interface thread never stalls
// for more than 50 ms meanwhile.
//
// usage: tests/harness/isolated-run.sh --display xvfb -- bench/bench_typing [sessions]

#include "BenchUtil.h"
#include "SshFixture.h"

#include "widgets/ImageButton.h"
#include "platform/WindowSystem.h"
#include "app/MainWindow.h"
#include "ssh/SshSessionWindow.h"
#include "catalog/SessionRecord.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <cstdio>
#include <thread>
#include <memory>

using namespace korvane;
using namespace korvane::bench;

namespace {

int countFiles(const QString& folder, const QString& pattern)
{
    return static_cast<int>(QDir(folder).entryList({pattern}, QDir::Files).size());
}

int countLines(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count('\n')) : 0;
}

int skipped(const QString& why)
{
    std::printf("bench_typing skipped: %s\n", qPrintable(why));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int sessions = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    if (!platform::WindowSystem::Instance().IsAvailable())
        return skipped(QStringLiteral("needs an X display (run it under tests/harness/isolated-run.sh --display xvfb)"));
    test::SshServer server("korvane-bench7");
    const QString why = server.start();
    if (!why.isEmpty())
        return skipped(why);

    const QString home = server.home();
    auto homeFile = [&](const QString& name) { return home + QLatin1Char('/') + name; };
    auto writeHome = [&](const QString& name, const QByteArray& text) {
        QFile file(homeFile(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
    };
    for (const QString& old : QDir(home).entryList({QStringLiteral("ready-*"), QStringLiteral("bench-ran")}, QDir::Files))
        QFile::remove(homeFile(old));
    writeHome(QStringLiteral(".bash_profile"), "PROMPT_COMMAND='touch ~/ready-$$'\n");

    QTemporaryDir dir;
    const QString dbFile = dir.filePath(QStringLiteral("bench.dat"));
    {
        catalog::SessionStore db(kCipher);
        db.SetDBFile(dbFile);
        db.AddGroup(QStringLiteral("lab"), catalog::WriteJSONRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
                                                                   {QStringLiteral("cname"), QStringLiteral("Lab")},
                                                                   {QStringLiteral("expand"), QStringLiteral("1")}}));
        db.AddSession(QStringLiteral("lab"), QStringLiteral("s1"),
                      catalog::WriteJSONRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
                                              {QStringLiteral("sid"), QStringLiteral("s1")},
                                              {QStringLiteral("svnm"), QStringLiteral("bench-host")},
                                              {QStringLiteral("svip"), QStringLiteral("127.0.0.1")},
                                              {QStringLiteral("svport"), QString::number(server.port())},
                                              {QStringLiteral("userid"), server.user()},
                                              {QStringLiteral("password"), server.password()},
                                              {QStringLiteral("script"), QString()},
                                              {QStringLiteral("stype"), QStringLiteral("ssh")},
                                              {QStringLiteral("keytype"), QStringLiteral("password")}}));
    }
    QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/Quorlan/Korvane/Default.conf"),
              QSettings::IniFormat)
        .setValue(QStringLiteral("db"), dbFile);

    auto window = std::make_unique<MainWindow>(QStringLiteral("Default"));
    window->resize(1500, 950);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return skipped(QStringLiteral("the main window was never shown"));
    QTreeWidget* tree = window->SessionTree();
    QTreeWidgetItem* node = tree->findItems(QStringLiteral("bench-host"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    for (int i = 0; i < sessions; ++i) {
        tree->setCurrentItem(node);
        window->findChild<QAction*>(QStringLiteral("OpenSession1"))->trigger();
        if (!waitFor(15000, [&] { return countFiles(home, QStringLiteral("ready-*")) >= i + 1; })) {
            std::printf("bench_typing: session %d did not log in\n", i + 1);
            return 1;
        }
    }
    QTest::mouseClick(window->findChild<QCheckBox*>(QStringLiteral("cbxAll")), Qt::LeftButton);
    waitFor(300, [] { return false; }); // let the windows settle

    // The stall meter: a 1 ms timer; the longest gap between two of its ticks
    // is the longest time the thread did not get back to its event loop.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(1);
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });

    // The same meter on a thread that does nothing else: what the machine's
    // scheduling alone costs while twenty terminals and shells wake up at once.
    std::atomic<bool> measuring{true};
    std::atomic<qint64> longestMachineStall{0};
    std::thread machineMeter([&] {
        QElapsedTimer own;
        own.start();
        qint64 last = own.nsecsElapsed();
        while (measuring) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const qint64 now = own.nsecsElapsed();
            if (now - last > longestMachineStall)
                longestMachineStall = now - last;
            last = now;
        }
    });

    auto* command = window->findChild<QLineEdit*>(QStringLiteral("edtCommand"));
    command->setText(QStringLiteral("echo $$ >> ~/bench-ran"));
    const QString ran = homeFile(QStringLiteral("bench-ran"));
    clock.start();
    meter.start();
    lastTick = clock.nsecsElapsed();
    QTest::mouseClick(window->findChild<ImageButton*>(QStringLiteral("btnSend")), Qt::LeftButton);
    const bool all = waitFor(5000, [&] { return countLines(ran) >= sessions; });
    const double allRanMs = clock.nsecsElapsed() / 1e6;
    meter.stop();
    measuring = false;
    machineMeter.join();
    const int ranCount = countLines(ran);
    waitFor(500, [] { return false; });
    const int ranLater = countLines(ran);

    const double stallMs = longestStall / 1e6;
    std::printf("Send to %d sessions: %s after %.1f ms (goal: within 1000 ms)\n", sessions,
                all ? "all had run the line" : "NOT all had run the line", allRanMs);
    std::printf("  lines run: %d, after another 500 ms: %d (each session exactly once: %s)\n", ranCount, ranLater,
                ranLater == sessions ? "yes" : "NO");
    std::printf("  longest user-interface stall meanwhile: %.1f ms (goal: at most 50 ms)\n", stallMs);
    std::printf("  longest wait of an idle thread for the processor meanwhile: %.1f ms\n", longestMachineStall / 1e6);
    window.reset();
    for (const QString& old : QDir(home).entryList({QStringLiteral("ready-*"), QStringLiteral("bench-ran")}, QDir::Files))
        QFile::remove(homeFile(old));
    QFile::remove(homeFile(QStringLiteral(".bash_profile")));
    server.stop();
    return all && ranLater == sessions && allRanMs <= 1000 && stallMs <= 50 ? 0 : 1;
}
