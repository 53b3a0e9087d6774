// The OpenSSH configuration importer against OpenSSH itself: for every case,
// what `ssh -G -F FILE NAME` resolves (host name, port, user, the first
// identity file) is what the importer finds. Names end in .invalid; ssh -G
// neither connects nor looks anything up.

#include "import/OpenSshConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace korvane::import;

namespace {

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// What ssh -G says a keyword resolves to for a host (first value).
QHash<QString, QStringList> sshResolves(const QString& config, const QString& host)
{
    QProcess ssh;
    ssh.start(QStringLiteral("ssh"), {QStringLiteral("-G"), QStringLiteral("-F"), config, host});
    if (!ssh.waitForFinished(10000) || ssh.exitCode() != 0)
        return {};
    QHash<QString, QStringList> values;
    for (const QByteArray& line : ssh.readAllStandardOutput().split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0)
            values[QString::fromUtf8(line.left(blank))] << QString::fromUtf8(line.mid(blank + 1));
    }
    return values;
}

// ssh takes the home folder and the user from the password database, not
// from the environment.
OpenSshEnvironment sshsEnvironment()
{
    OpenSshEnvironment environment;
    const passwd* entry = ::getpwuid(::getuid());
    environment.home = QString::fromLocal8Bit(entry->pw_dir);
    environment.localUser = QString::fromLocal8Bit(entry->pw_name);
    return environment;
}

} // namespace

