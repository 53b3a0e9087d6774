// Saving one session into a catalogue of 10,000 (needs a display; run it under
// its own Xvfb): the main window's Add Session path as a user takes it (a
// folder selected in the tree, Add Session, the fields of the session dialog
// filled in), timed from the click on OK until the tree has painted the new
// session. Goal: at most 10 ms (median of 9 saves). The floor, measured in
// turn with the saves: the store writing one session row into the same file.
// Most of either is the wait for the disk to flush, which other work on the
// machine stretches; the processor time of the main thread over the same
// spans shows the work done on the way, whatever the disk.
//
// The tree is looked at through QAbstractItemView / QAbstractItemModel only,
// the dialog through the objectNames of its controls.
//
// usage: tests/harness/isolated-run.sh --display xvfb -- bench/bench_save

#include "BenchUtil.h"

#include "app/MainWindow.h"
#include "config/Config.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/SessionDialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

using namespace korvane;
using namespace korvane::bench;

namespace {

QDialog* openSessionDialog()
{
    SessionDialog* dialog = SessionDialog::current();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// The key of the folder with this name, read through the store.
QString folderKey(const QString& file, const QString& name)
{
    catalog::SessionStore store(kCipher);
    store.setSessionFile(file);
    store.selectFolders();
    QString key;
    while (!store.atEnd()) {
        if (catalog::FolderRecord::fromJson(store.value(QStringLiteral("DATA"))).name == name)
            key = store.value(QStringLiteral("CID"));
        store.next();
    }
    store.close();
    return key;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString config = QStringLiteral("BenchSave");
    const QString file = prepareTenThousand(temp, config);
    QStringList messages;
    setMessageHandler([&](const MessageRequest& request) {
        messages << request.text;
        return QMessageBox::Ok;
    });

    const QString folderName = QStringLiteral("폴더 42");
    const QString cid = folderKey(file, folderName);
    if (cid.isEmpty())
        return failed("no folder to save into");
    catalog::SessionStore store(kCipher);
    store.setSessionFile(file);

    MainWindow window(config);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return failed("the main window was never shown");
    auto* tree = sessionTreeView<QAbstractItemView>(&window);
    if (!tree || sessionCount(*tree->model()) != 10000)
        return failed("the tree does not show the 10,000 sessions");

    const int saves = 9;
    std::vector<double> floorRuns, heldRuns, paintedRuns, floorCpuRuns, paintedCpuRuns;
    for (int i = -1; i < saves; ++i) { // the first of each is not counted
        // The floor: one row written by the store.
        const QString record = sessionRecord(20000 + i, cid);
        const QString key = catalog::createKey();
        const qint64 floorCpuNs = threadCpuNs();
        QElapsedTimer timer;
        timer.start();
        store.saveSession(cid, key, record);
        const double floorMs = elapsedMs(timer);
        const double floorCpuMs = static_cast<double>(threadCpuNs() - floorCpuNs) / 1e6;

        // Select the folder, Add Session.
        const QModelIndex folder = findRow(*tree->model(), folderName);
        if (!folder.isValid())
            return failed("the folder is not in the tree");
        tree->setCurrentIndex(folder);
        auto* addSession = window.findChild<QWidget*>(QStringLiteral("addSessionButton"));
        if (addSession)
            QTest::mouseClick(addSession, Qt::LeftButton, {}, addSession->rect().center());
        else
            window.findChild<QAction*>(QStringLiteral("addSessionAction"))->trigger();
        QDialog* dialog = nullptr;
        if (!waitFor(2000, [&] { return (dialog = openSessionDialog()) != nullptr; }))
            return failed("Add Session opened no session dialog");
        const QString name = QStringLiteral("bench-new-%1").arg(i + 1);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("serverNameEdit")), name);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("hostEdit")), QStringLiteral("127.0.0.1"));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("userEdit")), QStringLiteral("admin"));
        waitFor(30, [] { return false; }); // the dialog has painted; the tree is quiet

        PaintClock clock;
        tree->viewport()->installEventFilter(&clock);
        const qint64 okNs = monotonicNs();
        const qint64 okCpuNs = threadCpuNs();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        qint64 heldNs = 0;
        int paintsBefore = 0;
        const bool held = waitFor(5000, [&] {
            // The view may have a new model by now.
            const QAbstractItemModel& model = *tree->model();
            if (!findRow(model, name, findRow(model, folderName)).isValid())
                return false;
            heldNs = monotonicNs();
            paintsBefore = clock.paints;
            return true;
        });
        if (!held)
            return failed("the tree never showed the new session");
        if (!waitFor(2000, [&] { return clock.paints > paintsBefore; }))
            return failed("the tree never painted the new session");
        tree->viewport()->removeEventFilter(&clock);
        if (openSessionDialog())
            return failed("the session dialog stayed open");
        if (!messages.isEmpty())
            return failed(qPrintable(messages.join(QLatin1Char('\n'))));
        if (i < 0)
            continue;
        floorRuns.push_back(floorMs);
        heldRuns.push_back(static_cast<double>(heldNs - okNs) / 1e6);
        paintedRuns.push_back(static_cast<double>(clock.lastPaintEndNs - okNs) / 1e6);
        floorCpuRuns.push_back(floorCpuMs);
        paintedCpuRuns.push_back(static_cast<double>(clock.lastPaintEndCpuNs - okCpuNs) / 1e6);
    }
    const double floor = median(floorRuns);
    const double painted = median(paintedRuns);
    std::printf("saving one session into 10,000 through the session dialog (medians of %d saves)\n", saves);
    std::printf("floor, the store writing one session row into the file: %.1f ms\n", floor);
    std::printf("OK until the tree holds the new session: %.1f ms (%.2fx the floor)\n", median(heldRuns),
                median(heldRuns) / floor);
    std::printf("OK until the tree has painted the new session: %.1f ms (%.2fx the floor; goal <= 10 ms)%s\n", painted,
                painted / floor, painted <= 10.0 ? "" : "  OVER GOAL");
    const double floorCpu = median(floorCpuRuns);
    const double paintedCpu = median(paintedCpuRuns);
    std::printf("processor time of the main thread: floor %.2f ms, OK until painted %.2f ms (%.2fx)\n", floorCpu,
                paintedCpu, paintedCpu / floorCpu);
    setMessageHandler({});
    return 0;
}
