// Typing input benchmark (needs root for the sshd fixture's test user, a
// display and PuTTY; run it under its own Xvfb): one line sent with Send to 20
// embedded PuTTY sessions against a local sshd, several times in a row in the
// same window. Goals, in every run: every session has run the line within 1 s
// of the click, and the user-interface thread never stalls for more than 25 ms
// meanwhile. The floor: the longest an idle thread of the same process waited
// for the processor during the same run.
//
// With --trace, every event delivery of 2 ms or more that falls into a stall of
// 10 ms or more is printed (receiver, event type, duration), to find what holds
// up the thread. --probe adds one timed round trip to the X server every 5 ms
// during the run as well (its own deliveries then show among the stalls).
//
// usage (sessions 20 and runs 5 unless given):
//   flock /tmp/korvane-e2e.lock tests/harness/isolated-run.sh --display xvfb --
//       bench/bench_typing [sessions] [runs] [--trace [--probe]]

#include "BenchUtil.h"
#include "SshFixture.h"

#include "widgets/ImageButton.h"
#include "platform/WindowSystem.h"
#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "ssh/SshSessionWindow.h"
#include "catalog/SessionRecord.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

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

// Times every event delivery of the user-interface thread, to name what ran
// during a stall.
class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;

    struct Delivery {
        qint64 startNs = 0;
        qint64 endNs = 0;
        int depth = 0;
        QString what;
    };
    struct Total {
        int count = 0;
        qint64 totalNs = 0;
        qint64 longestNs = 0;
    };
    bool tracing = false;
    std::deque<Delivery> recent;
    QHash<QString, Total> totals; // by receiver and event type, depth 0 only

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!tracing)
            return QApplication::notify(receiver, event);
        // Taken before the delivery, which may delete the receiver.
        const Receiver who{receiver->metaObject()->className(), receiver->objectName(),
                           receiver->parent() ? receiver->parent()->metaObject()->className() : nullptr,
                           receiver->parent() ? receiver->parent()->objectName() : QString(), event->type()};
        const qint64 start = monotonicNs();
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const qint64 end = monotonicNs();
        if (end - start >= 2000000 || m_depth == 0) {
            const QString what = describe(who);
            if (end - start >= 2000000) {
                recent.push_back({start, end, m_depth, what});
                while (recent.size() > 400)
                    recent.pop_front();
            }
            if (m_depth == 0) {
                Total& total = totals[what];
                ++total.count;
                total.totalNs += end - start;
                total.longestNs = std::max(total.longestNs, end - start);
            }
        }
        return result;
    }

    // The deliveries that overlapped [fromNs, toNs].
    void printOverlapping(qint64 fromNs, qint64 toNs) const
    {
        for (const Delivery& d : recent) {
            if (d.endNs < fromNs || d.startNs > toNs)
                continue;
            std::printf("      %+7.1f ms  %6.1f ms  depth %d  %s\n", (d.startNs - fromNs) / 1e6,
                        (d.endNs - d.startNs) / 1e6, d.depth, qPrintable(d.what));
        }
    }

    // The receivers that took the thread longest in all, with their longest delivery.
    void printTotals(int count) const
    {
        QList<QPair<qint64, QString>> order;
        for (auto it = totals.cbegin(); it != totals.cend(); ++it)
            order.append({it->totalNs, it.key()});
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [totalNs, what] : order.mid(0, count)) {
            const Total& total = totals.value(what);
            std::printf("    %6.1f ms in %4d deliveries, longest %5.1f ms: %s\n", totalNs / 1e6, total.count,
                        total.longestNs / 1e6, qPrintable(what));
        }
    }

