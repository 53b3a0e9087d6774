#pragma once

// Shared by the benchmarks: session files with realistic records, written in
// one transaction; waiting with the event loop running; medians.

#include "catalog/SqlCipher.h"
#include "catalog/SessionStore.h"
#include "catalog/SessionRecord.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace korvane::bench {

inline const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

using namespace korvane::catalog;

inline QString sessionRecord(int i, const QString& cid)
{
    return WriteJSONRecord({{QStringLiteral("cid"), cid},
                            {QStringLiteral("sid"), CreateKey()},
                            {QStringLiteral("svnm"), QStringLiteral("web-%1 웹 서버").arg(i)},
                            {QStringLiteral("svip"), QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256)},
                            {QStringLiteral("svport"), QStringLiteral("22")},
                            {QStringLiteral("userid"), QStringLiteral("admin")},
                            {QStringLiteral("password"), QStringLiteral("p@ss/word\\%1").arg(i)},
                            {QStringLiteral("script"), QStringLiteral("cd /var/log\r\ntail -f syslog")},
                            {QStringLiteral("stype"), i % 5 == 0 ? QStringLiteral("rdp") : QStringLiteral("ssh")},
                            {QStringLiteral("keytype"), QStringLiteral("password")}});
}

// Fills a file in one transaction; going through SessionStore would take minutes.
inline void fillFile(const QString& file, int folders, int sessions)
{
    {
        SessionStore db(kCipher);
        db.SetDBFile(file);
        db.InitDB();
    }
    SqlConnection connection;
    connection.open(file, SqlConnection::Mode::ReadWrite);
    connection.setKey(kCipher.toUtf8());
    connection.exec(QStringLiteral("BEGIN"));
    SqlQuery query(connection);
    QStringList cids;
    for (int f = 0; f < folders; ++f) {
        const QString cid = CreateKey();
        cids << cid;
        query.setSql(QStringLiteral("INSERT INTO CATEGORY(CID, DATA) VALUES (:CID, :DATA)"));
        query.bind(QStringLiteral(":CID"), cid);
        query.bind(QStringLiteral(":DATA"), WriteJSONRecord({{QStringLiteral("cid"), cid},
                                                             {QStringLiteral("cname"), QStringLiteral("폴더 %1").arg(f)},
                                                             {QStringLiteral("expand"), QString()}}));
        query.exec();
    }
    for (int s = 0; s < sessions; ++s) {
        const QString cid = cids.at(s % folders);
        const QString record = sessionRecord(s, cid);
        query.setSql(QStringLiteral("INSERT INTO SESSION(CID, SID, DATA) VALUES (:CID, :SID, :DATA)"));
        query.bind(QStringLiteral(":CID"), cid);
        query.bind(QStringLiteral(":SID"), GetJSONValue(record, QStringLiteral("sid")));
        query.bind(QStringLiteral(":DATA"), record);
        query.exec();
    }
    query.close();
    connection.exec(QStringLiteral("COMMIT"));
}

// Runs the event loop for up to ms milliseconds or until done() says so,
// looking every millisecond.
inline bool waitFor(int ms, const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace korvane::bench
