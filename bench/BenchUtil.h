#pragma once

// Shared by the benchmarks: session files with realistic records, written in
// one transaction; waiting with the event loop running; medians; the session
// tree seen through Qt's model interfaces only; the peak memory of a process.
//
// Korvane pings every host of its tree, so the files name loopback addresses only.

#include "catalog/SqlCipher.h"
#include "catalog/SessionStore.h"
#include "catalog/SessionRecord.h"
#include "config/Config.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <vector>

namespace korvane::bench {

// Says on standard error, under the program's name, why the benchmark could
// not measure; the program's exit code.
inline int failed(const char* why)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why);
    return 1;
}

inline const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

using namespace korvane::catalog;

inline QString sessionRecord(int i, const QString& cid)
{
    return writeJsonRecord(
        {{QStringLiteral("cid"), cid},
         {QStringLiteral("sid"), createKey()},
         {QStringLiteral("svnm"), QStringLiteral("web-%1 웹 서버").arg(i)},
         {QStringLiteral("svip"),
          QStringLiteral("127.%1.%2.%3").arg((i + 1) / 65536).arg((i + 1) / 256 % 256).arg((i + 1) % 256)},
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
        db.setSessionFile(file);
        db.initialize();
    }
    SqlConnection connection;
    connection.open(file, SqlConnection::Mode::ReadWrite);
    connection.setKey(kCipher.toUtf8());
    connection.exec(QStringLiteral("BEGIN"));
    QStringList cids;
    {
        SqlStatement insertFolder(connection, QStringLiteral("INSERT INTO CATEGORY(CID, DATA) VALUES (:CID, :DATA)"));
        for (int f = 0; f < folders; ++f) {
            const QString cid = createKey();
            cids << cid;
            insertFolder.bind(":CID", cid);
            insertFolder.bind(":DATA", writeJsonRecord({{QStringLiteral("cid"), cid},
                                                        {QStringLiteral("cname"), QStringLiteral("폴더 %1").arg(f)},
                                                        {QStringLiteral("expand"), QString()}}));
            insertFolder.run();
        }
        SqlStatement insertSession(connection,
                                   QStringLiteral("INSERT INTO SESSION(CID, SID, DATA) VALUES (:CID, :SID, :DATA)"));
        for (int s = 0; s < sessions; ++s) {
            const QString cid = cids.at(s % folders);
            const QString record = sessionRecord(s, cid);
            insertSession.bind(":CID", cid);
            insertSession.bind(":SID", jsonValue(record, QStringLiteral("sid")));
            insertSession.bind(":DATA", record);
            insertSession.run();
        }
    }
    connection.exec(QStringLiteral("COMMIT"));
}

// A session file of 10,000 sessions in 100 folders in temp, named by the
// settings of configuration config; the settings and the home folder are
// temp's too, never the user's.
inline QString prepareTenThousand(const QTemporaryDir& temp, const QString& config)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp.filePath(QStringLiteral("config"))));
    qputenv("HOME", QFile::encodeName(temp.path()));
    const QString file = temp.filePath(QStringLiteral("bench-10000.dat"));
    fillFile(file, 100, 10000);
    korvane::Config(config).set(korvane::Config::SessionFile, file);
    return file;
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

inline double elapsedMs(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// CLOCK_MONOTONIC in nanoseconds: the same clock in every process of the
// machine, so a child can say when something happened in the parent's terms.
inline qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The processor time of this thread, in nanoseconds: what the work cost
// itself, whatever else the machine runs meanwhile.
inline qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The peak resident set of this process (VmHWM), in kB; 0 when unknown.
inline qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Notes when a widget has finished painting, by sending the paint on itself
// (through the other filters: a view paints from its viewport's filter).
// Installed on a view's viewport it says when the view has shown a change.
class PaintClock : public QObject {
public:
    int paints = 0;
    qint64 lastPaintEndNs = 0;
    qint64 lastPaintEndCpuNs = 0; // the same moment in this thread's processor time

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_inside)
            return QObject::eventFilter(watched, event);
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        lastPaintEndNs = monotonicNs();
        lastPaintEndCpuNs = threadCpuNs();
        ++paints;
        return true;
    }

private:
    bool m_inside = false;
};

// The session tree of a main window, found through Qt's view interface only,
// so that the benchmarks do not care which view or model shows the catalogue.
// View is QAbstractItemView (a template keeps this header free of widgets).
template <typename View>
View* sessionTreeView(QObject* window)
{
    for (const char* name : {"sessionTree", "lvList"}) {
        if (auto* view = window->findChild<View*>(QString::fromLatin1(name)))
            return view;
    }
    return nullptr;
}

// Sessions in the tree: the rows under the top-level (folder) rows.
inline int sessionCount(const QAbstractItemModel& model)
{
    int sessions = 0;
    for (int f = 0; f < model.rowCount(); ++f)
        sessions += model.rowCount(model.index(f, 0));
    return sessions;
}

// The row showing the text exactly, under parent only (not recursive: a
// recursive search of 10,000 rows would cost more than what is measured).
inline QModelIndex findRow(const QAbstractItemModel& model, const QString& text, const QModelIndex& parent = {})
{
    if (model.rowCount(parent) == 0)
        return {};
    return model.match(model.index(0, 0, parent), Qt::DisplayRole, text, 1, Qt::MatchExactly).value(0);
}

} // namespace korvane::bench
