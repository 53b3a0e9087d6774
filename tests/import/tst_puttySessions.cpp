// PuTTY's saved sessions: the Unix sessions folder and Windows registry
// exports in both of regedit's formats, read into SSH sessions with the rest
// listed as skipped.

#include "import/PuttySessions.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane::import;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// One line per session: "name|type|host|port|user|key".
QStringList rows(const ImportResult& result)
{
    QStringList out;
    for (const ImportedSession& s : result.sessions)
        out << QStringList{s.record.name,    QString(korvane::catalog::protocolName(s.record.protocol)),
                           s.record.address, s.record.port ? QString::number(s.record.port) : QString(),
                           s.record.user,    s.record.keyFile}
                   .join(QLatin1Char('|'));
    return out;
}

QStringList skippedNames(const ImportResult& result)
{
    QStringList out;
    for (const SkippedEntry& entry : result.skipped)
        out << entry.what;
    return out;
}

// A registry export of the same sessions as regedit writes them; the key
// paths in mixed case as another Windows version may spell them.
QString registryExport(const QString& header)
{
    return header + QStringLiteral("\r\n\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\Sessions]\r\n\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\Sessions\\Default%20Settings]\r\n"
                                   "\"HostName\"=\"\"\r\n\r\n"
                                   "[HKEY_CURRENT_USER\\SOFTWARE\\simontatham\\PuTTY\\SESSIONS\\caf%C3%A9%20prod]\r\n"
                                   "\"Present\"=dword:00000001\r\n"
                                   "\"HostName\"=\"cafe.invalid\"\r\n"
                                   "\"PortNumber\"=dword:00000896\r\n"
                                   "\"Protocol\"=\"ssh\"\r\n"
                                   "\"UserName\"=\"ad\\\"min\"\r\n"
                                   "\"PublicKeyFile\"=\"C:\\\\Keys\\\\id.ppk\"\r\n"
                                   "\"Colour0\"=hex:01,02,03,\\\r\n  04,05\r\n\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\Sessions\\%2Eweb]\r\n"
                                   "\"HostName\"=\"root@127.0.0.1\"\r\n"
                                   "\"PortNumber\"=dword:00000016\r\n\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\Sessions\\switch]\r\n"
                                   "\"HostName\"=\"switch.invalid\"\r\n"
                                   "\"Protocol\"=\"telnet\"\r\n\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\SshHostKeys]\r\n"
                                   "\"ssh-ed25519@22:127.0.0.1\"=\"0x1,0x2\"\r\n");
}

} // namespace

