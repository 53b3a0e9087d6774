// Remmina's profiles: SSH and RDP profiles with their folders, server forms
// and passwords; the password of tests/import/data/remmina was encrypted by
// make_encrypted.py there (python3-cryptography), not by Korvane.

#include "import/RemminaProfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane::import;

namespace {

const QString kData = QStringLiteral(KORVANE_IMPORT_DATA "/remmina");

QString writeProfile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(text);
    return path;
}

// "folder/path|name|type|host|port|user|password|key"
QString row(const ImportedSession& s)
{
    return QStringList{s.folderPath.join(QLatin1Char('/')),
                       s.record.name,
                       QString(korvane::catalog::protocolName(s.record.protocol)),
                       s.record.address,
                       s.record.port ? QString::number(s.record.port) : QString(),
                       s.record.user,
                       s.record.password,
                       s.record.keyFile}
        .join(QLatin1Char('|'));
}

} // namespace

class TestRemminaProfiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What "server" may hold.
    void serverForms_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::newRow("host") << "db.invalid"
                              << "db.invalid"
                              << "";
        QTest::newRow("host:port") << "db.invalid:2200"
                                   << "db.invalid"
                                   << "2200";
        QTest::newRow("IPv4:port") << "127.0.0.1:3390"
                                   << "127.0.0.1"
                                   << "3390";
        QTest::newRow("[v6]:port") << "[::1]:2222"
                                   << "::1"
                                   << "2222";
        QTest::newRow("[v6]") << "[fe80::1]"
                              << "fe80::1"
                              << "";
        QTest::newRow("bare v6") << "::1"
                                 << "::1"
                                 << "";
    }
    void serverForms()
    {
        QFETCH(QString, server);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QTemporaryDir dir;
        const QString path = writeProfile(dir, QStringLiteral("a.remmina"),
                                          "[remmina]\nname=a\nprotocol=RDP\nserver=" + server.toUtf8() + "\n");
        const ImportResult result = readRemminaProfiles({path}, QString());
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.sessions.size(), 1);
        const korvane::catalog::SessionRecord& record = result.sessions.constFirst().record;
        QCOMPARE(record.address, host);
        QCOMPARE(record.port ? QString::number(record.port) : QString(), port);
    }

    // SSH and RDP profiles with nested groups and their users; the password
    // decrypted with the pref's secret; a keyring password and other
    // protocols left out, each with a word for the user.
    void profiles()
    {
        QTemporaryDir dir;
        const QStringList files{
            writeProfile(dir, QStringLiteral("1.remmina"),
                         "[remmina]\nname=Web one\nprotocol=SSH\nserver=[::1]:2222\ngroup=Servers/Prod/\n"
                         "ssh_username=deploy\nusername=\nssh_auth=1\nssh_privatekey=/home/a/.ssh/id_ed25519\n"
                         "password=\n"),
            writeProfile(dir, QStringLiteral("2.remmina"),
                         "# saved by Remmina\n[remmina]\nname=Desk\\sone\nprotocol=RDP\nserver=desk.invalid:3390\n"
                         "username=alice\ndomain=LAB\ngroup=Servers / Office\npassword=.\n"),
            writeProfile(dir, QStringLiteral("3.remmina"),
                         "[remmina]\nname=Screen\nprotocol=VNC\nserver=vnc.invalid\n"),
            writeProfile(dir, QStringLiteral("4.remmina"),
                         "[remmina]\nprotocol=SSH\nssh_server=127.0.0.1\nusername=root\nssh_auth=0\n"
                         "ssh_privatekey=/unused\n"),
            kData + QStringLiteral("/encrypted.remmina"),
        };
        const ImportResult result = readRemminaProfiles(files, kData + QStringLiteral("/remmina.pref"));
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QStringList found;
        for (const ImportedSession& s : result.sessions)
            found << row(s);
        QCOMPARE(found, (QStringList{
                            QStringLiteral("Servers/Prod|Web one|ssh|::1|2222|deploy||/home/a/.ssh/id_ed25519"),
                            QStringLiteral("Servers/Office|Desk one|rdp|desk.invalid|3390|LAB\\alice||"),
                            QStringLiteral("|4|ssh|127.0.0.1||root||"),
                            QStringLiteral("Lab|Encrypted|ssh|127.0.0.1|2222|admin|pa55 wörd, sixteen+|"),
                        }));
        QCOMPARE(result.skipped.size(), 1);
        QVERIFY(result.skipped.constFirst().what.contains(QStringLiteral("Screen")));
        QVERIFY(result.skipped.constFirst().reason.contains(QStringLiteral("VNC")));
        QCOMPARE(result.notices.size(), 1);
        QVERIFY(result.notices.constFirst().startsWith(QStringLiteral("Desk one:")));
        QVERIFY(result.notices.constFirst().contains(QStringLiteral("keyring")));
    }

    // Without the pref's secret the profile comes in without its password, and the user is told.
    void passwordWithoutPref_data()
    {
        QTest::addColumn<QByteArray>("pref");
        QTest::newRow("no pref") << QByteArray();
        QTest::newRow("pref without secret") << QByteArray("[remmina_pref]\nsave_view_mode=true\n");
        // Another installation's secret: what it decrypts to is no text.
        QTest::newRow("another secret") << QByteArray("[remmina_pref]\nsecret=" + QByteArray(32, '\x5a').toBase64() +
                                                      "\n");
    }
    void passwordWithoutPref()
    {
        QFETCH(QByteArray, pref);
        QTemporaryDir dir;
        const QString prefPath = pref.isEmpty() ? dir.filePath(QStringLiteral("missing.pref"))
                                                : writeProfile(dir, QStringLiteral("remmina.pref"), pref);
        const ImportResult result = readRemminaProfiles({kData + QStringLiteral("/encrypted.remmina")}, prefPath);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.sessions.size(), 1);
        QVERIFY(result.sessions.constFirst().record.password.isEmpty());
        QCOMPARE(result.notices.size(), 1);
        QVERIFY(result.notices.constFirst().contains(prefPath));
    }

    // A file that is not a profile: refused with its name and line, nothing read.
    void malformedProfiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("where");
        QTest::newRow("stray line") << QByteArray("[remmina]\nname=a\nthis is not a key\nprotocol=SSH\n") << ", line 3";
        QTest::newRow("value before group") << QByteArray("name=a\n[remmina]\n") << ", line 1";
        QTest::newRow("open group") << QByteArray("[remmina\nname=a\n") << ", line 1";
        QTest::newRow("no remmina group") << QByteArray("[other]\nname=a\n") << "[remmina]";
    }
    void malformedProfiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString good =
            writeProfile(dir, QStringLiteral("good.remmina"), "[remmina]\nname=g\nprotocol=SSH\nserver=g.invalid\n");
        const QString bad = writeProfile(dir, QStringLiteral("bad.remmina"), text);
        const ImportResult result = readRemminaProfiles({good, bad}, QString());
        QVERIFY2(result.error.contains(bad) && result.error.contains(where), qPrintable(result.error));
        QVERIFY(result.sessions.isEmpty());
    }

    void defaultPaths()
    {
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", "/d");
        qputenv("XDG_CONFIG_HOME", "/c");
        QCOMPARE(defaultRemminaFolder(), QStringLiteral("/d/remmina"));
        QCOMPARE(defaultRemminaPref(), QStringLiteral("/c/remmina/remmina.pref"));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(defaultRemminaFolder(), QDir::homePath() + QStringLiteral("/.local/share/remmina"));
        QCOMPARE(defaultRemminaPref(), QDir::homePath() + QStringLiteral("/.config/remmina/remmina.pref"));
        qputenv("XDG_DATA_HOME", oldData);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
};

QTEST_GUILESS_MAIN(TestRemminaProfiles)
#include "tst_remminaProfiles.moc"
