// Session store benchmark. Prints each measurement against a floor measured in
// the same run on the same file, so the ratios hold on any machine:
//
//  1. Reading every folder and session of a 10,000-session / 100-folder file
//     through SessionStore and parsing every record, against a raw SQLCipher read of the
//     same rows with a raw key (goal: at most 2x the floor).
//  2. saveSession into a 1,000-session file (goal: at most 10 ms each), against
//     one raw keyed INSERT per transaction.
//
// usage: bench_store [folder]   (default: a temporary folder)

#include "catalog/SqlCipher.h"
#include "catalog/FolderRecord.h"
#include "catalog/SessionStore.h"
#include "catalog/SessionRecord.h"

#include "BenchUtil.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace korvane::catalog;
using namespace korvane::bench;

namespace {

double medianMs(int runs, const std::function<void()>& body)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The raw key SQLCipher derives from the passphrase for this file, so the
// floor pays no key derivation either.
QByteArray rawKeyOf(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray salt = f.read(16);
    const QByteArray pass = kCipher.toUtf8();
    QByteArray key(32, Qt::Uninitialized);
    PKCS5_PBKDF2_HMAC_SHA1(pass.constData(), static_cast<int>(pass.size()),
                           reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                           64000, 32, reinterpret_cast<unsigned char*>(key.data()));
    return "x'" + key.toHex() + "'";
}

long long rawReadAll(const QString& file, const QByteArray& rawKey)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_key(db, rawKey.constData(), static_cast<int>(rawKey.size()));
    long long bytes = 0;
    for (const char* sql : {"SELECT * FROM CATEGORY", "SELECT * FROM SESSION"}) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                sqlite3_column_text(stmt, c);
                bytes += sqlite3_column_bytes(stmt, c);
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return bytes;
}

long long storeReadAll(SessionStore& db)
{
    long long members = 0;
    db.selectFolders();
    while (!db.atEnd()) {
        FolderRecord folder = FolderRecord::fromJson(db.value(QStringLiteral("DATA")));
        folder.key = db.value(QStringLiteral("CID"));
        members += folder.name.size();
        db.next();
    }
    db.close();
    db.selectSessions();
    while (!db.atEnd()) {
        SessionRecord record = SessionRecord::fromJson(db.value(QStringLiteral("DATA")));
        record.key = db.value(QStringLiteral("SID"));
        const QString cid = db.value(QStringLiteral("CID"));
        members += record.name.size() + cid.size();
        db.next();
    }
    db.close();
    return members;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();

    // 1. Reading the whole catalogue.
    const QString big = folder + QStringLiteral("/bench-10000.dat");
    QFile::remove(big);
    fillFile(big, 100, 10000);
    const QByteArray rawKey = rawKeyOf(big);
    SessionStore db(kCipher);
    db.setSessionFile(big);
    storeReadAll(db); // warm: key derivation and page cache
    rawReadAll(big, rawKey);
    const double floorRead = medianMs(15, [&] { rawReadAll(big, rawKey); });
    const double storeRead = medianMs(15, [&] { storeReadAll(db); });
    std::printf("read 10,000 sessions / 100 folders\n");
    std::printf("  floor  raw SQLCipher read, raw key       %8.2f ms\n", floorRead);
    std::printf("  SessionStore    walk + parse every record        %8.2f ms\n", storeRead);
    std::printf("  ratio  %.2fx the floor (goal <= 2.00x)  %s\n", storeRead / floorRead,
                storeRead / floorRead <= 2.0 ? "ok" : "OVER GOAL");

    // 2. AddSession into a 1,000-session file.
    const QString small = folder + QStringLiteral("/bench-1000.dat");
    QFile::remove(small);
    fillFile(small, 10, 1000);
    SessionStore writer(kCipher);
    writer.setSessionFile(small);
    writer.initialize();
    const QString cid = createKey();
    const int adds = 50;
    const double addMs = medianMs(adds, [&] { writer.saveSession(cid, createKey(), sessionRecord(7, cid)); });

    const QByteArray smallKey = rawKeyOf(small);
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(small).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(raw, smallKey.constData(), static_cast<int>(smallKey.size()));
    sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    const double floorAdd = medianMs(adds, [&] {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, "INSERT INTO SESSION(CID, SID, DATA) VALUES (?1, ?2, ?3)", -1, &stmt, nullptr);
        const QByteArray c = cid.toUtf8(), s = createKey().toUtf8(), d = sessionRecord(7, cid).toUtf8();
        sqlite3_bind_text(stmt, 1, c.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, s.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, d.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
    });
    sqlite3_close_v2(raw);
    std::printf("AddSession into a 1,000-session file (median of %d)\n", adds);
    std::printf("  floor  one raw keyed INSERT, open file   %8.3f ms\n", floorAdd);
    std::printf("  SessionStore    AddSession (open, check, write)  %8.3f ms  (goal <= 10 ms)  %s\n", addMs,
                addMs <= 10.0 ? "ok" : "OVER GOAL");
    std::printf("  ratio  %.2fx the floor\n", addMs / floorAdd);
    return 0;
}
