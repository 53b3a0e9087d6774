// Session lists as CSV: Korvane's own columns and mRemoteNG's export read
// from small files, files that cannot be read refused with their line, and
// the catalogue written out and read back into another catalogue unchanged.

#include "catalog/Catalog.h"
#include "import/CsvSessions.h"
#include "import/ImportPlan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace korvane;
using namespace korvane::import;

namespace {

// The same key text is passed to both Catalog objects in catalogueRoundTrip.
const QString kCipher = QStringLiteral("tst-csv-cipher");
// Ten-column header used by most rows. The refusal rows count their fields against these ten.
const QByteArray kHeader = "Name,Folder,Protocol,Hostname,Port,Username,Password,AuthType,KeyFile,Description\n";

// One session in one line: name|folder > path|type|address|port|user|password|keyFile|note
QString compact(const ImportedSession& s)
{
    // Joins the fields with "|" in the order given by the comment above. Folder parts are joined
    // with " > ", and port 0 is shown empty. A "|" inside a field is not escaped, so expected
    // strings must not contain one.
    const catalog::SessionRecord& r = s.record;
    return QStringList{r.name,
                       s.folderPath.join(QStringLiteral(" > ")),
                       QString(catalog::protocolName(r.protocol)),
                       r.address,
                       r.port ? QString::number(r.port) : QString(),
                       r.user,
                       r.password,
                       r.keyFile,
                       s.note}
        .join(QLatin1Char('|'));
}

// Produces one line per session in input order, so a comparison is order-sensitive unless both
// sides are sorted first, as in catalogueRoundTrip.
QStringList compact(const QList<ImportedSession>& sessions)
{
    QStringList lines;
    for (const ImportedSession& session : sessions)
        lines << compact(session);
    return lines;
}

QStringList skippedOf(const ImportResult& result)
{
    QStringList lines;
    for (const SkippedEntry& entry : result.skipped)
        lines << entry.what + QStringLiteral(" - ") + entry.reason;
    return lines;
}

// Keeps only the permission bits (mask 0777), so file-type bits do not affect comparisons. The
// result of stat is not checked: on failure the zero-initialised struct yields 0.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

class TestCsvSessions : public QObject {
    Q_OBJECT

private:
    // One temporary directory serves the whole test object. write() reuses list.csv inside it and
    // truncates it on each call.
    QTemporaryDir m_dir;