class TestPuttySessions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sessionNames_data()
    {
        QTest::addColumn<QString>("escaped");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "web-1.lab_a@b+c"
                               << "web-1.lab_a@b+c";
        QTest::newRow("blank") << "Default%20Settings"
                               << "Default Settings";
        QTest::newRow("UTF-8 bytes") << "caf%C3%A9%2Fprod" << QStringLiteral("café/prod");
        QTest::newRow("lower-case hex") << "caf%c3%a9" << QStringLiteral("café");
        QTest::newRow("three bytes") << "%E2%82%AC%20rack" << QStringLiteral("€ rack");
        QTest::newRow("percent itself") << "100%25"
                                        << "100%";
        QTest::newRow("lone percent kept") << "100%"
                                           << "100%";
        QTest::newRow("percent without hex kept") << "a%zzb"
                                                  << "a%zzb";
        // A Windows ANSI name is not UTF-8: its bytes are taken one by one.
        QTest::newRow("not UTF-8") << "%E9t%E9" << QStringLiteral("été");
    }
    void sessionNames()
    {
        QFETCH(QString, escaped);
        QFETCH(QString, name);
        QCOMPARE(decodePuttySessionName(escaped), name);
    }

    // The Unix folder: one file per session, sorted by name; the defaults
    // and other protocols skipped with the reason.
    void sessionsFolder()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("Default%20Settings")), "HostName=\nProtocol=ssh\n");
        writeFile(dir.filePath(QStringLiteral("caf%C3%A9%20prod")),
                  "HostName=cafe.invalid\nPortNumber=2200\nUserName=admin\nPublicKeyFile=/home/a/.ssh/id.ppk\n"
                  "Protocol=ssh\nWinTitle=a=b\n");
        writeFile(dir.filePath(QStringLiteral("web")), "HostName=deploy@127.0.0.1\r\nPortNumber=22\r\n");
        writeFile(dir.filePath(QStringLiteral("console")), "HostName=\nProtocol=serial\nSerialLine=/dev/ttyS0\n");
        writeFile(dir.filePath(QStringLiteral("switch")), "HostName=switch.invalid\nProtocol=telnet\n");
        writeFile(dir.filePath(QStringLiteral("blank")), "Protocol=ssh\nHostName=\n");

        const ImportResult result = readPuttySessions(dir.path());
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(rows(result), (QStringList{QStringLiteral("café prod|ssh|cafe.invalid|2200|admin|/home/a/.ssh/id.ppk"),
                                            QStringLiteral("web|ssh|127.0.0.1|22|deploy|")}));
        QCOMPARE(skippedNames(result), (QStringList{"Default Settings", "blank", "console", "switch"}));
        QVERIFY(result.skipped.at(2).reason.contains(QStringLiteral("serial")));
        QVERIFY(result.skipped.at(3).reason.contains(QStringLiteral("telnet")));
    }

    // PuTTY's settings folder as users know it: its sessions are read from
    // "sessions", and the random seed and host keys beside them are not sessions.
    void settingsFolder()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("sessions"));
        writeFile(dir.filePath(QStringLiteral("sessions/web")), "HostName=127.0.0.1\nPortNumber=2222\nProtocol=ssh\n");
        writeFile(dir.filePath(QStringLiteral("randomseed")), "\x01\x02");
        writeFile(dir.filePath(QStringLiteral("sshhostkeys")), "ssh-ed25519@22:127.0.0.1 0x1,0x2\n");

        const ImportResult result = readPuttySessions(dir.path());
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(rows(result), (QStringList{QStringLiteral("web|ssh|127.0.0.1|2222||")}));
        QCOMPARE(skippedNames(result), QStringList());
    }

    void registryExports_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        QTest::newRow("version 5, UTF-16LE with a byte-order mark")
            << QByteArray("\xff\xfe") +
                   QByteArray(utf16.encode(registryExport(QStringLiteral("Windows Registry Editor Version 5.00"))));
        // REGEDIT4 is ANSI: the escaped key names keep it ASCII.
        QTest::newRow("REGEDIT4") << registryExport(QStringLiteral("REGEDIT4")).toLatin1();
    }
    void registryExports()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("putty.reg"));
        writeFile(path, bytes);
        const ImportResult result = readPuttySessions(path);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(rows(result), (QStringList{QStringLiteral("café prod|ssh|cafe.invalid|2198|ad\"min|C:\\Keys\\id.ppk"),
                                            QStringLiteral(".web|ssh|127.0.0.1|22|root|")}));
        QCOMPARE(skippedNames(result), (QStringList{"Default Settings", "switch"}));
    }

    // A registry export that cannot be read says where, and yields nothing.
    void malformedRegistryExports_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("where");
        QTest::newRow("no header") << QByteArray("[HKEY_CURRENT_USER\\Software]\n") << "line 1";
        QTest::newRow("open string")
            << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\Sessions\\a]\n"
                          "\"HostName\"=\"a.invalid\"\n\"UserName\"=\"adm\n")
            << "line 5";
        QTest::newRow("value before a key") << QByteArray("REGEDIT4\n\"HostName\"=\"a.invalid\"\n") << "line 2";
        QTest::newRow("bad dword") << QByteArray(
                                          "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\Sessions\\a]\n"
                                          "\"HostName\"=\"a.invalid\"\n\"PortNumber\"=dword:zz\n")
                                   << "line 4";
        QTest::newRow("open key") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\Software\n") << "line 2";
    }
    void malformedRegistryExports()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sessions.reg"));
        writeFile(path, text);
        const ImportResult result = readPuttySessions(path);
        QVERIFY2(result.error.contains(path) && result.error.contains(where), qPrintable(result.error));
        QVERIFY(result.sessions.isEmpty());
    }

    // PuTTY's own choice of folder: $PUTTYDIR, then ~/.putty when it is there,
    // then the XDG folder when that one is, else ~/.putty.
    void defaultFolder_data()
    {
        QTest::addColumn<QString>("puttyDir");
        QTest::addColumn<QString>("xdgConfig");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("PUTTYDIR") << "/p"
                                  << "" << QStringList{".putty"} << "/p/sessions";
        QTest::newRow("nothing yet") << ""
                                     << "" << QStringList{} << "~/.putty/sessions";
        QTest::newRow("only XDG") << ""
                                  << "" << QStringList{".config/putty"} << "~/.config/putty/sessions";
        QTest::newRow("both") << ""
                              << "" << QStringList{".config/putty", ".putty"} << "~/.putty/sessions";
        QTest::newRow("XDG_CONFIG_HOME") << ""
                                         << "~/cfg" << QStringList{"cfg/putty"} << "~/cfg/putty/sessions";
    }
    void defaultFolder()
    {
        QFETCH(QString, puttyDir);
        QFETCH(QString, xdgConfig);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QTemporaryDir home;
        for (const QString& folder : existing)
            QVERIFY(QDir(home.path()).mkpath(folder));
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldPuttyDir = qgetenv("PUTTYDIR");
        const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("PUTTYDIR", puttyDir.toUtf8());
        qputenv("XDG_CONFIG_HOME", QString(xdgConfig).replace(QLatin1Char('~'), home.path()).toUtf8());
        const QString found = defaultPuttySessionsFolder();
        qputenv("HOME", oldHome);
        qputenv("PUTTYDIR", oldPuttyDir);
        qputenv("XDG_CONFIG_HOME", oldXdg);
        QCOMPARE(found, QString(expected).replace(QLatin1Char('~'), home.path()));
    }
};

QTEST_GUILESS_MAIN(TestPuttySessions)
#include "tst_puttySessions.moc"