private:
    struct Receiver {
        const char* className;
        QString name;
        const char* parentClassName;
        QString parentName;
        int eventType;
    };

    static QString describe(const Receiver& who)
    {
        QString text = QString::fromLatin1(who.className);
        if (!who.name.isEmpty())
            text += QStringLiteral(" \"%1\"").arg(who.name);
        if (who.parentClassName) {
            text += QStringLiteral(" in %1").arg(QString::fromLatin1(who.parentClassName));
            if (!who.parentName.isEmpty())
                text += QStringLiteral(" \"%1\"").arg(who.parentName);
        }
        return text + QStringLiteral(", event %1").arg(who.eventType);
    }

    int m_depth = 0;
};

int skipped(const QString& why)
{
    std::printf("bench_typing skipped: %s\n", qPrintable(why));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    TracingApplication app(argc, argv);
    QStringList numbers = app.arguments().mid(1);
    const bool trace = numbers.removeAll(QStringLiteral("--trace")) > 0;
    const bool probe = numbers.removeAll(QStringLiteral("--probe")) > 0 && trace;
    const int sessions = numbers.size() > 0 ? numbers.at(0).toInt() : 20;
    const int runs = numbers.size() > 1 ? numbers.at(1).toInt() : 5;
    if (!platform::WindowSystem::instance().isAvailable())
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
    const QString sessionFile = dir.filePath(QStringLiteral("bench.dat"));
    {
        catalog::SessionStore db(kCipher);
        db.setSessionFile(sessionFile);
        db.saveFolder(QStringLiteral("lab"),
                      catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
                                                {QStringLiteral("cname"), QStringLiteral("Lab")},
                                                {QStringLiteral("expand"), QStringLiteral("1")}}));
        db.saveSession(QStringLiteral("lab"), QStringLiteral("s1"),
                       catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("lab")},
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
    Config(QStringLiteral("Default")).set(Config::SessionFile, sessionFile);

    auto window = std::make_unique<MainWindow>(QStringLiteral("Default"));
    window->resize(1500, 950);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return skipped(QStringLiteral("the main window was never shown"));
    QTreeView* tree = window->sessionTreePanel()->view();
    const QModelIndex node = findRow(*tree->model(), QStringLiteral("bench-host"), tree->model()->index(0, 0));
    for (int i = 0; i < sessions; ++i) {
        tree->setCurrentIndex(node);
        window->findChild<QAction*>(QStringLiteral("openSessionAction"))->trigger();
        if (!waitFor(15000, [&] { return countFiles(home, QStringLiteral("ready-*")) >= i + 1; })) {
            std::printf("bench_typing: session %d did not log in\n", i + 1);
            return 1;
        }
    }
    QTest::mouseClick(window->findChild<QCheckBox*>(QStringLiteral("broadcastCheck")), Qt::LeftButton);
    waitFor(300, [] { return false; }); // let the windows settle

    auto* command = window->findChild<QLineEdit*>(QStringLiteral("typingInput"));
    const QString ran = homeFile(QStringLiteral("bench-ran"));
    bool allGoalsMet = true;
    for (int run = 1; run <= runs; ++run) {
        QFile::remove(ran);
        waitFor(1000, [] { return false; }); // the terminals have shown the last prompt

        // The stall meter: a 1 ms timer; the longest gap between two of its ticks
        // is the longest time the thread did not get back to its event loop.
        qint64 lastTick = 0;
        qint64 longestStall = 0;
        std::vector<std::pair<qint64, qint64>> stalls; // from, to (monotonic ns), 10 ms or more
        QTimer meter;
        meter.setTimerType(Qt::PreciseTimer);
        meter.setInterval(1);
        QObject::connect(&meter, &QTimer::timeout, [&] {
            const qint64 now = monotonicNs();
            longestStall = std::max(longestStall, now - lastTick);
            if (now - lastTick >= 10000000)
                stalls.emplace_back(lastTick, now);
            lastTick = now;
        });

        // The same meter on a thread that does nothing else: what the machine's
        // scheduling alone costs while twenty terminals and shells wake up at once.
        std::atomic<bool> measuring{true};
        std::atomic<qint64> longestMachineStall{0};
        std::thread machineMeter([&] {
            qint64 last = monotonicNs();
            while (measuring) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const qint64 now = monotonicNs();
                if (now - last > longestMachineStall)
                    longestMachineStall = now - last;
                last = now;
            }
        });

        // With --trace: one round trip to the X server (the attributes of the
        // root window, as isWindow asks for any window) every 5 ms, timed.
        std::vector<double> roundTrips;
        QTimer roundTripProbe;
        roundTripProbe.setInterval(5);
        QObject::connect(&roundTripProbe, &QTimer::timeout, [&] {
            const qint64 start = monotonicNs();
            platform::WindowSystem& ws = platform::WindowSystem::instance();
            ws.isWindow(ws.screenRoot());
            roundTrips.push_back((monotonicNs() - start) / 1e6);
        });
        if (trace) {
            roundTripProbe.start();
            waitFor(200, [] { return false; });
            std::sort(roundTrips.begin(), roundTrips.end());
            std::printf("  X round trip before the click: median %.2f ms, longest %.2f ms (%d)\n",
                        median(roundTrips), roundTrips.back(), static_cast<int>(roundTrips.size()));
            roundTrips.clear();
            if (!probe)
                roundTripProbe.stop();
        }

        command->setText(QStringLiteral("echo $$ >> ~/bench-ran"));
        app.tracing = trace;
        app.recent.clear();
        app.totals.clear();
        const qint64 clickNs = monotonicNs();
        meter.start();
        lastTick = monotonicNs();
        QTest::mouseClick(window->findChild<ImageButton*>(QStringLiteral("sendButton")), Qt::LeftButton);
        const bool all = waitFor(5000, [&] { return countLines(ran) >= sessions; });
        const double allRanMs = (monotonicNs() - clickNs) / 1e6;
        meter.stop();
        roundTripProbe.stop();
        app.tracing = false;
        measuring = false;
        machineMeter.join();
        const int ranCount = countLines(ran);
        waitFor(500, [] { return false; });
        const int ranLater = countLines(ran);

        const double stallMs = longestStall / 1e6;
        const double machineMs = longestMachineStall / 1e6;
        const bool met = all && ranLater == sessions && allRanMs <= 1000 && stallMs <= 25;
        allGoalsMet = allGoalsMet && met;
        std::printf("run %d: longest user-interface stall while a line goes to %d sessions: %.1f ms (%.2fx the floor: "
                    "an idle thread waited at most %.1f ms; goal <= 25 ms)%s\n",
                    run, sessions, stallMs, stallMs / std::max(machineMs, 0.001), machineMs,
                    stallMs <= 25 ? "" : "  OVER GOAL");
        std::printf("  %s after %.1f ms (goal: within 1000 ms); lines run: %d, after another 500 ms: %d (%s)\n",
                    all ? "all had run the line" : "NOT all had run the line", allRanMs, ranCount, ranLater,
                    ranLater == sessions ? "each session exactly once" : "NOT each session exactly once");
        if (trace) {
            for (const auto& [from, to] : stalls) {
                std::printf("    stall of %.1f ms, %.1f ms after the click:\n", (to - from) / 1e6, (from - clickNs) / 1e6);
                app.printOverlapping(from, to);
            }
            if (!roundTrips.empty()) {
                std::sort(roundTrips.begin(), roundTrips.end());
                std::printf("  X round trip from the click until every session had run the line: median %.2f ms, "
                            "longest %.2f ms (%d)\n",
                            median(roundTrips), roundTrips.back(), static_cast<int>(roundTrips.size()));
            }
            std::printf("    where the thread went from the click until every session had run the line:\n");
            app.printTotals(12);
        }
        std::fflush(stdout);
    }
    window.reset();
    for (const QString& old : QDir(home).entryList({QStringLiteral("ready-*"), QStringLiteral("bench-ran")}, QDir::Files))
        QFile::remove(homeFile(old));
    QFile::remove(homeFile(QStringLiteral(".bash_profile")));
    server.stop();
    return allGoalsMet ? 0 : 1;
}
