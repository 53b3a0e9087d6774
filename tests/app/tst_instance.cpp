// One Korvane per configuration: the real program is started, and later
// starts ("korvane open NAME", a plain start, --new-instance) meet it through
// its local socket. The sending side runs without a display.

#include "app/InstanceChannel.h"
#include "catalog/Catalog.h"
#include "config/Config.h"
#include "platform/WindowSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace korvane;

namespace {

const QString kConfig = QStringLiteral("Default");

struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// A socket file nobody listens on, as an instance that crashed leaves it.
bool makeDeadSocket(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

} // namespace

class TestInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<QProcess*> m_started;
    QString m_socket;
    QString m_web;   // the key of Lab/web01
    QString m_other; // the key of Other/dup

    QString recentKeys() const
    {
        return Config(kConfig).get(Config::RecentSessions).toStringList().join(QLatin1Char('\n'));
    }

    // A Korvane with its window, as a user starts it.
    QProcess* start(const QStringList& arguments)
    {
        auto* process = new QProcess(this);
        process->setProgram(QStringLiteral(KORVANE_BINARY));
        process->setArguments(arguments);
        process->start();
        m_started << process;
        return process;
    }
    bool listening() const
    {
        QJsonObject answer;
        QString error;
        return sendToRunningInstance(kConfig, {{QStringLiteral("command"), QStringLiteral("ping")}}, &answer, &error) ==
               InstanceReply::Answered;
    }
    // A start that should end by itself, with no display at all.
    static Result send(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KORVANE_BINARY), arguments);
        Result result;
        if (!process.waitForFinished(15000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(platform::WindowSystem::instance().isAvailable(), "needs an X display");
        // Lab/web01, Lab/dup and Other/dup: Remote Desktop sessions on a port
        // where nothing listens, so an opened one fails at once and stays.
        const QString file = m_dir.filePath(QStringLiteral("instance.dat"));
        catalog::Catalog catalog(Config(kConfig).get(Config::SessionCipher).toString());
        QString error;
        QVERIFY2(catalog.create(file, &error), qPrintable(error));
        const auto folder = [&](const QString& key, const QString& name) {
            catalog::FolderRecord record;
            record.key = key;
            record.name = name;
            QVERIFY2(catalog.saveFolder(record, &error), qPrintable(error));
        };
        folder(QStringLiteral("lab"), QStringLiteral("Lab"));
        folder(QStringLiteral("other"), QStringLiteral("Other"));
        const auto session = [&](const QString& folderKey, const QString& name) {
            catalog::SessionRecord record;
            record.key = catalog::createKey();
            record.folderKey = folderKey;
            record.name = name;
            record.address = QStringLiteral("127.0.0.1");
            record.port = 1;
            record.user = QStringLiteral("nobody");
            record.protocol = catalog::Protocol::Rdp;
            bool saved = catalog.saveSession(record, &error);
            return saved ? record.key : QString();
        };
        m_web = session(QStringLiteral("lab"), QStringLiteral("web01"));
        session(QStringLiteral("lab"), QStringLiteral("dup"));
        m_other = session(QStringLiteral("other"), QStringLiteral("dup"));
        QVERIFY(!m_web.isEmpty() && !m_other.isEmpty());
        Config(kConfig).set(Config::SessionFile, file);
        m_socket = instanceSocketPath(kConfig, &error);
        QVERIFY2(!m_socket.isEmpty(), qPrintable(error));
    }

    void init() { Config(kConfig).set(Config::RecentSessions, QStringList()); }

    void cleanup()
    {
        for (QProcess* process : std::as_const(m_started)) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished();
                }
            }
            delete process;
        }
        m_started.clear();
        // A terminated instance leaves its socket behind, as after a crash.
        QFile::remove(m_socket);
    }

    // The socket is the user's alone, in a folder no one else may enter.
    void socketIsPrivate()
    {
        start({});
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 15000);
        struct stat folder {};
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(m_socket).path()).constData(), &folder), 0);
        QCOMPARE(folder.st_mode & 0777, 0700u);
        struct stat socket {};
        QCOMPARE(::stat(QFile::encodeName(m_socket).constData(), &socket), 0);
        QVERIFY(S_ISSOCK(socket.st_mode));
        QCOMPARE(socket.st_mode & 077, 0u);
    }

    // What the sender prints and returns, and what the running window does.
    void openInRunningInstance_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<bool>("opened");
        QTest::newRow("name") << "web01" << 0 << QStringList{"Lab/web01"} << true;
        QTest::newRow("folder and name") << "Lab/web01" << 0 << QStringList{"Lab/web01"} << true;
        QTest::newRow("ambiguous") << "dup" << 1 << QStringList{"more than one", "Lab/dup", "Other/dup"} << false;
        QTest::newRow("unknown, similar names")
            << "du" << 1 << QStringList{"No session", "Lab/dup", "Other/dup"} << false;
        QTest::newRow("unknown") << "web99" << 1 << QStringList{"No session", "web99"} << false;
    }
    void openInRunningInstance()
    {
        QProcess* running = start({});
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 15000);
        QFETCH(QString, name);
        QFETCH(int, exitCode);
        QFETCH(QStringList, printed);
        QFETCH(bool, opened);
        const Result result = send({QStringLiteral("open"), name});
        QCOMPARE(result.exitCode, exitCode);
        for (const QString& text : printed)
            QVERIFY2((result.out + result.err).contains(text), qPrintable(result.out + result.err));
        if (opened)
            QTRY_COMPARE_WITH_TIMEOUT(recentKeys(), m_web, 10000);
        // The key works as well as the name, and nothing was guessed before.
        const Result byKey = send({QStringLiteral("open"), m_other});
        QCOMPARE(byKey.exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(recentKeys().startsWith(m_other), 10000);
        QCOMPARE(recentKeys().contains(m_web), opened);
        QCOMPARE(running->state(), QProcess::Running);
    }

    // A plain second start brings the first forward and ends; --new-instance
    // opens another window, and the first one keeps answering.
    void secondStart()
    {
        QProcess* first = start({});
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 15000);
        const Result second = send({});
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(second.out.contains(QStringLiteral("already running")), qPrintable(second.out + second.err));
        QCOMPARE(first->state(), QProcess::Running);

        QProcess* another = start({QStringLiteral("--new-instance")});
        platform::WindowSystem& ws = platform::WindowSystem::instance();
        QTRY_VERIFY_WITH_TIMEOUT(ws.processTopWindow(another->processId()) != 0, 15000);
        QCOMPARE(another->state(), QProcess::Running);
        QCOMPARE(send({QStringLiteral("open"), QStringLiteral("web01")}).exitCode, 0);
        QCOMPARE(first->state(), QProcess::Running);
    }

    // With none running, a name is checked before any window: a wrong one
    // ends the start at once, a right one starts Korvane with the session.
    void openWithNoneRunning()
    {
        const Result unknown = send({QStringLiteral("open"), QStringLiteral("web99")});
        QCOMPARE(unknown.exitCode, 1);
        QVERIFY2(unknown.err.contains(QStringLiteral("No session")), qPrintable(unknown.err));
        const Result ambiguous = send({QStringLiteral("open"), QStringLiteral("dup")});
        QCOMPARE(ambiguous.exitCode, 1);
        QVERIFY2(ambiguous.err.contains(QStringLiteral("Lab/dup")) &&
                     ambiguous.err.contains(QStringLiteral("Other/dup")),
                 qPrintable(ambiguous.err));
        QVERIFY(!listening());
        QCOMPARE(send({QStringLiteral("open")}).exitCode, 2); // no name
        // A right name needs a window now: without a display that is said, not crashed on.
        const Result noDisplay = send({QStringLiteral("open"), QStringLiteral("web01")});
        QCOMPARE(noDisplay.exitCode, 1);
        QVERIFY2(noDisplay.err.contains(QStringLiteral("display")), qPrintable(noDisplay.err));

        QProcess* started = start({QStringLiteral("open"), QStringLiteral("Lab/web01")});
        QTRY_COMPARE_WITH_TIMEOUT(recentKeys(), m_web, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 15000);
        QCOMPARE(started->state(), QProcess::Running);
    }

    // A socket a crashed instance left is taken over; anything else in its
    // place is left alone and Korvane runs without it.
    void staleSocket()
    {
        QVERIFY(makeDeadSocket(m_socket));
        QVERIFY(!listening());
        start({QStringLiteral("open"), QStringLiteral("web01")});
        QTRY_VERIFY_WITH_TIMEOUT(listening(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(recentKeys(), m_web, 15000);
        cleanup();

        QFile plain(m_socket);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a socket");
        plain.close();
        QProcess* running = start({});
        platform::WindowSystem& ws = platform::WindowSystem::instance();
        QTRY_VERIFY_WITH_TIMEOUT(ws.processTopWindow(running->processId()) != 0, 15000);
        QVERIFY(!listening());
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QCOMPARE(plain.readAll(), QByteArray("not a socket"));
    }
};

QTEST_MAIN(TestInstance)
#include "tst_instance.moc"