    // Returns an empty path if the file cannot be opened for writing.
    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("list.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    // Each row holds the raw file bytes, the expected sessions in compact form and the expected
    // skipped lines, both in file order.
    void reads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<QStringList>("skipped");

        // A folder "Prod/Web" becomes two parts, and the protocol name "RDP" reads as rdp.
        // AuthType password gives no key file, and an empty port stays 0 and is shown empty.
        QTest::newRow("Korvane's columns")
            << kHeader + "web1,Prod/Web,ssh,web1.invalid,2222,admin,s3cret,password,,front end\n"
                         "dc,,RDP,dc.invalid,,Administrator,,,,\n"
            << QStringList{"web1|Prod > Web|ssh|web1.invalid|2222|admin|s3cret||front end",
                           "dc||rdp|dc.invalid||Administrator|||"}
            << QStringList{};
        // Columns are found by header name regardless of order and case. The byte-order mark is
        // dropped and CRLF endings are accepted. The second row has no name, so its host is
        // expected as the name, giving "db.invalid".
        QTest::newRow("byte-order mark, CRLF, columns in another order, any case, no name")
            << QByteArray("\xEF\xBB\xBFhostname,PROTOCOL,name,username\r\nh\xC3\xA9.invalid,ssh,caf\xC3\xA9,root\r\n"
                          "db.invalid,ssh,,\r\n")
            << QStringList{QStringLiteral("café||ssh|hé.invalid||root|||"), "db.invalid||ssh|db.invalid|||||"}
            << QStringList{};
        // A doubled quote inside a quoted field becomes one quote, and a comma inside quotes stays
        // in the field. A CRLF inside quotes comes back as "\n", the same as a bare LF.
        QTest::newRow("quoting: separators, line breaks and doubled quotes inside fields")
            << kHeader + "\"a, \"\"b\"\"\",,ssh,a.invalid,,,\"pa,ss\"\"\",,,\"line 1\r\nline 2\nline 3\"\n"
                         "after,,ssh,after.invalid,,,,,,\n"
            << QStringList{"a, \"b\"||ssh|a.invalid|||pa,ss\"||line 1\nline 2\nline 3",
                           "after||ssh|after.invalid|||||"}
            << QStringList{};
        // Leading, trailing and doubled slashes give no empty parts. "\/" keeps a slash inside a
        // part and "\\" gives one backslash, so "Web\/Mail/C:\\" becomes "Web/Mail" and "C:\".
        QTest::newRow("folders: nested, empty parts dropped, escaped slash and backslash")
            << kHeader + "x,/Lab//Rack 1/,ssh,x.invalid,,,,,,\n"
                         "y,Web\\/Mail/C:\\\\,ssh,y.invalid,,,,,,\n"
            << QStringList{"x|Lab > Rack 1|ssh|x.invalid|||||", "y|Web/Mail > C:\\|ssh|y.invalid|||||"}
            << QStringList{};
        // With AuthType key, the Password column is not taken (the expected password is empty)
        // while KeyFile is kept.
        QTest::newRow("a key instead of a password")
            << kHeader + "k,,ssh,k.invalid,,u,ignored,key,/home/u/k.ppk,\n"
            << QStringList{"k||ssh|k.invalid||u||/home/u/k.ppk|"} << QStringList{};
        QTest::newRow("rows the catalogue cannot hold are skipped, the rest imported")
            << kHeader + "tel,,telnet,t.invalid,,,,,,\n"
                         "nohost,,ssh,,,,,,,\n"
                         "port,,ssh,p.invalid,70000,,,,,\n"
                         "auth,,ssh,a.invalid,,,,kerberos,,\n"
                         "good,,ssh,g.invalid,22,,,,,\n"
            << QStringList{"good||ssh|g.invalid|22||||"}
            << QStringList{"line 2: tel - protocol \"telnet\" is neither ssh nor rdp", "line 3: nohost - no host name",
                           "line 4: port - port \"70000\" is not a number from 1 to 65535",
                           "line 5: auth - AuthType \"kerberos\" is neither password nor key"};
        // Older mRemoteNG: a "\"-separated Folder column; no quoting at all.
        QTest::newRow("mRemoteNG, folder paths")
            << QByteArray("Name;Folder;Description;Icon;Panel;Username;Password;Domain;Hostname;Protocol;"
                          "PuttySession;Port;ConnectToConsole\r\n"
                          "web;Prod\\Web;the \"front\";mRemoteNG;General;admin;pw;;web.invalid;SSH2;Default Settings;22;"
                          "False\r\n"
                          "dc;Prod;;mRemoteNG;General;Administrator;pw2;CORP;dc.invalid;RDP;;3389;False\r\n"
                          "vnc;;;mRemoteNG;General;;;;v.invalid;VNC;;5900;False\r\n")
            << QStringList{"web|Prod > Web|ssh|web.invalid|22|admin|pw||the \"front\"",
                           "dc|Prod|rdp|dc.invalid|3389|CORP\\Administrator|pw2||"}
            << QStringList{"line 4: vnc - protocol VNC is not supported (SSH and RDP only)"};
        // Newer mRemoteNG: containers are rows of their own, written after what
        // lies in them; every row ends with ";", the first line too here.
        QTest::newRow("mRemoteNG, container rows")
            << QByteArray("Name;Id;Parent;NodeType;Description;Icon;Panel;Username;Password;Domain;Hostname;Port;"
                          "Protocol;\n"
                          "db;c1;f2;Connection;;;;dba;x;;db.invalid;2200;SSH1;\n"
                          "Inner;f2;f1;Container;;;;;;;;;;\n"
                          "Outer;f1;root;Container;;;;;;;;;;\n"
                          "top;c2;;Connection;;;;;;;top.invalid;;SSH2;\n")
            << QStringList{"db|Outer > Inner|ssh|db.invalid|2200|dba|x||", "top||ssh|top.invalid|||||"}
            << QStringList{};
    }

