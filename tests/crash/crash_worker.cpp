// Writes to a session file without end and reports each write once it has
// returned ("ack N", after "ready"), so a test that kills this process at a random moment
// knows which writes the file must hold.
//
// usage: crash_worker write FILE FIRST-INDEX PASSPHRASE
//        crash_worker encrypt FILE PASSPHRASE      (encrypts a plain file in place, then "ack 0")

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

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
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
    // The key of an existing file is derived before the test's clock starts, so
    // that the kill falls among the writes also on a slow machine. A missing
    // file is made by the first write, inside the window.
    if (QFile::exists(QString::fromLocal8Bit(argv[2])))
        db.initialize();
    std::printf("ready\n");
    std::fflush(stdout);
    for (long long i = std::atoll(argv[3]);; ++i) {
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
        std::printf("ack %lld\n", i);
        std::fflush(stdout);
    }
}
