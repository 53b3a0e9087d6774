// Main window benchmark (needs a display; run it under its own Xvfb, without
// a window manager):
//
//  1. Start-up as a user sees it, from the spawn of the program to the first
//     frame of its window on the X server (watched from outside with X Damage,
//     so loading the libraries and all work before the first paint count):
//     the korvane program with a 1,000-session file (goal: at most 1.3x the
//     floor) and with a 10,000-session file (goal: at most 1.4x), against a Qt
//     program of its own showing an empty QMainWindow of the same size (the
//     floor). The three take turns, round after round; medians. Then, inside
//     a child that is this program (its clock also from the spawn), the time
//     until the tree has painted every session: Korvane reads its file after
//     the first paint.
//  2. Peak memory (VmHWM) of a process showing the main window with 10,000
//     sessions, against the empty QMainWindow. Goal: at most 1.45x.
//  3. Building the tree of 10,000 sessions: File > Open of the file in a
//     running main window, and a new main window made with the file as its
//     last file, until the tree shows every session; against the raw walk of
//     the rows (the store opens the file, its query reads every row, each
//     record is parsed once). Goal: at most 1.5x.
//
// The tree is looked at through QAbstractItemView / QAbstractItemModel only.
//
// usage: bench_shell                (the parent: prepares files, runs the children)
//        bench_shell child CONFIG SESSIONS SETTLE_MS   (CONFIG "-": the empty QMainWindow)
//        bench_shell prepare FILE [SESSIONS]  (a file and the settings of the
//                                  configuration "Bench" naming it, for profiling one start)

#include "BenchUtil.h"
#include "FirstFrameWatch.h"

#include "app/FileDialogs.h"
#include "app/MainWindow.h"
#include "catalog/FolderRecord.h"
#include "config/Config.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace korvane;
using namespace korvane::bench;

namespace {

const QString kEmpty = QStringLiteral("-");

// A child process: shows the window, says when it had painted for the first
// time ("painted NS", CLOCK_MONOTONIC) and, settleMs later, its peak memory
// ("peak KB"). Korvane's tree must show the expected number of sessions.
int runChild(int argc, char* argv[])
{
    const QString config = QString::fromLocal8Bit(argv[2]);
    const int expected = QString::fromLatin1(argv[3]).toInt();
    const int settleMs = QString::fromLatin1(argv[4]).toInt();
    const bool korvane = config != kEmpty;
    if (korvane)
        MainWindow::prepareStart(config); // as the program's main() does
    QApplication app(argc, argv);
    std::unique_ptr<QMainWindow> window;
    if (korvane)
        window = std::make_unique<MainWindow>(config);
    else {
        // As large as Korvane's first window: the X server's share of showing
        // a window grows with its area.
        window = std::make_unique<QMainWindow>();
        window->resize(1242, 752);
    }
    PaintClock clock;
    window->installEventFilter(&clock);
    window->show();
    if (!waitFor(30000, [&] { return clock.paints > 0; })) {
        std::fprintf(stderr, "the window never painted\n");
        return 1;
    }
    std::printf("painted %lld\n", static_cast<long long>(clock.lastPaintEndNs));
    if (korvane) {
        // Then until the tree has painted every session of the file.
        auto* tree = sessionTreeView<QAbstractItemView>(window.get());
        if (!tree || !tree->model()) {
            std::fprintf(stderr, "no session tree\n");
            return 1;
        }
        // A window that read its file while it was being made painted it full.
        QAbstractItemModel* model = tree->model();
        bool full = sessionCount(*model) == expected;
        qint64 filledNs = full ? clock.lastPaintEndNs : 0;
        PaintClock treeClock;
        tree->viewport()->installEventFilter(&treeClock);
        QObject::connect(model, &QAbstractItemModel::modelReset, [&] {
            if (!full && sessionCount(*model) == expected) {
                full = true;
                treeClock.paints = 0;
            }
        });
        waitFor(30000, [&] {
            if (full && !filledNs && treeClock.paints > 0)
                filledNs = treeClock.lastPaintEndNs;
            return filledNs != 0;
        });
        if (!filledNs) {
            std::fprintf(stderr, "the tree shows %d sessions, not %d\n", sessionCount(*model), expected);
            return 1;
        }
        std::printf("filled %lld\n", static_cast<long long>(filledNs));
    }
    std::fflush(stdout);
    if (settleMs > 0)
        waitFor(settleMs, [] { return false; });
    std::printf("peak %lld\n", static_cast<long long>(peakMemoryKb()));
    std::fflush(stdout);
    return 0;
}

struct ChildResult {
    double paintMs = 0;  // spawn to the first paint
    double filledMs = 0; // spawn to the tree painted with every session
    double peakMb = 0;
};

ChildResult runChildProcess(const QString& config, int sessions, int settleMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 spawnNs = monotonicNs();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("child"), config, QString::number(sessions), QString::number(settleMs)});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed\n", qPrintable(config));
        std::exit(1);
    }
    ChildResult result;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 2)
            continue;
        if (words[0] == "painted")
            result.paintMs = static_cast<double>(words[1].toLongLong() - spawnNs) / 1e6;
        else if (words[0] == "filled")
            result.filledMs = static_cast<double>(words[1].toLongLong() - spawnNs) / 1e6;
        else if (words[0] == "peak")
            result.peakMb = static_cast<double>(words[1].toLongLong()) / 1024.0;
    }
    return result;
}

