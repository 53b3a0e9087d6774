// Importing 10,000 sessions end to end (needs a display for the preview; run
// it under its own Xvfb): the file read by its importer, the plan of folders
// and records, one transaction through the catalogue, and the session tree's
// model holding every new row - for a CSV file in Korvane's columns and for an
// OpenSSH configuration. Goal: at most 2 s each. The floor, measured in turn
// with them: the store writing the same 10,000 rows in one transaction.
//
// Also the preview of such an import: the dialog built, shown and painted,
// and every session unticked and ticked again through its folder.
//
// usage: tests/harness/isolated-run.sh --display xvfb -- bench/bench_import

#include "BenchUtil.h"

#include "catalog/Catalog.h"
#include "dialogs/ImportDialog.h"
#include "import/CsvSessions.h"
#include "import/ImportPlan.h"
#include "import/OpenSshConfig.h"
#include "views/SessionTreeModel.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <tuple>
#include <vector>

using namespace korvane;
using namespace korvane::bench;

namespace {

constexpr int kSessions = 10000;
constexpr int kRuns = 5;

// 10,000 rows in 100 folders of 10 subfolders each, loopback addresses.
QByteArray csvText()
{
    QByteArray text = "Name,Folder,Protocol,Hostname,Port,Username,Password,AuthType,KeyFile,Description\r\n";
    for (int i = 0; i < kSessions; ++i) {
        text += QStringLiteral("web-%1 웹 서버,Site %2/Rack %3,%4,127.%5.%6.%7,22,admin,\"p@ss,word%1\",password,,"
                               "\"rack notes\r\nline 2\"\r\n")
                    .arg(i)
                    .arg(i / 100)
                    .arg(i / 10 % 10)
                    .arg(i % 5 == 0 ? QStringLiteral("rdp") : QStringLiteral("ssh"))
                    .arg((i + 1) / 65536)
                    .arg((i + 1) / 256 % 256)
                    .arg((i + 1) % 256)
                    .toUtf8();
    }
    return text;
}

QByteArray sshConfigText()
{
    QByteArray text;
    for (int i = 0; i < kSessions; ++i) {
        text += QStringLiteral("Host web-%1\n    HostName 127.%2.%3.%4\n    Port 22\n    User admin\n")
                    .arg(i)
                    .arg((i + 1) / 65536)
                    .arg((i + 1) / 256 % 256)
                    .arg((i + 1) % 256)
                    .toUtf8();
    }
    text += "Host *\n    ServerAliveInterval 30\n";
    return text;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Where an import's time goes.
struct Phases {
    double read = 0;
    double plan = 0;
    double add = 0; // the transaction and the model following the catalogue's signals
};

// The whole import into a fresh session file; the time until the tree's
// model holds every session, or a negative value on a failure.
double importOnce(const QString& sessionFile, const std::function<import::ImportResult()>& read,
                  const QString& folderName, Phases* phases)
{
    catalog::Catalog catalog(kCipher);
    QString error;
    if (!catalog.create(sessionFile, &error))
        return -1;
    SessionTreeModel model(catalog);
    QElapsedTimer timer;
    timer.start();
    import::ImportResult result = read();
    phases->read = elapsedMs(timer);
    if (!result.error.isEmpty() || result.sessions.size() != kSessions)
        return -2;
    import::leaveOutForeignKeys(&result);
    QList<int> chosen;
    chosen.reserve(kSessions);
    for (int i = 0; i < kSessions; ++i)
        chosen << i;
    const import::ImportPlan plan = import::planImport(catalog, result, chosen, QString(), folderName);
    phases->plan = elapsedMs(timer) - phases->read;
    if (!catalog.addAll(plan.folders, plan.sessions, plan.notes, &error))
        return -3;
    const double ms = elapsedMs(timer);
    phases->add = ms - phases->read - phases->plan;
    // The model holds them all: the new folder's rows, all the way down.
    std::function<int(const QModelIndex&)> count = [&](const QModelIndex& parent) {
        int sessions = 0;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            sessions += model.rowCount(index) == 0 && !SessionTreeModel::isFolder(index) ? 1 : count(index);
        }
        return sessions;
    };
    return count({}) == kSessions ? ms : -4;
}

// The store alone writing the same rows (records and notes as the import made them).
double floorOnce(const QString& sessionFile, const import::ImportPlan& plan)
{
    {
        SessionStore store(kCipher);
        store.setSessionFile(sessionFile);
        store.initialize();
    }
    SessionStore store(kCipher);
    store.setSessionFile(sessionFile);
    StoreBatch batch;
    QElapsedTimer timer;
    timer.start();
    for (const catalog::FolderRecord& folder : plan.folders)
        batch.putFolder(folder.key, folder.toJson());
    for (const catalog::SessionRecord& session : plan.sessions) {
        const auto note = plan.notes.constFind(session.key);
        if (note != plan.notes.constEnd())
            batch.putSession(session.folderKey, session.key, session.toJson(), *note);
        else
            batch.putSession(session.folderKey, session.key, session.toJson());
    }
    store.apply(batch);
    return elapsedMs(timer);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString csv = temp.filePath(QStringLiteral("hosts.csv"));
    const QString sshConfig = temp.filePath(QStringLiteral("ssh_config"));
    if (!writeFile(csv, csvText()) || !writeFile(sshConfig, sshConfigText()))
        return failed("cannot write the sources");
    import::OpenSshEnvironment environment;
    environment.home = temp.path();
    environment.localUser = QStringLiteral("bench");

    const auto readCsv = [&] { return import::readCsvSessions(csv); };
    const auto readSsh = [&] { return import::readOpenSshConfig(sshConfig, environment); };

    // The plan the floor writes: the CSV import's, with its folders and notes.
    import::ImportPlan floorPlan;
    {
        catalog::Catalog catalog(kCipher);
        QString error;
        if (!catalog.create(temp.filePath(QStringLiteral("plan.dat")), &error))
            return failed("cannot make a session file");
        const import::ImportResult result = readCsv();
        QList<int> chosen;
        for (int i = 0; i < result.sessions.size(); ++i)
            chosen << i;
        floorPlan = import::planImport(catalog, result, chosen, QString(), QStringLiteral("CSV"));
        if (floorPlan.sessions.size() != kSessions)
            return failed("the CSV source does not give 10,000 sessions");
    }

    std::vector<double> floorRuns, csvRuns, sshRuns;
    std::vector<Phases> csvPhases, sshPhases;
    for (int i = -1; i < kRuns; ++i) { // the first of each is not counted
        const QString suffix = QString::number(i + 1);
        const double floorMs = floorOnce(temp.filePath(QStringLiteral("floor-%1.dat").arg(suffix)), floorPlan);
        Phases csvPhase, sshPhase;
        const double csvMs = importOnce(temp.filePath(QStringLiteral("csv-%1.dat").arg(suffix)), readCsv,
                                        QStringLiteral("CSV"), &csvPhase);
        const double sshMs = importOnce(temp.filePath(QStringLiteral("ssh-%1.dat").arg(suffix)), readSsh,
                                        QStringLiteral("OpenSSH"), &sshPhase);
        if (csvMs < 0 || sshMs < 0) {
            std::fprintf(stderr, "csv %.0f, ssh-config %.0f\n", csvMs, sshMs);
            return failed("an import did not end with 10,000 sessions in the tree");
        }
        if (i < 0)
            continue;
        floorRuns.push_back(floorMs);
        csvRuns.push_back(csvMs);
        sshRuns.push_back(sshMs);
        csvPhases.push_back(csvPhase);
        sshPhases.push_back(sshPhase);
    }
    const double floor = median(floorRuns);
    std::printf("importing 10,000 sessions end to end: read, plan, one transaction, the tree's model "
                "(medians of %d runs)\n", kRuns);
    std::printf("floor, the store writing the same 10,000 rows in one transaction: %.1f ms\n", floor);
    const auto phase = [](const std::vector<Phases>& runs, double Phases::*part) {
        std::vector<double> values;
        for (const Phases& run : runs)
            values.push_back(run.*part);
        return median(values);
    };
    for (const auto& [name, runs, phases] : {std::tuple{"CSV", &csvRuns, &csvPhases},
                                             std::tuple{"OpenSSH configuration", &sshRuns, &sshPhases}}) {
        const double ms = median(*runs);
        std::printf("%s: %.1f ms (%.2fx the floor; goal <= 2000 ms)%s\n", name, ms, ms / floor,
                    ms <= 2000.0 ? "" : "  OVER GOAL");
        std::printf("    read %.1f ms, plan %.1f ms, transaction and tree %.1f ms (%.2fx the floor)\n",
                    phase(*phases, &Phases::read), phase(*phases, &Phases::plan), phase(*phases, &Phases::add),
                    phase(*phases, &Phases::add) / floor);
    }

    // The preview of the CSV import.
    {
        catalog::Catalog catalog(kCipher);
        QString error;
        if (!catalog.create(temp.filePath(QStringLiteral("preview.dat")), &error))
            return failed("cannot make a session file");
        const import::ImportResult result = readCsv();
        std::vector<double> openRuns, toggleRuns;
        for (int i = -1; i < 3; ++i) {
            const qint64 startNs = monotonicNs();
            ImportDialog dialog(catalog, csv, result, QStringLiteral("CSV"));
            PaintClock clock;
            auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("importTree"));
            tree->viewport()->installEventFilter(&clock);
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog) || !waitFor(5000, [&] { return clock.paints > 0; }))
                return failed("the preview was never painted");
            const double openMs = static_cast<double>(clock.lastPaintEndNs - startNs) / 1e6;
            // Every session unticked and ticked again through the ticks of the top-level folders.
            QElapsedTimer timer;
            timer.start();
            for (int pass = 0; pass < 2; ++pass) {
                for (int f = 0; f < tree->topLevelItemCount(); ++f)
                    tree->topLevelItem(f)->setCheckState(0, pass == 0 ? Qt::Unchecked : Qt::Checked);
                QApplication::processEvents();
            }
            const double toggleMs = elapsedMs(timer);
            if (dialog.chosenSessions().size() != kSessions)
                return failed("the preview does not tick every session again");
            tree->viewport()->removeEventFilter(&clock);
            if (i < 0)
                continue;
            openRuns.push_back(openMs);
            toggleRuns.push_back(toggleMs);
        }
        std::printf("the preview of 10,000 sessions: built, shown and painted %.1f ms (%.2fx the floor); "
                    "all unticked and ticked again %.1f ms (medians of 3)\n",
                    median(openRuns), median(openRuns) / floor, median(toggleRuns));
    }
    return 0;
}