    // Every row must read without a file-level error. Sessions and skipped lines are then compared
    // in order.
    void reads()
    {
        QFETCH(QByteArray, text);
        const ImportResult result = readCsvSessions(write(text));
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QTEST(compact(result.sessions), "sessions");
        QTEST(skippedOf(result), "skipped");
    }

    // Nothing is imported from a file that cannot be read as a whole; the
    // message names the file and the line.
    void refusesMalformedFiles_data()
    {
        // Each row holds the file bytes and a piece of text that the error message must contain.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");

        QTest::newRow("quote left open")
            << kHeader + "a,,ssh,a.invalid,,,,,,\n\"b,,ssh,b.invalid,,,,,,\nc,,ssh,c.invalid,,,,,,\n"
            << "line 3: a quoted field is not closed";
        QTest::newRow("text after a closing quote")
            << kHeader + "a,,ssh,\"a.invalid\"x,,,,,,\n" << "line 2: text after the closing quote of a field";
        // The second data row has 9 fields, so it is refused rather than read with its columns
        // shifted one place.
        QTest::newRow("a field short: the columns would shift")
            << kHeader + "a,,ssh,a.invalid,,,,,,\nb,ssh,b.invalid,,,,,,\n" << "line 3: 9 fields where the first line has 10";
        QTest::newRow("a field too many")
            << kHeader + "a,,ssh,a.invalid,,,,,,,\n" << "line 2: 11 fields where the first line has 10";
        QTest::newRow("a line break inside quotes counts for the lines after it")
            << kHeader + "a,,ssh,a.invalid,,,,,,\"x\ny\"\nb,,ssh\n" << "line 4: 3 fields where the first line has 10";
        // A column named "Host" is not taken as the host column, so the header alone refuses the
        // file.
        QTest::newRow("no host column") << QByteArray("Name,Protocol,Host\na,ssh,a.invalid\n")
                                        << "line 1: no column \"Hostname\"";
        // A lone byte 0xE9 is not valid UTF-8, and the message names the line that holds it.
        QTest::newRow("not UTF-8") << kHeader + "a,,ssh,a.invalid,,,,,,\nb,,ssh,\xE9t\xE9.invalid,,,,,,\n"
                                   << "line 3: the text is not UTF-8";
        // The semicolon-separated format follows the same field-count rule: 3 fields against the
        // header's 4.
        QTest::newRow("mRemoteNG row short")
            << QByteArray("Name;Hostname;Protocol;Port\na;a.invalid;SSH2\n") << "line 2: 3 fields where the first line has 4";
        // A file that holds only a UTF-8 byte-order mark counts as empty.
        QTest::newRow("empty") << QByteArray("\xEF\xBB\xBF") << "the file is empty";
    }

    // The message must begin with the file path and contain the expected text. No session may come
    // through, even where earlier rows were valid.
    void refusesMalformedFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const QString path = write(text);
        const ImportResult result = readCsvSessions(path);
        QVERIFY2(result.error.startsWith(path), qPrintable(result.error));
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        QVERIFY(result.sessions.isEmpty());
    }

    // The export is made owner-only as it is created (a umask that lets
    // everyone read, a world-readable file it replaces), holds passwords only
    // when asked, and reads back as the same sessions.
    void writesOwnerOnlyAndReadsBack_data()
    {
        // The same sessions are written once with passwords and once without.
        QTest::addColumn<bool>("withPasswords");
        QTest::newRow("with passwords") << true;
        QTest::newRow("without passwords") << false;
    }