// The spawn of a program until the first frame of its window, in ms; the
// program is ended right after.
double firstFrameMs(FirstFrameWatch& watch, const QString& program, const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    const qint64 spawnNs = monotonicNs();
    child.start(program, arguments);
    if (!child.waitForStarted(10000)) {
        std::fprintf(stderr, "%s does not start\n", qPrintable(program));
        std::exit(1);
    }
    const qint64 frameNs = watch.waitForFirstFrame(child.processId(), 30000);
    child.terminate();
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    if (frameNs == 0) {
        std::fprintf(stderr, "%s showed no frame\n", qPrintable(program));
        std::exit(1);
    }
    return static_cast<double>(frameNs - spawnNs) / 1e6;
}

// Every run, in the order taken, to judge how steady the medians are.
void printRuns(const std::vector<double>& runs)
{
    std::printf("  runs:");
    for (double run : runs)
        std::printf(" %.1f", run);
    std::printf("\n");
}

void printRatio(const char* what, double value, const char* unit, double floor, double goal)
{
    const double ratio = value / floor;
    std::printf("%s: %.1f %s (%.2fx the floor; goal <= %.1fx)%s\n", what, value, unit, ratio, goal,
                ratio <= goal ? "" : "  OVER GOAL");
}

// The raw walk: what any view of the file has to do at least.
double rawWalkMs(const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    catalog::SessionStore store(kCipher);
    store.setSessionFile(file);
    const catalog::SessionList list = store.readAll();
    const auto& folders = list.folderRecords;
    const auto& records = list.sessionRecords;
    const double ms = elapsedMs(timer);
    if (folders.size() + records.size() != 10100) {
        std::fprintf(stderr, "the raw walk read %lld rows\n", static_cast<long long>(folders.size() + records.size()));
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 5 && qstrcmp(argv[1], "child") == 0)
        return runChild(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "prepare") == 0) {
        // For profiling one start by hand: a session file and the settings naming
        // it, under XDG_CONFIG_HOME.
        QCoreApplication app(argc, argv);
        const QString file = QString::fromLocal8Bit(argv[2]);
        const int sessions = argc >= 4 ? QString::fromLatin1(argv[3]).toInt() : 1000;
        fillFile(file, std::max(1, sessions / 100), sessions);
        Config(QStringLiteral("Bench")).set(Config::SessionFile, file);
        return 0;
    }

    QApplication app(argc, argv);
    QTemporaryDir temp;
    // The children read their settings from here, never from the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp.filePath(QStringLiteral("config"))));
    qputenv("HOME", QFile::encodeName(temp.path()));

    const QString small = temp.filePath(QStringLiteral("bench-1000.dat"));
    const QString big = temp.filePath(QStringLiteral("bench-10000.dat"));
    fillFile(small, 20, 1000);
    fillFile(big, 100, 10000);
    const QString config1k = QStringLiteral("Bench1000");
    const QString config10k = QStringLiteral("Bench10000");
    Config(config1k).set(Config::SessionFile, small);
    Config(config10k).set(Config::SessionFile, big);

    // 1. Start-up of the programs themselves, the three taking turns.
    FirstFrameWatch watch;
    if (!watch.isValid()) {
        std::fprintf(stderr, "no X display with the Damage extension\n");
        return 1;
    }
    // KORVANE_BENCH_PROGRAM: another build of korvane, to compare two builds in one run.
    const QString korvane = qEnvironmentVariableIsEmpty("KORVANE_BENCH_PROGRAM")
                                ? QStringLiteral(KORVANE_PROGRAM)
                                : qEnvironmentVariable("KORVANE_BENCH_PROGRAM");
    struct Program {
        QString program;
        QStringList arguments;
        std::vector<double> runs;
    };
    const auto startOf = [](const QString& config) {
        return QStringList{QStringLiteral("-service"), config, QStringLiteral("--new-instance")};
    };
    std::vector<Program> programs = {{QStringLiteral(EMPTY_WINDOW_PROGRAM), {}, {}},
                                     {korvane, startOf(config1k), {}},
                                     {korvane, startOf(config10k), {}}};
    for (Program& program : programs)
        firstFrameMs(watch, program.program, program.arguments); // warms the file cache
    const int programRounds = 21;
    for (int round = 0; round < programRounds; ++round) {
        for (size_t k = 0; k < programs.size(); ++k) {
            Program& program = programs[(k + static_cast<size_t>(round)) % programs.size()];
            program.runs.push_back(firstFrameMs(watch, program.program, program.arguments));
        }
    }
    const double frameFloor = median(programs[0].runs);
    std::printf("start-up, spawn of the program to the first frame of its window (medians of %d alternating rounds)\n",
                programRounds);
    std::printf("floor, a Qt program showing an empty QMainWindow of 1242x752: %.1f ms\n", frameFloor);
    printRuns(programs[0].runs);
    printRatio("korvane with 1,000 sessions", median(programs[1].runs), "ms", frameFloor, 1.3);
    printRuns(programs[1].runs);
    printRatio("korvane with 10,000 sessions", median(programs[2].runs), "ms", frameFloor, 1.4);
    printRuns(programs[2].runs);
    std::fflush(stdout);

    // Until the tree has painted, inside children that are this program.
    struct Kind {
        QString config;
        int sessions;
        std::vector<double> runs;
        std::vector<double> filled;
    };
    std::vector<Kind> kinds = {{kEmpty, 0, {}, {}}, {config1k, 1000, {}, {}}, {config10k, 10000, {}, {}}};
    for (Kind& kind : kinds)
        runChildProcess(kind.config, kind.sessions, 0); // warms the file cache
    const int rounds = 7;
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < kinds.size(); ++k) {
            Kind& kind = kinds[(k + static_cast<size_t>(round)) % kinds.size()];
            const ChildResult result = runChildProcess(kind.config, kind.sessions, 0);
            kind.runs.push_back(result.paintMs);
            kind.filled.push_back(result.filledMs);
        }
    }
    const double startFloor = median(kinds[0].runs);
    std::printf("inside children that are this program, from their spawn (medians of %d alternating rounds)\n", rounds);
    std::printf("floor, an empty QMainWindow of 1242x752 painted: %.1f ms\n", startFloor);
    printRuns(kinds[0].runs);
    for (size_t k = 1; k < kinds.size(); ++k) {
        const double painted = median(kinds[k].runs);
        std::printf("  %d sessions, first paint: %.1f ms (%.2fx the floor)\n", kinds[k].sessions, painted,
                    painted / startFloor);
        printRuns(kinds[k].runs);
    }
    std::printf("then until the tree has painted every session (the file is read after the first paint)\n");
    for (size_t k = 1; k < kinds.size(); ++k) {
        const double filled = median(kinds[k].filled);
        std::printf("  %d sessions: %.1f ms (%.2fx the floor)\n", kinds[k].sessions, filled, filled / startFloor);
        printRuns(kinds[k].filled);
    }
    std::fflush(stdout);

    // 2. Peak memory, once the window has painted and had a second to settle.
    std::vector<double> emptyPeaks, korvanePeaks;
    for (int i = 0; i < 3; ++i) {
        emptyPeaks.push_back(runChildProcess(kEmpty, 0, 1000).peakMb);
        korvanePeaks.push_back(runChildProcess(config10k, 10000, 1000).peakMb);
    }
    const double memoryFloor = median(emptyPeaks);
    std::printf("peak memory (VmHWM) one second after the first paint (medians of 3)\n");
    std::printf("floor, an empty QMainWindow of 1242x752: %.1f MB\n", memoryFloor);
    printRuns(emptyPeaks);
    printRatio("peak memory with 10,000 sessions", median(korvanePeaks), "MB", memoryFloor, 1.45);
    printRuns(korvanePeaks);
    std::fflush(stdout);

    // 3. Building the tree of 10,000 sessions.
    QString chosenFile;
    setFileDialogHandler([&](const FileRequest&) { return chosenFile; });
    auto openFile = [&](MainWindow& window, const QString& file) {
        chosenFile = file;
        window.findChild<QAction*>(QStringLiteral("openSessionFileAction"))->trigger();
    };
    MainWindow window(QStringLiteral("BenchOpen")); // no last file
    window.show();
    waitFor(2000, [&] { return window.isVisible(); });
    rawWalkMs(big); // the key is derived once per file, by the walk and the window alike
    openFile(window, big);

    std::vector<double> walks, opened, openedPainted, built;
    for (int i = 0; i < rounds; ++i) {
        // File > Open, from a smaller file to the large one.
        openFile(window, small);
        auto* tree = sessionTreeView<QAbstractItemView>(&window);
        if (!tree || !waitFor(5000, [&] { return sessionCount(*tree->model()) == 1000; })) {
            std::fprintf(stderr, "File > Open did not show the 1,000 sessions\n");
            return 1;
        }
        waitFor(50, [] { return false; });
        // The floor, taken just before the timed open, with the same window
        // around it (taken right after a window of 10,000 sessions has gone, it
        // paid for that window's clean-up).
        walks.push_back(rawWalkMs(big));
        PaintClock clock;
        tree->viewport()->installEventFilter(&clock);
        const qint64 startNs = monotonicNs();
        openFile(window, big);
        if (!waitFor(5000, [&] { return sessionCount(*tree->model()) == 10000; })) {
            std::fprintf(stderr, "File > Open did not show the 10,000 sessions\n");
            return 1;
        }
        const qint64 populatedNs = monotonicNs();
        const int paintsBefore = clock.paints;
        waitFor(2000, [&] { return clock.paints > paintsBefore; });
        opened.push_back(static_cast<double>(populatedNs - startNs) / 1e6);
        openedPainted.push_back(static_cast<double>(clock.lastPaintEndNs - startNs) / 1e6);
        tree->viewport()->removeEventFilter(&clock);

        // A new main window with the file as its last file.
        QElapsedTimer timer;
        timer.start();
        auto fresh = std::make_unique<MainWindow>(config10k);
        auto* freshTree = sessionTreeView<QAbstractItemView>(fresh.get());
        if (!freshTree || !waitFor(5000, [&] { return sessionCount(*freshTree->model()) == 10000; })) {
            std::fprintf(stderr, "a new main window did not show the 10,000 sessions\n");
            return 1;
        }
        built.push_back(elapsedMs(timer));
        fresh.reset();
    }
    const double walkFloor = median(walks);
    std::printf("the tree of 10,000 sessions in 100 folders (medians of %d)\n", rounds);
    std::printf("floor, the raw walk (the store opens the file, reads every row, parses each record once): %.1f ms\n",
                walkFloor);
    printRuns(walks);
    printRatio("File > Open until the tree holds every session", median(opened), "ms", walkFloor, 1.5);
    printRuns(opened);
    printRatio("File > Open until the tree has painted them", median(openedPainted), "ms", walkFloor, 1.5);
    printRuns(openedPainted);
    printRatio("a new main window with the file until its tree holds every session", median(built), "ms", walkFloor,
               1.5);
    printRuns(built);
    setFileDialogHandler({});
    window.close();
    return 0;
}
