// Crash safety of the session file: a worker process writes folders, sessions
// and notes (into a file it goes on with, or one it makes anew), or encrypts a
// plain file in place, and is killed with SIGKILL at a random moment, again and
// again. After every kill the file must open with the
// key, pass SQLite's integrity check and hold every write the worker reported
// as done. A third worker writes and sets, changes and removes the master
// password in turn: after a kill the file opens with the password before the
// change or the one after it. KORVANE_CRASH_ITERATIONS sets the number of kills (tests/crash/
// run-full.sh runs 1,000).

#include "catalog/SqlCipher.h"
#include "catalog/SessionStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace korvane::catalog;

namespace {

const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

QString recordText(long long i)
{
    return QStringLiteral("{\"n\":\"%1\",\"pad\":\"%2\"}").arg(i).arg(QString(static_cast<int>(50 + i % 400), QLatin1Char('x')));
}

QHash<QString, QString> readTable(SqlConnection& connection, const QString& sql)
{
    QHash<QString, QString> rows;
    SqlStatement query(connection, sql);
    while (query.step())
        rows.insert(query.columnText(0), query.columnText(1));
    return rows;
}

QByteArray masterPassword(int state)
{
    return state == 1 ? QByteArrayLiteral("first master password") : QByteArrayLiteral("second master password");
}

// How many of the writes 0..last the file lacks.
int missingWrites(SqlConnection& connection, long long last)
{
    const auto folders = readTable(connection, QStringLiteral("SELECT CID, DATA FROM CATEGORY"));
    const auto sessions = readTable(connection, QStringLiteral("SELECT SID, DATA FROM SESSION"));
    const auto notes = readTable(connection, QStringLiteral("SELECT SID, NOTE FROM SESSION"));
    int lost = 0;
    for (long long i = 0; i <= last; ++i) {
        const QString key = QString::number(i);
        bool present = false;
        switch (i % 4) {
        case 0: present = folders.value(key) == recordText(i); break;
        case 1:
        case 2: present = sessions.value(key) == recordText(i); break;
        case 3: present = notes.value(QString::number(i - 1)) == recordText(i); break;
        }
        if (!present)
            ++lost;
    }
    return lost;
}

QString integrity(SqlConnection& connection)
{
    SqlStatement query(connection, QStringLiteral("PRAGMA integrity_check"));
    query.step();
    return query.columnText(0);
}

int iterations()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KORVANE_CRASH_ITERATIONS", &ok);
    return ok && n > 0 ? n : 40;
}

// When the clock of a kill starts: when the worker has started, when it says
// "ready", or when it acknowledges its first write.
enum class Clock { Started, Ready, FirstWrite };

// Starts the worker, kills it a random time after the clock started, returns
// the last write it acknowledged (-1: none; -2: the worker could not be run
// or never reached the clock's start).
long long runAndKill(const QStringList& arguments, int minMs, int maxMs, Clock clock = Clock::Started,
                     int* lastKey = nullptr)
{
    QProcess worker;
    worker.start(QCoreApplication::applicationDirPath() + QStringLiteral("/crash_worker"), arguments);
    if (!worker.waitForStarted(5000)) {
        qWarning("crash_worker: %s", qPrintable(worker.errorString()));
        return -2;
    }
    QByteArray output;
    if (clock != Clock::Started) {
        // A generous limit: a write that takes this long hangs.
        const QByteArray mark = clock == Clock::Ready ? QByteArrayLiteral("ready\n") : QByteArrayLiteral("ack ");
        const bool reached = QTest::qWaitFor(
            [&] {
                output += worker.readAllStandardOutput();
                return output.contains(mark) || worker.state() != QProcess::Running;
            },
            60000);
        output += worker.readAllStandardOutput();
        if (!reached || !output.contains(mark)) {
            qWarning("crash_worker never said \"%s\": %s", mark.trimmed().constData(),
                     worker.readAllStandardError().constData());
            return -2;
        }
    }
    QTest::qWait(QRandomGenerator::global()->bounded(minMs, maxMs));
    // Only the worker we started, and only while it runs: a pid of 0 would
    // mean our whole process group.
    const qint64 pid = worker.processId();
    if (worker.state() == QProcess::Running && pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    worker.waitForFinished(5000);
    output += worker.readAllStandardOutput();
    long long last = -1;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("ack "))
            last = line.mid(4).toLongLong();
        else if (line.startsWith("key ") && lastKey)
            *lastKey = line.mid(4).toInt();
    }
    return last;
}