    void writesOwnerOnlyAndReadsBack()
    {
        QFETCH(bool, withPasswords);
        // Three sessions cover the writer's edge cases. A name has spaces at both ends, a comma,
        // quotes and non-Latin text. A folder part holds "/" and "\". A password holds a comma, a
        // quote and CRLF. Another password begins with "=". The third session has a key file and
        // no password.
        QList<ImportedSession> sessions;
        ImportedSession a;
        a.record.name = QStringLiteral(" spaced, \"quoted\" 이름 ");
        a.folderPath = {QStringLiteral("Prod"), QStringLiteral("a/b\\c")};
        a.record.address = QStringLiteral("a.invalid");
        a.record.port = 2222;
        a.record.user = QStringLiteral("admin");
        a.record.password = QStringLiteral("p,a\"s\r\ns");
        a.note = QStringLiteral("line 1\nline 2, \"quoted\"");
        sessions << a;
        ImportedSession b;
        b.record.name = QStringLiteral("dc");
        b.folderPath = {QStringLiteral("Prod")};
        b.record.protocol = catalog::Protocol::Rdp;
        b.record.address = QStringLiteral("dc.invalid");
        b.record.user = QStringLiteral("CORP\\admin");
        b.record.password = QStringLiteral("=SUM(1)");
        sessions << b;
        ImportedSession c;
        c.record.name = QStringLiteral("keyed");
        c.folderPath = {QStringLiteral("Lab")};
        c.record.address = QStringLiteral("k.invalid");
        c.record.keyFile = QStringLiteral("/home/u/.ssh/k.ppk");
        sessions << c;

        const QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("export.csv"));
        {
            // A file is created first, and then set to 0644 on the next lines, so the writer must
            // replace an existing world-readable file.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("old");
        }
        ::chmod(QFile::encodeName(path).constData(), 0644);
        // With umask 0, a file created with default permissions would be readable by all. The old
        // umask is restored right after the call, so later tests are unaffected.
        const mode_t umaskBefore = ::umask(0);
        QString error;
        const bool written = writeCsvSessions(path, sessions, withPasswords, &error);
        ::umask(umaskBefore);
        QVERIFY2(written, qPrintable(error));
        // Only owner read and write are set, despite both the replaced 0644 file and the zero
        // umask.
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"export.csv"}); // no temporary left

        const ImportResult back = readCsvSessions(path);
        QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
        // The expected side is brought to what the reader returns. Without passwords every
        // password is cleared. With passwords, the CRLF in the first one comes back as LF.
        if (!withPasswords) {
            for (ImportedSession& session : sessions)
                session.record.password.clear();
        }
        else // a line break in a field reads back as one "\n"
            sessions[0].record.password.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The comparison is in order, so writing and reading must both keep the order of the
        // sessions.
        QCOMPARE(compact(back.sessions), compact(sessions));
        QVERIFY(back.skipped.isEmpty());
    }

    // The parent folder does not exist, so the write fails with an empty session list and the
    // message names the path.
    void refusesAFolderItCannotWriteIn()
    {
        QString error;
        QVERIFY(!writeCsvSessions(m_dir.filePath(QStringLiteral("missing/export.csv")), {}, false, &error));
        QVERIFY2(error.contains(QStringLiteral("missing/export.csv")), qPrintable(error));
    }

    // The way through the catalogue: its sessions (folders in folders, notes,
    // a key file) written out and imported into another catalogue land in the
    // same folders with the same fields; an import into a folder reuses the
    // folders of the same name already in it.
    void catalogueRoundTrip()
    {
        catalog::Catalog source(kCipher);
        QString error;
        QVERIFY2(source.create(m_dir.filePath(QStringLiteral("source.dat")), &error), qPrintable(error));
        ImportResult found;
        // Each line is name|folder path with "/"|protocol|address|port|user|password|keyFile, and
        // is split on "|" into eight fields.
        for (const QString& line : {QStringLiteral("web|Prod/Web|ssh|web.invalid|22|admin|pw|"),
                                    QStringLiteral("dc|Prod|rdp|dc.invalid||CORP\\adm|pw2|"),
                                    QStringLiteral("k|Lab|ssh|k.invalid|2200|u||/keys/k.ppk")}) {
            const QStringList f = line.split(QLatin1Char('|'));
            ImportedSession session;
            session.record.name = f[0];
            session.folderPath = f[1].split(QLatin1Char('/'));
            // The optional results of protocolFromName and parsePort are dereferenced without a
            // check, so every entry here must parse.
            session.record.protocol = *catalog::protocolFromName(f[2]);
            session.record.address = f[3];
            session.record.port = *catalog::parsePort(f[4]);
            session.record.user = f[5];
            session.record.password = f[6];
            session.record.keyFile = f[7];
            session.note = f[0] == QLatin1String("web") ? QStringLiteral("notes of web") : QString();
            found.sessions << session;
        }
        // Imports all three sessions under a new top folder named "Top". Prod is shared by web and
        // dc but is planned once, which gives four folders and not five.
        ImportPlan plan = planImport(source, found, {0, 1, 2}, QString(), QStringLiteral("Top"));
        QVERIFY2(source.addAll(plan.folders, plan.sessions, plan.notes, &error), qPrintable(error));
        QCOMPARE(plan.folders.size(), 4); // Top, Top/Prod, Top/Prod/Web, Top/Lab

        QList<ImportedSession> exported;
        // The catalogue is read back as a list of imported sessions, and that list is what gets
        // written to the CSV file.
        QVERIFY2(catalogSessions(source, &exported, &error), qPrintable(error));
        const QString csv = m_dir.filePath(QStringLiteral("catalogue.csv"));
        // Passwords are included so that they can be compared after the round trip.
        QVERIFY2(writeCsvSessions(csv, exported, true, &error), qPrintable(error));

        // Into another catalogue that already holds Into/Top/Prod.
        catalog::Catalog target(kCipher);
        QVERIFY2(target.create(m_dir.filePath(QStringLiteral("target.dat")), &error), qPrintable(error));
        ImportResult existing;
        ImportedSession old;
        old.record.name = QStringLiteral("old");
        old.folderPath = {QStringLiteral("Top"), QStringLiteral("Prod")};
        old.record.address = QStringLiteral("old.invalid");
        existing.sessions << old;
        // Seeds the target with a session at Into > Top > Prod, so that those folders already
        // exist before the CSV is imported.
        plan = planImport(target, existing, {0}, QString(), QStringLiteral("Into"));
        QVERIFY2(target.addAll(plan.folders, plan.sessions, plan.notes, &error), qPrintable(error));
        // Key of the folder this plan put everything under. The CSV sessions are imported into it
        // below.
        const QString into = plan.targetKey;

        const ImportResult back = readCsvSessions(csv);
        QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
        // No new top folder is named this time. The folders Top and Prod found under the target
        // key are reused rather than created again.
        plan = planImport(target, back, {0, 1, 2}, into, QString());
        QCOMPARE(plan.folders.size(), 2); // Web and Lab are new; Top and Prod are there
        QVERIFY2(target.addAll(plan.folders, plan.sessions, plan.notes, &error), qPrintable(error));

        QList<ImportedSession> again;
        QVERIFY2(catalogSessions(target, &again, &error), qPrintable(error));
        // Every exported session is now expected one level deeper, under Into.
        for (ImportedSession& session : exported)
            session.folderPath.prepend(QStringLiteral("Into"));
        QStringList expected = compact(exported);
        expected.prepend(QStringLiteral("old|Into > Top > Prod|ssh|old.invalid|||||"));
        QStringList actual = compact(again);
        // Both sides are sorted, so the order in which catalogSessions returns sessions does not
        // matter.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        QCOMPARE(actual, expected);
        // Spot checks that the note and the key file survived both trips, under the deeper paths.
        QVERIFY(actual.contains(QStringLiteral("web|Into > Top > Prod > Web|ssh|web.invalid|22|admin|pw||notes of web")));
        QVERIFY(actual.contains(QStringLiteral("k|Into > Top > Lab|ssh|k.invalid|2200|u||/keys/k.ppk|")));
    }
};

QTEST_GUILESS_MAIN(TestCsvSessions)
#include "tst_csvSessions.moc"