class TestOpenSshConfig : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ssh")).isEmpty())
            QSKIP("OpenSSH's client is not installed");
    }

    void asSshResolvesIt_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("includedText"); // written to inc/extra.conf beside the config
        // The first identity file once expanded (~ and %d: the home folder, %u: the user);
        // ssh -G shows it as written, and that it picks the same one is checked too.
        QTest::addColumn<QString>("key");

        QTest::newRow("plain") << QByteArray("Host web\n  HostName web.example.invalid\n  Port 2222\n  User admin\n"
                                             "  IdentityFile ~/.ssh/id_web\n  IdentityFile ~/.ssh/second\n")
                               << "web" << "" << "~/.ssh/id_web";
        QTest::newRow("first value wins, Host * gives defaults")
            << QByteArray("Host a\n Port 1022\nHost *\n Port 2\n User fallback\n HostName %h.all.invalid\n") << "a"
            << "" << "";
        QTest::newRow("lines before the first Host apply to all")
            << QByteArray("User early\nHost b\n User late\n HostName b.invalid\n") << "b" << "" << "";
        QTest::newRow("key=value, quotes, comments")
            << QByteArray("Host=q  # a comment\nHostName = \"q.invalid\"\n  User=\"ad min\"\n"
                          "IdentityFile \"~/my keys/id q\" # trailing\n")
            << "q" << "" << "~/my keys/id q";
        QTest::newRow("percent tokens")
            << QByteArray("Host h1\n HostName %h.example.invalid\n Port 2200\n User ops\n"
                          " IdentityFile ~/.ssh/%h-%p-%r-%u-%d-%%\n")
            << "h1" << "" << "~/.ssh/h1.example.invalid-2200-ops-%u-%d-%";
        QTest::newRow("negated pattern")
            << QByteArray("Host skip.invalid\n Port 3000\nHost * !skip.invalid\n User everyone\nHost *\n User rest\n")
            << "skip.invalid" << "" << "";
        QTest::newRow("several names on one line, case of the name")
            << QByteArray("Host one.invalid Two.invalid three.invalid\n Port 2201\n") << "Two.invalid" << "" << "";
        QTest::newRow("CRLF") << QByteArray("Host crlf\r\n HostName crlf.invalid\r\n Port 2022\r\n") << "crlf" << "" << "";
        QTest::newRow("include of a glob, its Host blocks")
            << QByteArray("Include INCDIR/*.conf\nHost inc\n Port 1111\n") << "inc"
            << "Host inc\n HostName from-include.invalid\n User incuser\n" << "";
        QTest::newRow("include inside a Host block that does not match")
            << QByteArray("Host other\n Include INCDIR/*.conf\nHost inc2\n HostName inc2.invalid\n") << "inc2"
            << "Port 4444\nHost inc2\n User never\n" << "";
        QTest::newRow("include inside a matching Host block")
            << QByteArray("Host inc3\n Include INCDIR/*.conf\n HostName after.invalid\n") << "inc3"
            << "Port 4445\nUser fromfile\n" << "";
        QTest::newRow("a name on several Host lines, patterns in between, in the order of the file")
            << QByteArray("Host web.invalid\n Port 2001\nHost *.invalid\n User star\n HostName star.invalid\n"
                          "Host other.invalid web.invalid\n User late\n Port 9\n IdentityFile ~/.ssh/late\n")
            << "web.invalid" << "" << "~/.ssh/late";
        QTest::newRow("include inside a Host block of names, Host patterns in the included file")
            << QByteArray("Host outer.invalid\n Include INCDIR/*.conf\n User outer\nHost *\n Port 1\n") << "outer.invalid"
            << "Port 2300\nHost *.invalid\n HostName pattern.invalid\nHost nothere.invalid\n User no\n" << "";
        QTest::newRow("wildcards in Host")
            << QByteArray("Host db?.invalid\n Port 5432\nHost db1.invalid\n User dba\n") << "db1.invalid" << "" << "";
    }

    void asSshResolvesIt()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, host);
        QFETCH(QString, includedText);
        QFETCH(QString, key);
        static int round = 0;
        const QString folder = m_dir.filePath(QStringLiteral("case%1").arg(++round));
        const QString incDir = folder + QStringLiteral("/inc");
        config.replace("INCDIR", QFile::encodeName(incDir));
        const QString path = folder + QStringLiteral("/config");
        writeFile(path, config);
        if (!includedText.isEmpty())
            writeFile(incDir + QStringLiteral("/extra.conf"), includedText.toUtf8());

        const QHash<QString, QStringList> ssh = sshResolves(path, host);
        QVERIFY2(!ssh.isEmpty(), "ssh -G failed");
        const ImportResult result = readOpenSshConfig(path, sshsEnvironment());
        const auto found = std::find_if(result.sessions.cbegin(), result.sessions.cend(),
                                        [&](const ImportedSession& s) { return s.record.name == host; });
        QVERIFY(found != result.sessions.cend());
        QCOMPARE(found->record.address, ssh.value(QStringLiteral("hostname")).value(0));
        QCOMPARE(QString::number(found->record.effectivePort()), ssh.value(QStringLiteral("port")).value(0));
        QCOMPARE(found->record.user, ssh.value(QStringLiteral("user")).value(0));
        // ssh -G lists its default keys when none is configured; those are not imported.
        if (config.contains("IdentityFile")) {
            const OpenSshEnvironment environment = sshsEnvironment();
            QString expanded = key;
            expanded.replace(QStringLiteral("%u"), environment.localUser).replace(QStringLiteral("%d"), environment.home);
            if (expanded.startsWith(QLatin1Char('~')))
                expanded = environment.home + expanded.mid(1);
            QCOMPARE(found->record.keyFile, expanded);
            const QString written = QString::fromUtf8(config).section(QStringLiteral("IdentityFile"), 1, 1)
                                        .section(QLatin1Char('\n'), 0, 0).trimmed();
            QVERIFY2(written.contains(ssh.value(QStringLiteral("identityfile")).value(0)),
                     qPrintable(ssh.value(QStringLiteral("identityfile")).value(0)));
        } else {
            QVERIFY(found->record.keyFile.isEmpty());
        }
    }

    // What cannot be imported is listed with its reason; proxies go into the note.
    void skippedAndNoted()
    {
        const QString home = m_dir.filePath(QStringLiteral("home"));
        writeFile(home + QStringLiteral("/.ssh/config"),
                  "Host *\n ServerAliveInterval 30\nHost *.corp.invalid !x.corp.invalid\n User corp\n"
                  "Match host foo exec \"true\"\n User matched\n"
                  "Host jumpy\n ProxyJump bastion.invalid:2222\nHost cmd\n ProxyCommand ssh -W %h:%p gw.invalid\n"
                  // Inside the block of "cmd": applies to nothing else, but its hosts are found.
                  "Include conf.d/*\n");
        // A relative Include is taken from ~/.ssh.
        writeFile(home + QStringLiteral("/.ssh/conf.d/more"), "Host relative.invalid\n Port 2345\n");
        OpenSshEnvironment environment{home, QStringLiteral("me")};
        const ImportResult result = readOpenSshConfig(home + QStringLiteral("/.ssh/config"), environment);
        QStringList names;
        for (const ImportedSession& session : result.sessions)
            names << session.record.name;
        QCOMPARE(names, (QStringList{"jumpy", "cmd", "relative.invalid"}));
        QCOMPARE(result.sessions.at(2).record.port, quint16(0));
        QCOMPARE(result.sessions.at(2).record.user, QStringLiteral("me"));
        QCOMPARE(result.sessions.at(0).note, QStringLiteral("ProxyJump bastion.invalid:2222"));
        QCOMPARE(result.sessions.at(1).note, QStringLiteral("ProxyCommand ssh -W %h:%p gw.invalid"));
        QCOMPARE(result.notices.size(), 2);
        QStringList skipped;
        for (const SkippedEntry& entry : result.skipped)
            skipped << entry.what;
        QCOMPARE(skipped, (QStringList{"Host *", "Host *.corp.invalid !x.corp.invalid",
                                       "Match host foo exec \"true\""}));

        // A file that cannot be read says so and imports nothing.
        const ImportResult missing = readOpenSshConfig(home + QStringLiteral("/nothing"), environment);
        QVERIFY(missing.sessions.isEmpty());
        QCOMPARE(missing.skipped.size(), 1);
    }

    // An Include that names itself ends at a depth limit instead of running on.
    void includeLoopEnds()
    {
        const QString path = m_dir.filePath(QStringLiteral("loop/config"));
        writeFile(path, QStringLiteral("Host loop\n Port 2\nInclude %1\n").arg(path).toUtf8());
        const ImportResult result = readOpenSshConfig(path, {m_dir.path(), QStringLiteral("me")});
        QCOMPARE(result.sessions.size(), 1);
        QCOMPARE(result.sessions.constFirst().record.port, quint16(2));
    }
};

QTEST_GUILESS_MAIN(TestOpenSshConfig)
#include "tst_openSshConfig.moc"
