// Moving 1,000 selected sessions at once in a catalogue of 10,000 (needs a
// display; run it under its own Xvfb): the sessions of ten folders selected in
// the main window's tree, moved into another folder as Move to… and a drop do
// it, timed from the request until the tree has painted. Goal: at most 200 ms
// (median of 5 moves, back and forth). The floor, measured in turn with the
// moves: the store writing the same 1,000 rows in one transaction.
//
// usage: tests/harness/isolated-run.sh --display xvfb -- bench/bench_move

#include "BenchUtil.h"

#include "app/MainWindow.h"
#include "catalog/Catalog.h"
#include "config/Config.h"
#include "dialogs/MessageBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

using namespace korvane;
using namespace korvane::bench;

namespace {

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString config = QStringLiteral("BenchMove");
    const QString file = prepareTenThousand(temp, config);
    setMessageHandler([](const MessageRequest&) { return QMessageBox::Ok; });

    MainWindow window(config);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return failed("the main window was never shown");
    auto* tree = sessionTreeView<QAbstractItemView>(&window);
    if (!tree || sessionCount(*tree->model()) != 10000)
        return failed("the tree does not show the 10,000 sessions");
    catalog::Catalog& catalog = window.sessionCatalog();

    // The sessions of the first ten folders; the target is the last folder.
    QStringList moving;
    QStringList sources;
    for (int f = 0; f < 10; ++f) {
        const QString key = catalog.folders().at(f).key;
        sources << key;
        moving << catalog.sessionKeysIn(key);
    }
    const QString target = catalog.folders().constLast().key;
    if (moving.size() < 1000)
        return failed("fewer than 1,000 sessions to move");
    moving = moving.mid(0, 1000);

    catalog::SessionStore store(kCipher);
    store.setSessionFile(file);
    std::vector<double> floorRuns, moveRuns;
    const int rounds = 5;
    for (int round = -1; round < rounds; ++round) { // the first is not counted
        // The floor: the same rows rewritten in one transaction by the store.
        catalog::StoreBatch batch;
        for (const QString& key : std::as_const(moving)) {
            const std::optional<catalog::SessionRecord> record = catalog.session(key);
            batch.putSession(record->folderKey, key, record->toJson());
        }
        QElapsedTimer timer;
        timer.start();
        store.apply(batch);
        const double floorMs = elapsedMs(timer);

        // Select them in the tree, as Ctrl+clicks would.
        QHash<QString, QModelIndex> rows;
        const QAbstractItemModel& model = *tree->model();
        for (int f = 0; f < model.rowCount(); ++f) {
            const QModelIndex folder = model.index(f, 0);
            for (int r = 0; r < model.rowCount(folder); ++r)
                rows.insert(model.index(r, 0, folder).data().toString(), model.index(r, 0, folder));
        }
        QItemSelection selection;
        for (const QString& key : std::as_const(moving)) {
            const QModelIndex row = rows.value(catalog.session(key)->name);
            selection.select(row, row);
        }
        tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        waitFor(30, [] { return false; });

        const bool forth = round % 2 == 0;
        PaintClock clock;
        tree->viewport()->installEventFilter(&clock);
        timer.restart();
        QString error;
        bool moved = true;
        if (forth) {
            moved = catalog.move({{}, moving}, target, &error);
        } else if (!catalog.undo(&error)) {
            moved = false;
        }
        if (!moved)
            return failed(qPrintable(error));
        waitFor(5000, [&] { return clock.paints > 0; });
        const double moveMs = elapsedMs(timer);
        tree->viewport()->removeEventFilter(&clock);
        if (round >= 0) {
            floorRuns.push_back(floorMs);
            moveRuns.push_back(moveMs);
        }
        if (catalog.session(moving.constFirst())->folderKey != (forth ? target : sources.constFirst()))
            return failed("the sessions are not where they were moved");
    }
    const double floorMs = median(floorRuns);
    const double moveMs = median(moveRuns);
    std::printf("floor, the store rewriting 1,000 session rows in one transaction: %.1f ms\n", floorMs);
    std::printf("moving 1,000 selected sessions (and back) until the tree has painted: %.1f ms (%.2fx the floor; "
                "goal <= 200 ms)%s\n",
                moveMs, moveMs / floorMs, moveMs <= 200 ? "" : "  OVER GOAL");
    return moveMs <= 200 ? 0 : 1;
}
