// What a master password costs, against the floor of one PBKDF2 derivation
// at Korvane's strength measured in the same run (the same fast derivation
// an attacker with this machine would use):
//   - one guess: derive the key, try it on the file (the attacker's price);
//   - one unlock with the right password (the user's price; at most 1.3x);
//   - one unlock of a file made with SQLCipher 3's defaults;
//   - one wrong password at the unlock dialog (both strengths tried).
// Times are of the thread's own CPU (what "one core" pays); wall times beside.
// usage: bench_masterKey [runs]   (default 5; the median of each)

#include "catalog/FileKey.h"
#include "catalog/Pbkdf2.h"
#include "catalog/SessionStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace korvane::catalog;

namespace {

const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Cost {
    double cpu = 0;
    double wall = 0;
};

Cost median(int runs, const std::function<void()>& work)
{
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        const double start = threadCpuSeconds();
        clock.start();
        work();
        cpu.push_back(threadCpuSeconds() - start);
        wall.push_back(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    return {cpu[cpu.size() / 2], wall[wall.size() / 2]};
}

void report(const char* what, const Cost& cost, const Cost& floor)
{
    std::printf("%-44s %7.3f s CPU  (%5.2fx floor)   %7.3f s wall\n", what, cost.cpu, cost.cpu / floor.cpu, cost.wall);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("protected.dat"));
    const QString legacy = dir.filePath(QStringLiteral("legacy.dat"));
    const QByteArray password("correct horse battery staple");
    for (const QString& path : {file, legacy}) {
        SessionStore db(kCipher);
        db.setSessionFile(path);
        for (int i = 0; i < 200; ++i)
            db.saveFolder(QString::number(i), QStringLiteral("{\"cname\":\"folder %1\"}").arg(i));
        db.changeKey(newFileKey(password, path == file ? kMasterKdfIterations : kLegacyKdfIterations));
    }
    QFile salted(file);
    salted.open(QIODevice::ReadOnly);
    const QByteArray salt = salted.read(kSaltBytes);

    std::printf("master key: PBKDF2-HMAC-SHA1, %d rounds, %d-byte key; median of %d runs\n", kMasterKdfIterations,
                kPageKeyBytes, runs);
    const Cost floor = median(runs, [&] { pbkdf2HmacSha1("a guess", salt, kMasterKdfIterations, kPageKeyBytes); });
    report("floor: one derivation", floor, floor);
    const Cost guess = median(runs, [&] {
        const auto key = deriveFileKey("a guess", salt, kMasterKdfIterations);
        SqlConnection connection;
        connection.open(file, SqlConnection::Mode::ReadOnly);
        connection.setKey(key->literal().bytes());
        connection.tryExec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    });
    report("one guess (derive, try on the file)", guess, floor);
    const Cost unlock = median(runs, [&] { SessionStore::unlock(file, password); });
    report("unlock, right password", unlock, floor);
    const Cost unlockLegacy = median(runs, [&] { SessionStore::unlock(legacy, password); });
    report("unlock, SQLCipher 3 default file", unlockLegacy, floor);
    const Cost wrong = median(runs, [&] { SessionStore::unlock(file, "a guess"); });
    report("unlock, wrong password", wrong, floor);
    std::printf("a guess costs %s 0.25 s of one core; unlock %s 1.3x one derivation\n",
                guess.cpu >= 0.25 ? "at least" : "LESS THAN", unlock.cpu <= 1.3 * floor.cpu ? "within" : "ABOVE");
    return 0;
}
