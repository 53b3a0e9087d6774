// Crash safety of the session file: a worker process writes folders, sessions
// and notes (or encrypts a plain file in place) and is killed with SIGKILL at a
// random moment, again and again. After every kill the file must open with the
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
    SqlQuery query(connection);
    query.setSql(sql);
    query.open();
    while (!query.eof()) {
        rows.insert(query.fieldText(0), query.fieldText(1));
        query.next();
    }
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
    SqlQuery query(connection);
    query.setSql(QStringLiteral("PRAGMA integrity_check"));
    query.open();
    return query.fieldText(0);
}

int iterations()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KORVANE_CRASH_ITERATIONS", &ok);
    return ok && n > 0 ? n : 40;
}

// Starts the worker, kills it a random time after it started (or, where it
// says "ready" first, after that), returns what it acknowledged.
long long runAndKill(const QStringList& arguments, int minMs, int maxMs, bool waitReady = false,
                     int* lastKey = nullptr)
{
    QProcess worker;
    worker.start(QCoreApplication::applicationDirPath() + QStringLiteral("/crash_worker"), arguments);
    if (!worker.waitForStarted(5000)) {
        qWarning("crash_worker: %s", qPrintable(worker.errorString()));
        return -2;
    }
    if (waitReady && !QTest::qWaitFor([&] { return worker.canReadLine() || worker.state() != QProcess::Running; }, 30000)) {
        qWarning("crash_worker never said it was ready: %s", worker.readAllStandardError().constData());
        return -2;
    }
    QTest::qWait(QRandomGenerator::global()->bounded(minMs, maxMs));
    // Only the worker we started, and only while it runs: a pid of 0 would
    // mean our whole process group.
    const qint64 pid = worker.processId();
    if (worker.state() == QProcess::Running && pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    worker.waitForFinished(5000);
    long long last = -1;
    for (const QByteArray& line : worker.readAllStandardOutput().split('\n')) {
        if (line.startsWith("ack "))
            last = line.mid(4).toLongLong();
        else if (line.startsWith("key ") && lastKey)
            *lastKey = line.mid(4).toInt();
    }
    return last;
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
        long long next = 0;
        // The kill falls within this long after "ready". A write waits for the
        // disk: when the disk is slow (other work on the machine) and a round
        // saw no write acknowledged, the next one waits longer, so that the
        // kills still fall among the writes rather than all before the first.
        int windowMs = 300;
        for (int round = 0; round < kills; ++round) {
            const long long last = runAndKill({QStringLiteral("write"), file, QString::number(next), kCipher}, 0, windowMs, true);
            if (last < -1)
                QFAIL("crash_worker did not start");
            windowMs = last >= next ? qMax(300, windowMs / 2) : qMin(windowMs * 2, 5000);
            if (!QFile::exists(file))
                continue; // killed before the file was made
            try {
                SessionStore db(kCipher);
                db.setSessionFile(file);
                db.initialize(); // the real open: encryption and schema checks, hot journal rolled back
                SqlConnection connection;
                connection.open(file, SqlConnection::Mode::ReadOnly);
                connection.setKey(kCipher.toUtf8());
                if (integrity(connection) != QLatin1String("ok")) {
                    ++corrupt;
                    continue;
                }
                const auto folders = readTable(connection, QStringLiteral("SELECT CID, DATA FROM CATEGORY"));
                const auto sessions = readTable(connection, QStringLiteral("SELECT SID, DATA FROM SESSION"));
                const auto notes = readTable(connection, QStringLiteral("SELECT SID, NOTE FROM SESSION"));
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
            } catch (const DbError& e) {
                qWarning("round %d: %s", round, qPrintable(e.text()));
                ++corrupt;
            }
            next = last + 1;
        }
        std::printf("crash safety (writes): %d kills, %lld writes acknowledged, %d corrupt, %d lost\n", kills, next,
                    corrupt, lost);
        QCOMPARE(corrupt, 0);
        QCOMPARE(lost, 0);
        QVERIFY(next > 0);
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
                           windowMs, true, &acknowledgedKey);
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
