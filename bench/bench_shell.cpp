// Main window benchmark (needs a display; scripts run it under its own Xvfb):
//
//  1. Start-up: a process that shows Korvane's main window with the tree filled
//     from a 1,000-session file, against a process of the same program that
//     shows an empty QMainWindow of the same size (the floor). Goal: at most
//     1.5x the floor.
//  2. LoadSessionList of a 10,000-session file. Goal: at most 100 ms.
//
// usage: bench_shell            (the parent: prepares files, runs the children)
//        bench_shell child empty|korvane
//        bench_shell prepare FILE (a file and settings for profiling one start)

#include "BenchUtil.h"

#include "app/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace korvane;
using namespace korvane::bench;

namespace {

// Quits the application once the window has painted itself for the first time.
class QuitOnFirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
};

int runChild(int argc, char* argv[], const QString& kind)
{
    if (kind == QLatin1String("korvane"))
        MainWindow::PrepareStart(QStringLiteral("Bench")); // as the program's main() does
    QApplication app(argc, argv);
    QuitOnFirstPaint quitter;
    std::unique_ptr<QMainWindow> window;
    if (kind == QLatin1String("korvane"))
        window = std::make_unique<MainWindow>(QStringLiteral("Bench"));
    else {
        // As large as Korvane's first window: the X server's share of showing
        // a window grows with its area.
        window = std::make_unique<QMainWindow>();
        window->resize(1242, 752);
    }
    window->installEventFilter(&quitter);
    window->show();
    QApplication::exec();
    if (kind == QLatin1String("korvane")) {
        auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("lvList"));
        int sessions = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            sessions += tree->topLevelItem(i)->childCount();
        if (sessions != 1000) {
            std::fprintf(stderr, "the tree shows %d sessions, not 1000\n", sessions);
            return 1;
        }
    }
    return 0;
}

double timeChild(const QString& kind)
{
    QElapsedTimer timer;
    timer.start();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("child"), kind});
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed\n", qPrintable(kind));
        std::exit(1);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "child") == 0)
        return runChild(argc, argv, QString::fromLatin1(argv[2]));
    if (argc >= 3 && qstrcmp(argv[1], "prepare") == 0) {
        // For profiling one start by hand: a 1,000-session file and the settings
        // naming it, under XDG_CONFIG_HOME.
        QCoreApplication app(argc, argv);
        const QString file = QString::fromLocal8Bit(argv[2]);
        fillFile(file, 20, 1000);
        QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/Quorlan/Korvane/Bench.conf"),
                  QSettings::IniFormat)
            .setValue(QStringLiteral("db"), file);
        return 0;
    }

    QApplication app(argc, argv);
    QTemporaryDir temp;
    // The children read their settings from here, never from the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp.filePath(QStringLiteral("config"))));
    qputenv("HOME", QFile::encodeName(temp.path()));

    // 1. Start-up.
    const QString small = temp.filePath(QStringLiteral("bench-1000.dat"));
    fillFile(small, 20, 1000);
    const QString settingsFile = temp.filePath(QStringLiteral("config/Quorlan/Korvane/Bench.conf"));
    QSettings(settingsFile, QSettings::IniFormat).setValue(QStringLiteral("db"), small);

    timeChild(QStringLiteral("empty")); // warm the file cache for both
    timeChild(QStringLiteral("korvane"));
    std::vector<double> floorRuns, korvaneRuns;
    for (int i = 0; i < 7; ++i) {
        floorRuns.push_back(timeChild(QStringLiteral("empty")));
        korvaneRuns.push_back(timeChild(QStringLiteral("korvane")));
    }
    const double floor = median(floorRuns);
    const double korvane = median(korvaneRuns);
    std::printf("start-up to the main window shown (median of 7 processes)\n");
    std::printf("  floor    empty QMainWindow                    %8.1f ms\n", floor);
    std::printf("  Korvane  main window, tree of 1,000 sessions  %8.1f ms\n", korvane);
    std::printf("  ratio    %.2fx the floor (goal <= 1.50x)  %s\n", korvane / floor,
                korvane / floor <= 1.5 ? "ok" : "OVER GOAL");

    // 2. LoadSessionList of 10,000 sessions.
    const QString big = temp.filePath(QStringLiteral("bench-10000.dat"));
    fillFile(big, 100, 10000);
    QSettings(settingsFile, QSettings::IniFormat).setValue(QStringLiteral("db"), big);
    MainWindow window(QStringLiteral("Bench"));
    window.show();
    std::vector<double> loads;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.LoadSessionList();
        loads.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::vector<double> reads;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.SessionDB().SelectSession();
        while (!window.SessionDB().Eof())
            window.SessionDB().Next();
        window.SessionDB().Close();
        reads.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    const double load = median(loads);
    std::printf("LoadSessionList of 10,000 sessions / 100 folders (median of 7)\n");
    std::printf("  floor    walking the SESSION rows through SessionStore %8.1f ms\n", median(reads));
    std::printf("  Korvane  LoadSessionList                      %8.1f ms  (goal <= 100 ms)  %s\n", load,
                load <= 100.0 ? "ok" : "OVER GOAL");
    std::printf("  ratio    %.2fx the floor\n", load / median(reads));
    window.close();
    return 0;
}
