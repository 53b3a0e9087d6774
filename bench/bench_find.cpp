// Typing into the find box over a catalogue of 10,000 sessions (needs a
// display; run it under its own Xvfb): each keystroke of a few words typed
// into the real main window's box, timed from the key until the tree has
// painted what is found (the filter, the folders opened, the rows laid out).
// Goal: at most 16 ms per keystroke. Each keystroke is also measured in the
// processor time of the window's thread, which other work on the machine
// does not lengthen. The floor, measured between the keystrokes: one pass
// over the 10,000 records comparing each lower-cased name with the text.
//
// Also the memory the find keeps: nothing before the box is first used, and
// what the keys of 10,000 sessions (a tenth with notes) take after.
//
// usage: tests/harness/isolated-run.sh --display xvfb -- bench/bench_find

#include "BenchUtil.h"

#include "app/MainWindow.h"
#include "app/ReachabilityMonitor.h"
#include "app/SessionTreePanel.h"
#include "catalog/Catalog.h"
#include "catalog/NoteCodec.h"
#include "config/Config.h"
#include "dialogs/MessageBoxes.h"
#include "views/SessionFilterModel.h"
#include "widgets/FindBox.h"

#include <QAbstractItemView>
#include <QTreeView>
#include <QApplication>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvane;
using namespace korvane::bench;

