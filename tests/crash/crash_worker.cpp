// Writes to a session file without end and reports each write once it has
// returned ("ack N", after "ready"), so a test that kills this process at a random moment
// knows which writes the file must hold.
//
// usage: crash_worker write FILE FIRST-INDEX PASSPHRASE
//        crash_worker encrypt FILE PASSPHRASE      (encrypts a plain file in place, then "ack 0")
//        crash_worker rekey FILE FIRST-INDEX STATE PASSPHRASE
//            one write, then the file's master password moves on to the next
//            state ("key S" once the change has returned), and so on; states: 0
//            no master password, 1 and 2 the two passwords of masterPassword()

#include "catalog/SessionStore.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

using namespace korvane::catalog;

// The record of write number i: which table it goes to follows from i.
QString recordText(long long i)
{
    return QStringLiteral("{\"n\":\"%1\",\"pad\":\"%2\"}").arg(i).arg(QString(static_cast<int>(50 + i % 400), QLatin1Char('x')));
}

QByteArray masterPassword(int state)
{
    return state == 1 ? QByteArrayLiteral("first master password") : QByteArrayLiteral("second master password");
}

void writeRecord(SessionStore& db, long long i)
{
    const QString key = QString::number(i);
    switch (i % 4) {
    case 0:
        db.saveFolder(key, recordText(i));
        break;
    case 1:
    case 2:
        db.saveSession(QString::number(i - i % 4), key, recordText(i));
        break;
    case 3:
        db.saveNote(QString::number(i - 1), recordText(i));
        break;
    }
}

int rekeyLoop(const QString& file, long long first, int state, const QString& passphrase)
{
    // The derivation's strength is not what this run is about: fewer rounds, more kills.
    testing::setMasterKdfIterations(20000);
    SessionStore db(passphrase);
    db.setSessionFile(file);
    if (state != 0) {
        std::shared_ptr<const FileKey> key = SessionStore::unlock(file, masterPassword(state));
        if (!key)
            return 3;
        db.setFileKey(key);
    }
    db.initialize();
    std::printf("ready\n");
    std::fflush(stdout);
    for (long long i = first;; ++i) {
        writeRecord(db, i);
        std::printf("ack %lld\n", i);
        std::fflush(stdout);
        const int next = (state + 1) % 3;
        db.changeKey(next == 0 ? nullptr : newFileKey(masterPassword(next)));
        state = next;
        std::printf("key %d\n", state);
        std::fflush(stdout);
    }
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc >= 6 && std::strcmp(argv[1], "rekey") == 0)
        return rekeyLoop(QString::fromLocal8Bit(argv[2]), std::atoll(argv[3]), std::atoi(argv[4]), QString::fromUtf8(argv[5]));
    if (argc >= 4 && std::strcmp(argv[1], "encrypt") == 0) {
        SessionStore db(QString::fromUtf8(argv[3]));
        db.setSessionFile(QString::fromLocal8Bit(argv[2]));
        db.initialize();
        std::printf("ack 0\n");
        std::fflush(stdout);
        return 0;
    }
    if (argc < 5 || std::strcmp(argv[1], "write") != 0)
        return 2;
    SessionStore db(QString::fromUtf8(argv[4]));
    db.setSessionFile(QString::fromLocal8Bit(argv[2]));
    // The key of an existing file is derived before "ready"; a missing file is
    // made by the first write, after it, so that a kill timed from "ready" may
    // fall while the file is made.
    if (QFile::exists(QString::fromLocal8Bit(argv[2])))
        db.initialize();
    std::printf("ready\n");
    std::fflush(stdout);
    for (long long i = std::atoll(argv[3]);; ++i) {
        writeRecord(db, i);
        std::printf("ack %lld\n", i);
        std::fflush(stdout);
    }
}
