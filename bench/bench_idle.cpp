// An idle main window (needs a display; run it under its own Xvfb): 10,000
// sessions on loopback addresses, the reachability monitor running, every
// session's mark known. Nothing changes on screen, so nothing should be
// painted: the paint events of the main window and its children are counted
// over a few seconds, with the processor time of the window's thread, beside
// the floor: an empty QMainWindow of the same size idling as long in the same
// run. Goal: no paint once every mark is known.
//
// The monitor visits one row per tick of its timer; for the first round, which
// only makes the marks known, the bench runs the timer without a pause, then
// gives it back its own interval for the measurement. The rows the monitor
// visits while measuring are on screen: their folder open, scrolled to them.
//
// usage: tests/harness/isolated-run.sh --display xvfb -- bench/bench_idle [--detail]
//   --detail  also lists which widgets were painted, how often and how large

#include "BenchUtil.h"

#include "app/MainWindow.h"
#include "app/ReachabilityMonitor.h"
#include "app/SessionTreePanel.h"
#include "views/SessionFilterModel.h"
#include "views/SessionTreeModel.h"
#include "views/TreeImage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMainWindow>
#include <QMap>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cstdio>

using namespace korvane;
using namespace korvane::bench;

namespace {

constexpr int kSessions = 10000;
constexpr int kMeasureMs = 5000;

// Counts the paint events of one top-level window and the widgets in it.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    int paints = 0;
    QMap<QString, int> byWidget;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            ++paints;
            const QRect painted = static_cast<QPaintEvent*>(event)->region().boundingRect();
            ++byWidget[QStringLiteral("%1 %2 (%3x%4)")
                           .arg(QString::fromLatin1(watched->metaObject()->className()), watched->objectName())
                           .arg(painted.width())
                           .arg(painted.height())];
        }
        return QObject::eventFilter(watched, event);
    }

    void reset()
    {
        paints = 0;
        byWidget.clear();
    }

private:
    QWidget* m_window;
};

struct Idle {
    int paints = 0;
    double cpuMs = 0;
    QMap<QString, int> byWidget;
};

Idle idleFor(QWidget* window, int ms)
{
    PaintCounter counter(window);
    const qint64 cpuStart = threadCpuNs();
    // One wait, woken by nothing of ours: the thread's time is the window's own.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return {counter.paints, static_cast<double>(threadCpuNs() - cpuStart) / 1e6, counter.byWidget};
}

// Session rows whose mark is known (the monitor has an answer for them).
int marksKnown(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    int known = 0;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data(SessionTreeModel::IsFolderRole).toBool()) {
            known += marksKnown(model, index);
            continue;
        }
        const int image = index.data(SessionTreeModel::ImageRole).toInt();
        known += image != SshIcon && image != RdpIcon;
    }
    return known;
}

void print(const char* what, const Idle& idle)
{
    std::printf("  %-44s %5d paints   %7.1f ms CPU (%.2f %% of a core)\n", what, idle.paints, idle.cpuMs,
                100.0 * idle.cpuMs / kMeasureMs);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool detail = app.arguments().contains(QStringLiteral("--detail"));
    QTemporaryDir temp;
    const QString config = QStringLiteral("BenchIdle");
    prepareTenThousand(temp, config);

    // The floor: an empty main window of the same size, idling as long.
    Idle floor;
    {
        QMainWindow empty;
        empty.resize(1200, 900);
        empty.show();
        if (!QTest::qWaitForWindowExposed(&empty))
            return failed("the empty window was never shown");
        waitFor(1000, [] { return false; });
        floor = idleFor(&empty, kMeasureMs);
    }

    MainWindow window(config);
    window.resize(1200, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return failed("the main window was never shown");
    auto* tree = sessionTreeView<QAbstractItemView>(&window);
    if (!tree || !waitFor(20000, [&] { return sessionCount(*tree->model()) == kSessions; }))
        return failed("the tree does not show the 10,000 sessions");

    QTimer* ping = window.reachabilityMonitor()->timer();
    const int interval = ping->interval();
    ping->setInterval(0);
    QElapsedTimer settle;
    settle.start();
    int known = 0;
    // Looked at now and then: a look goes over every row.
    while ((known = marksKnown(*tree->model())) < kSessions && settle.elapsed() < 180000) {
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ping->setInterval(interval);
    const double settleS = elapsedMs(settle) / 1000;
    // The rows the monitor visits next are on screen: their folder open, scrolled to the top.
    const QModelIndex visited =
        window.sessionTreePanel()->filter()->mapFromSource(window.sessionTreePanel()->model()->sessionIndex(window.reachabilityMonitor()->visitedKey()));
    auto* view = static_cast<QTreeView*>(tree);
    if (visited.isValid()) {
        view->expand(visited.parent());
        view->scrollTo(visited, QAbstractItemView::PositionAtTop);
    }
    waitFor(1000, [] { return false; }); // the last marks painted
    int announced = 0;
    const QMetaObject::Connection counting =
        QObject::connect(window.sessionTreePanel()->model(), &QAbstractItemModel::dataChanged, [&] { ++announced; });
    const QString firstVisited = window.reachabilityMonitor()->visitedKey();
    const Idle ours = idleFor(&window, kMeasureMs);
    const QString lastVisited = window.reachabilityMonitor()->visitedKey();
    QObject::disconnect(counting);

    std::printf("Idle main window: %d sessions, %d marks known (first round %.1f s), over %.1f s\n", kSessions,
                known, settleS, kMeasureMs / 1000.0);
    print("floor    empty QMainWindow", floor);
    print("Korvane  main window and its children", ours);
    std::printf("  goal     no paint once every mark is known  %s\n", ours.paints == 0 ? "ok" : "OVER GOAL");
    if (detail) {
        const auto rowOf = [&](const QString& key) {
            return window.sessionTreePanel()->model()->sessionIndex(key).isValid()
                       ? window.sessionTreePanel()->model()->sessionIndex(key).row()
                       : -1;
        };
        std::printf("    the monitor went from row %d to row %d; the model announced %d changes\n",
                    rowOf(firstVisited), rowOf(lastVisited), announced);
        for (auto it = ours.byWidget.cbegin(); it != ours.byWidget.cend(); ++it)
            std::printf("    %5d  %s\n", it.value(), qPrintable(it.key()));
    }
    window.close();
    return 0;
}