namespace {

// The resident set now (VmRSS), in kB, after giving freed memory back.
qint64 memoryKb()
{
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Korean comes as an input method gives it.
void commit(QWidget* box, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(box, &event);
}

// Notes for every tenth session, as the notes window writes them.
void addNotes(const QString& file)
{
    SqlConnection connection;
    connection.open(file, SqlConnection::Mode::ReadWrite);
    connection.setKey(kCipher.toUtf8());
    connection.exec(QStringLiteral("BEGIN"));
    {
        SqlStatement update(connection, QStringLiteral("UPDATE SESSION SET NOTE=:NOTE WHERE rowid % 10 = 0"));
        update.bind(":NOTE",
                    catalog::writeNoteText({{QStringLiteral("Runbook"),
                                             QStringLiteral("Restart the service with systemctl restart nginx; logs in "
                                                            "/var/log/nginx. Owner: the web team, on call 24/7.")}}));
        update.run();
    }
    connection.exec(QStringLiteral("COMMIT"));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString config = QStringLiteral("BenchFind");
    const QString file = prepareTenThousand(temp, config);
    addNotes(file);
    setMessageHandler([](const MessageRequest&) { return QMessageBox::Ok; });

    MainWindow window(config);
    window.resize(1200, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return failed("the main window was never shown");
    window.reachabilityMonitor()->timer()->stop(); // the monitor's repaints would be counted as the filter's
    auto* tree = sessionTreeView<QAbstractItemView>(&window);
    if (!tree || !waitFor(10000, [&] { return sessionCount(*tree->model()) == 10000; }))
        return failed("the tree does not show the 10,000 sessions");
    // The folders closed, as a user with many sessions keeps them: finding opens them.
    for (int f = 0; f < tree->model()->rowCount(); ++f)
        static_cast<QTreeView*>(tree)->collapse(tree->model()->index(f, 0));
    waitFor(100, [] { return false; });
    if (window.sessionTreePanel()->filter()->hasKeys())
        return failed("the find keys were made before the box was used");
    catalog::Catalog& catalog = window.sessionCatalog();
    FindBox* box = window.sessionTreePanel()->findBox();
    const qint64 unusedKb = memoryKb();
    // The keys are made as the box gets the keyboard.
    QElapsedTimer keysTimer;
    keysTimer.start();
    box->setFocus();
    window.sessionTreePanel()->filter()->prepare(); // where the window is not the active one
    const double keysMs = elapsedMs(keysTimer);
    const qint64 keysKb = memoryKb() - unusedKb;

    // Each step: a key typed into the box (text) or Backspace (empty).
    const QStringList steps = {
        QStringLiteral("w"), QStringLiteral("e"), QStringLiteral("b"), QStringLiteral("-"), QStringLiteral("1"),
        QStringLiteral("2"), QStringLiteral("3"), {},  {}, {}, {}, {}, {}, {},
        QStringLiteral("ㅇ"), QStringLiteral("ㅅ"), {}, {}, QStringLiteral("폴"), QStringLiteral("더"),
        QStringLiteral(" "), QStringLiteral("4"), QStringLiteral("2"), {}, {}, {}, {}, {},
        QStringLiteral("n"), QStringLiteral("g"), QStringLiteral("i"), QStringLiteral("n"), QStringLiteral("x"),
        {}, {}, {}, {}, {}, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("7"), QStringLiteral("."),
        QStringLiteral("0"), QStringLiteral("."), QStringLiteral("3"), {}, {}, {}, {}, {}, {}, {},
    };
    std::vector<catalog::SessionRecord> all;
    for (const catalog::FolderRecord& folder : catalog.folders()) {
        for (const catalog::SessionRecord& session : catalog.sessionsIn(folder.key))
            all.push_back(session);
    }

    // The sequence typed three times; each keystroke's figure is the median of its three.
    const int rounds = 3;
    const auto steps_ = static_cast<std::size_t>(steps.size());
    std::vector<std::vector<double>> wall(steps_), cpu(steps_);
    std::vector<double> floorWall, floorCpu;
    std::vector<bool> paintedAt(steps_, true);
    QStringList texts;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < steps_; ++i) {
            const QString& step = steps.at(static_cast<qsizetype>(i));
            PaintClock clock;
            tree->viewport()->installEventFilter(&clock);
            const qint64 start = monotonicNs();
            const qint64 startCpu = threadCpuNs();
            if (step.isEmpty())
                QTest::keyClick(box, Qt::Key_Backspace);
            else if (step.at(0).unicode() < 0x80)
                QTest::keyClicks(box, step);
            else
                commit(box, step);
            const qint64 handled = monotonicNs();
            const qint64 handledCpu = threadCpuNs();
            // A key that changes nothing found (a blank at the end) paints nothing.
            const bool painted = waitFor(300, [&] { return clock.paints > 0; });
            tree->viewport()->removeEventFilter(&clock);
            wall[i].push_back(static_cast<double>((painted ? clock.lastPaintEndNs : handled) - start) / 1e6);
            cpu[i].push_back(static_cast<double>((painted ? clock.lastPaintEndCpuNs : handledCpu) - startCpu) / 1e6);
            paintedAt[i] = painted;
            if (round == 0)
                texts << box->text();

            // The floor: one pass over the records, each name lower-cased and compared.
            const QString text = box->text().toLower();
            const qint64 floorStart = monotonicNs();
            const qint64 floorStartCpu = threadCpuNs();
            int found = 0;
            for (const catalog::SessionRecord& session : all)
                found += session.name.toLower().contains(text) ? 1 : 0;
            floorWall.push_back(static_cast<double>(monotonicNs() - floorStart) / 1e6);
            floorCpu.push_back(static_cast<double>(threadCpuNs() - floorStartCpu) / 1e6);
            if (found < 0)
                return failed("impossible");
            waitFor(20, [] { return false; });
        }
        if (!box->text().isEmpty() || sessionCount(*tree->model()) != 10000)
            return failed("the tree is not whole again after the box was emptied");
    }

    std::printf("keystroke     wall ms  thread cpu ms  (median of %d)\n", rounds);
    std::vector<double> keyWall, keyCpu;
    for (std::size_t i = 0; i < steps_; ++i) {
        keyWall.push_back(median(wall[i]));
        keyCpu.push_back(median(cpu[i]));
        std::printf("  %-12s %7.2f  %7.2f%s\n", qPrintable(QStringLiteral("\"%1\"").arg(texts.at(static_cast<qsizetype>(i)))),
                    keyWall.back(), keyCpu.back(), paintedAt[i] ? "" : "  (nothing to paint)");
    }
    const double floorMs = median(floorWall);
    const double floorCpuMs = median(floorCpu);
    const double keyMs = median(keyWall);
    const double worstMs = *std::max_element(keyWall.begin(), keyWall.end());
    const double keyCpuMs = median(keyCpu);
    const double worstCpuMs = *std::max_element(keyCpu.begin(), keyCpu.end());
    std::printf("floor, one pass over 10,000 records comparing a lower-cased name: %.2f ms (thread cpu %.2f ms)\n",
                floorMs, floorCpuMs);
    std::printf("the find keys made (notes read) as the box got the keyboard: %.1f ms\n", keysMs);
    std::printf("each keystroke until the tree has painted, wall: median %.2f ms, worst %.2f ms "
                "(%.1fx / %.1fx the floor; goal <= 16 ms)%s\n",
                keyMs, worstMs, keyMs / floorMs, worstMs / floorMs, worstMs <= 16 ? "" : "  OVER GOAL");
    std::printf("the same in this thread's processor time: median %.2f ms, worst %.2f ms (%.1fx / %.1fx the floor)%s\n",
                keyCpuMs, worstCpuMs, keyCpuMs / floorCpuMs, worstCpuMs / floorCpuMs,
                worstCpuMs <= 16 ? "" : "  OVER GOAL");
    std::printf("memory: %.1f MB resident before the box was used; the find keys of 10,000 sessions: %.1f MB\n",
                static_cast<double>(unusedKb) / 1024, static_cast<double>(keysKb) / 1024);
    // On a machine shared with other work the wall clock of a single keystroke
    // also holds the time this process waited for a processor: the goal is
    // held by the typical keystroke's wall time and by every keystroke's own
    // processor time.
    return keyMs <= 16 && worstCpuMs <= 16 ? 0 : 1;
}