// Opens the file as Korvane does after a crash (encryption and schema checks,
// a journal left behind rolled back), then reads it raw: false when it does
// not open or fails SQLite's integrity check; adds to lost the writes 0..last
// it lacks.
bool opensWhole(const QString& file, long long last, int* lost)
{
    try {
        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.initialize();
        SqlConnection connection;
        connection.open(file, SqlConnection::Mode::ReadOnly);
        connection.setKey(kCipher.toUtf8());
        if (integrity(connection) != QLatin1String("ok"))
            return false;
        *lost += missingWrites(connection, last);
        return true;
    } catch (const DbError& e) {
        qWarning("%s", qPrintable(e.text()));
        return false;
    }
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesSurviveKills()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("crash.dat"));
        const int kills = iterations() * 3 / 4;
        int corrupt = 0;
        int lost = 0;
        long long next = 0; // the writes 0 .. next-1 have been acknowledged
        for (int round = 0; round < kills; ++round) {
            // Each worker goes on from the first write not yet acknowledged. The
            // clock starts at its first acknowledged write: however slow the
            // disk, every round has a write the kill must not take back, and
            // the kill falls among the writes after it.
            const long long last =
                runAndKill({QStringLiteral("write"), file, QString::number(next), kCipher}, 0, 300, Clock::FirstWrite);
            if (last < next)
                QFAIL("crash_worker acknowledged no write");
            next = last + 1;
            // Every write acknowledged so far, in this round or an earlier one.
            if (!opensWhole(file, next - 1, &lost)) {
                qWarning("round %d: the file does not open whole", round);
                ++corrupt;
            }
        }
        std::printf("crash safety (writes): %d kills, %lld writes acknowledged, %d corrupt, %d lost\n", kills, next,
                    corrupt, lost);
        QCOMPARE(corrupt, 0);
        QCOMPARE(lost, 0);
    }

    // Killed while it makes a new file (the key's derivation, the first page,
    // the tables, the first write): what is left is no file at all, or one
    // that opens whole with every write acknowledged.
    void creationSurvivesKills()
    {
        QTemporaryDir dir;
        const int kills = qMax(4, iterations() / 4);
        int made = 0;
        int written = 0;
        int corrupt = 0;
        int lost = 0;
        // Making a file takes from tens of milliseconds to seconds, as busy as
        // the disk is: the window narrows while the kills fall after it and
        // widens while they fall before it, so that they keep falling within.
        int windowMs = 200;
        for (int round = 0; round < kills; ++round) {
            const QString file = dir.filePath(QStringLiteral("new-%1.dat").arg(round));
            const long long last = runAndKill({QStringLiteral("write"), file, QStringLiteral("0"), kCipher}, 0,
                                              windowMs, Clock::Ready);
            if (last < -1)
                QFAIL("crash_worker did not start");
            if (last >= 0)
                windowMs = qMax(2, windowMs / 2);
            else if (!QFile::exists(file))
                windowMs = qMin(windowMs * 2, 10000);
            if (!QFile::exists(file))
                continue; // killed before the file was made
            ++made;
            if (last >= 0)
                ++written;
            if (!opensWhole(file, last, &lost)) {
                qWarning("round %d: the new file does not open whole", round);
                ++corrupt;
            }
        }
        std::printf("crash safety (new file): %d kills, %d left a file, %d of them after the first write, %d "
                    "corrupt, %d lost\n",
                    kills, made, written, corrupt, lost);
        QCOMPARE(corrupt, 0);
        QCOMPARE(lost, 0);
    }

    void passwordChangesSurviveKills()
    {
        testing::setMasterKdfIterations(20000); // as the worker
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rekey.dat"));
        const int kills = iterations();
        int corrupt = 0;
        int lost = 0;
        int changes = 0;
        int state = 0; // the password the file opens with
        long long next = 0;
        int windowMs = 400;
        for (int round = 0; round < kills; ++round) {
            int acknowledgedKey = state;
            const long long last =
                runAndKill({QStringLiteral("rekey"), file, QString::number(next), QString::number(state), kCipher}, 0,
                           windowMs, Clock::Ready, &acknowledgedKey);
            if (last < -1)
                QFAIL("crash_worker did not start");
            windowMs = last >= next ? qMax(400, windowMs / 2) : qMin(windowMs * 2, 8000);
            if (!QFile::exists(file))
                continue;
            changes += (acknowledgedKey - state + 3) % 3;
            // The change acknowledged last, or the one after it.
            std::shared_ptr<const FileKey> key;
            int opensWith = -1;
            for (const int candidate : {acknowledgedKey, (acknowledgedKey + 1) % 3}) {
                if (candidate == 0) {
                    try {
                        SessionStore probe(kCipher);
                        probe.setSessionFile(file);
                        probe.initialize();
                        opensWith = 0;
                        break;
                    } catch (const DbError&) {
                    }
                } else if ((key = SessionStore::unlock(file, masterPassword(candidate)))) {
                    opensWith = candidate;
                    break;
                }
            }
            if (opensWith < 0) {
                qWarning("round %d: the file opens with neither password (%d, %d)", round, acknowledgedKey,
                         (acknowledgedKey + 1) % 3);
                ++corrupt;
                break;
            }
            try {
                SessionStore db(kCipher);
                db.setSessionFile(file);
                db.setFileKey(key);
                db.initialize(); // the real open: a journal left behind is rolled back
                SqlConnection connection;
                connection.open(file, SqlConnection::Mode::ReadOnly);
                if (key)
                    connection.setKey(key->literal().bytes());
                else
                    connection.setKey(kCipher.toUtf8());
                if (integrity(connection) != QLatin1String("ok"))
                    ++corrupt;
                else
                    lost += missingWrites(connection, last);
            } catch (const DbError& e) {
                qWarning("round %d: %s", round, qPrintable(e.text()));
                ++corrupt;
            }
            state = opensWith;
            next = qMax(next, last + 1);
        }
        std::printf("crash safety (master password): %d kills, %lld writes and %d password changes acknowledged, "
                    "%d corrupt, %d lost\n",
                    kills, next, changes, corrupt, lost);
        QCOMPARE(corrupt, 0);
        QCOMPARE(lost, 0);
        QVERIFY(next > 0);
    }

    void encryptionSurvivesKills()
    {
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("template.dat"));
        {
            QFile(plain).open(QIODevice::WriteOnly);
            SqlConnection connection;
            connection.open(plain, SqlConnection::Mode::ReadWrite);
            connection.exec(QString::fromLatin1(kCreateCategorySql));
            connection.exec(QString::fromLatin1(kCreateSessionSql));
            connection.exec(QStringLiteral("BEGIN"));
            for (int i = 0; i < 2000; ++i)
                connection.exec(QStringLiteral("INSERT INTO SESSION(SID, CID, DATA) VALUES ('%1', 'c', '%2')").arg(i).arg(recordText(i)));
            connection.exec(QStringLiteral("COMMIT"));
        }
        SqlConnection templ;
        templ.open(plain, SqlConnection::Mode::ReadOnly);
        const auto expected = readTable(templ, QStringLiteral("SELECT SID, DATA FROM SESSION"));
        templ.close();

        const int kills = qMax(4, iterations() / 4);
        int corrupt = 0;
        int lost = 0;
        int encrypted = 0;
        const QString file = dir.filePath(QStringLiteral("convert.dat"));
        for (int round = 0; round < kills; ++round) {
            QFile::remove(file);
            QFile::copy(plain, file);
            runAndKill({QStringLiteral("encrypt"), file, kCipher}, 20, 250);
            const bool stillPlain = QFile(file).open(QIODevice::ReadOnly) &&
                                    [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.read(16) == QByteArray("SQLite format 3\0", 16); }();
            try {
                SqlConnection connection;
                connection.open(file, SqlConnection::Mode::ReadOnly);
                if (!stillPlain) {
                    connection.setKey(kCipher.toUtf8());
                    ++encrypted;
                }
                if (integrity(connection) != QLatin1String("ok"))
                    ++corrupt;
                else if (readTable(connection, QStringLiteral("SELECT SID, DATA FROM SESSION")) != expected)
                    ++lost;
            } catch (const DbError&) {
                ++corrupt;
            }
        }
        std::printf("crash safety (encryption in place): %d kills, %d already encrypted, %d corrupt, %d lost\n", kills,
                    encrypted, corrupt, lost);
        QCOMPARE(corrupt, 0);
        QCOMPARE(lost, 0);
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashSafety.moc"
