// `korvane import` and `korvane export` as scripts run them: the real
// program, started without a display (no DISPLAY, no Qt platform) and without
// a controlling terminal, against session files made here. What lands in the
// file is read back through the catalogue; a failed or dry run leaves the
// file byte for byte as it was.

#include "catalog/Catalog.h"
#include "catalog/FileKey.h"
#include "catalog/SessionStore.h"
#include "config/Config.h"
#include "import/CsvSessions.h"
#include "import/ImportPlan.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;

namespace {

// The master password for masterPassword mixes ASCII with non-ASCII characters, so it reaches the
// program as UTF-8 bytes on standard input. The "wrong" row feeds only its leading ASCII words.
const QByteArray kMasterPassword = "correct horse 배터리";

// The outcome of one program run. exitCode stays -1 when the process does not start or does not
// finish in time, and korvane() sets it to -2 when the process ends other than by a normal exit.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// SHA-256 of a file's bytes, used to compare a file before and after a run. A missing or
// unreadable file gives an empty array, so two missing files compare equal.
QByteArray checksum(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// "Folder > Sub: name (type user@host:port) key|password|note" of every session, sorted.
QStringList contents(const QString& file, QString* error, std::shared_ptr<const catalog::FileKey> key = {})
{
    // Reads the file through the same catalogue code the program uses. key is needed only for a
    // file with a master password.
    catalog::Catalog catalog(Config::builtInCipher());
    // A load or listing failure comes back as a single "cannot read: ..." line, so a QCOMPARE
    // against the expected sessions fails and shows the reason.
    if (!catalog.load(file, error, std::move(key)))
        return {QStringLiteral("cannot read: ") + *error};
    QList<import::ImportedSession> sessions;
    if (!import::catalogSessions(catalog, &sessions, error))
        return {QStringLiteral("cannot read: ") + *error};
    QStringList lines;
    for (const import::ImportedSession& s : sessions) {
        const catalog::SessionRecord& r = s.record;
        lines << QStringLiteral("%1: %2 (%3 %4@%5:%6) %7|%8|%9")
                     .arg(s.folderPath.join(QStringLiteral(" > ")), r.name, catalog::protocolName(r.protocol), r.user,
                          r.address, r.port ? QString::number(r.port) : QString(), r.keyFile, r.password, s.note);
    }
    // Sorting makes the comparison independent of the catalogue's order, so the expected lists in
    // the data tables must be given sorted too.
    lines.sort();
    return lines;
}

} // namespace

// Each test starts the built program at KORVANE_BINARY as a child process. init() gives every test
// function, and every data row, a fresh directory and session file.
class TestCommandLine : public QObject {
    Q_OBJECT

private:
    // Replaced in init() before each row, which deletes the previous QTemporaryDir and with it the
    // files of the earlier run.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Writes the bytes exactly as given, CRLF included. It returns the path even when opening
    // failed, so a failure shows up later as an unreadable source.
    QString writeText(const QString& name, const QByteArray& text)
    {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
        return file.fileName();
    }

    // A session file holding Prod with web1 (ssh admin@web1.invalid:22).
    QString makeSessionFile(const QString& name)
    {
        // Builds the file through the catalogue API rather than the program. It returns an empty
        // string on any failure, which init() checks.
        const QString file = path(name);
        catalog::Catalog catalog(Config::builtInCipher());
        QString error;
        if (!catalog.create(file, &error))
            return {};
        import::ImportResult found;
        import::ImportedSession web;
        web.record.name = QStringLiteral("web1");
        web.record.address = QStringLiteral("web1.invalid");
        web.record.port = 22;
        web.record.user = QStringLiteral("admin");
        web.record.password = QStringLiteral("old secret");
        found.sessions << web;
        // The plan places web1 in a new folder named Prod. addAll then writes the folders,
        // sessions and notes the plan lists.
        const import::ImportPlan plan = import::planImport(catalog, found, {0}, QString(), QStringLiteral("Prod"));
        if (!catalog.addAll(plan.folders, plan.sessions, plan.notes, &error))
            return {};
        return file;
    }

    // The child gets HOME and XDG_CONFIG_HOME inside the temporary directory, so it never reads
    // the user's own settings. input goes to its standard input, which is then closed so that a
    // read sees end of file.
    Run korvane(const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With these removed the program has no window system to reach, as when a script runs it
        // without a graphical session.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), m_dir->path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        // No controlling terminal: a password can come from standard input only.
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(QStringLiteral(KORVANE_BINARY), arguments);
        Run run;
        // A start slower than 10 s, or a run longer than 60 s, returns exitCode -1, which fails
        // every exit-code comparison.
        if (!process.waitForStarted(10000))
            return run;
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            return run;
        // A crash becomes -2, so it cannot pass for one of the real exit codes 0, 1 or 2.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The configuration's settings (its session file) live here, for this process and the program.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        m_file = makeSessionFile(QStringLiteral("sessions.dat"));
        QVERIFY(!m_file.isEmpty());
    }

    // --help must exit 0 and name both commands and the standard-input password switch.
    void helpNamesTheCommands()
    {
        const Run run = korvane({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QStringLiteral("import FORMAT PATH")));
        QVERIFY(run.out.contains(QStringLiteral("export csv PATH")));
        QVERIFY(run.out.contains(QStringLiteral("--password-stdin")));
    }

    // What lands where, and what the program says about each session.
    void imports_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("printed"); // lines the output holds
        QTest::addColumn<QStringList>("added");   // sessions the file holds besides web1

        // web1 as makeSessionFile stored it. Every row expects it unchanged beside the new
        // sessions.
        const QString web1 = QStringLiteral("Prod: web1 (ssh admin@web1.invalid:22) |old secret|");
        // Shows how host patterns apply. The pattern host *.invalid is reported as skipped, yet
        // its User x reaches jump.invalid while web1 keeps its own User admin. jump's ProxyJump
        // lands in the note, and the folder is named after the format, OpenSSH.
        QTest::newRow("ssh-config into a new folder named after it")
            << "ssh-config"
            << QByteArray("Host web1\n HostName web1.invalid\n User admin\nHost jump.invalid\n ProxyJump gw.invalid\n"
                          " Port 2200\nHost *.invalid\n User x\n")
            << QStringList{}
            << QStringList{"imported: web1 (ssh admin@web1.invalid:22) into OpenSSH",
                           "imported: jump.invalid (ssh x@jump.invalid:2200) into OpenSSH",
                           "skipped: Host *.invalid: ", "Imported 2 session(s) into \"OpenSSH\""}
            << QStringList{"OpenSSH: jump.invalid (ssh x@jump.invalid:2200) ||ProxyJump gw.invalid",
                           "OpenSSH: web1 (ssh admin@web1.invalid:) ||", web1};
        QTest::newRow("csv into an existing folder, nested folders made inside it")
            << "csv"
            << QByteArray("Name,Folder,Protocol,Hostname,Port,Username,Password,AuthType,KeyFile,Description\r\n"
                          "db,Data/Main,ssh,db.invalid,2222,dba,pw,,,\"two\r\nlines\"\r\n"
                          "dc,,rdp,dc.invalid,,CORP\\adm,,,,\r\n"
                          "tel,,telnet,t.invalid,,,,,,\r\n")
            << QStringList{"--folder", "Prod"}
            << QStringList{"imported: db (ssh dba@db.invalid:2222) into Prod/Data/Main",
                           "imported: dc (rdp CORP\\adm@dc.invalid:3389) into Prod",
                           "skipped: line 5: tel: protocol \"telnet\" is neither ssh nor rdp", // line 2 holds two
                           "Imported 2 session(s) into \"Prod\""}
            << QStringList{"Prod > Data > Main: db (ssh dba@db.invalid:2222) |pw|two\nlines",
                           "Prod: dc (rdp CORP\\adm@dc.invalid:) ||", web1};
        // Both rows match web1's user and host. "same" differs from web1 only in the host's case
        // and the missing port, while "other port" uses 2200.
        const QByteArray twice = "Name,Protocol,Hostname,Port,Username\nsame,ssh,WEB1.invalid,,admin\n"
                                 "other port,ssh,web1.invalid,2200,admin\n";
        QTest::newRow("a duplicate is imported by default")
            << "csv" << twice << QStringList{"--folder", "New"}
            << QStringList{"imported: same (ssh admin@WEB1.invalid:22) into New", "Imported 2 session(s)"}
            << QStringList{"New: other port (ssh admin@web1.invalid:2200) ||",
                           "New: same (ssh admin@WEB1.invalid:) ||", web1};
        // Only "same" is refused, so the duplicate test ignores the host's case and treats an
        // empty port as 22. Port 2200 keeps "other port" distinct.
        QTest::newRow("--skip-duplicates lists it as skipped")
            << "csv" << twice << QStringList{"--folder", "New", "--skip-duplicates"}
            << QStringList{"skipped: same: already in the catalogue", "Imported 1 session(s) into \"New\"",
                           "1 skipped"}
            << QStringList{"New: other port (ssh admin@web1.invalid:2200) ||", web1};
    }

    // Each row runs twice: first with --dry-run, which must print the same lines in conditional
    // form and keep the file intact, then for real.
    void imports()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, source);
        QFETCH(QStringList, options);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, added);
        const QString sourceFile = writeText(QStringLiteral("source"), source);
        const QStringList arguments = QStringList{"import", format, sourceFile, "--session-file", m_file} + options;

        // A dry run says what it would do and writes nothing.
        const QByteArray before = checksum(m_file);
        const Run dry = korvane(arguments + QStringList{"--dry-run"});
        QVERIFY2(dry.exitCode == 0, qPrintable(dry.err));
        QVERIFY(dry.out.contains(QStringLiteral("nothing was written")));
        // Copied by value, so the rewording leaves printed unchanged for the real run below.
        for (QString line : std::as_const(printed)) {
            line.replace(QLatin1String("imported: "), QLatin1String("would import: "))
                .replace(QLatin1String("Imported "), QLatin1String("Would import "));
            QVERIFY2(dry.out.contains(line), qPrintable(QStringLiteral("%1 not in:\n%2").arg(line, dry.out)));
        }
        // An equal checksum shows the dry run did not even rewrite the file with the same content.
        QCOMPARE(checksum(m_file), before);

        const Run run = korvane(arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        for (const QString& line : std::as_const(printed))
            QVERIFY2(run.out.contains(line), qPrintable(QStringLiteral("%1 not in:\n%2").arg(line, run.out)));
        QString error;
        // contents() also lists web1 from makeSessionFile, which is why every added list includes
        // it.
        QCOMPARE(contents(m_file, &error), added);
    }

    // Without --session-file: the file the configuration last used, with
    // each spelling of the configuration switch.
    void usesTheConfigurationsSessionFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The configuration switch can come before import, with / or -, or after it, with --. All
        // three must pick the same file.
        QTest::newRow("/service before") << QStringList{"/service", "Lab", "import"};
        QTest::newRow("-service before") << QStringList{"-service", "Lab", "import"};
        QTest::newRow("--service after") << QStringList{"import", "--service", "Lab"};
    }

    void usesTheConfigurationsSessionFile()
    {
        QFETCH(QStringList, arguments);
        // Records m_file as the Lab configuration's session file in the shared config directory,
        // where the child finds it.
        Config(QStringLiteral("Lab")).set(Config::SessionFile, m_file);
        const QString source = writeText(QStringLiteral("list.csv"), "Name,Protocol,Hostname\nlab1,ssh,lab1.invalid\n");
        const Run run = korvane(arguments + QStringList{"csv", source});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QString error;
        // Without --folder, sessions land in a folder named CSV. With no Username column the user
        // is empty.
        QVERIFY(contents(m_file, &error).contains(QStringLiteral("CSV: lab1 (ssh @lab1.invalid:) ||")));
        // Another configuration names no file: nothing to import into.
        const Run other = korvane(QStringList{"-service", "Elsewhere", "import", "csv", source});
        // Exit code 1 with a hint to pass --session-file.
        QCOMPARE(other.exitCode, 1);
        QVERIFY2(other.err.contains(QStringLiteral("--session-file")), qPrintable(other.err));
    }

    // Every failure exits non-zero, says why on standard error and leaves
    // the session file as it was.
    void refusesAndWritesNothing_data()
    {
        // Placeholders here are swapped for real paths at run time, because the temporary
        // directory is only known then.
        QTest::addColumn<QStringList>("arguments"); // SOURCE and FILE stand for the files
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        const QByteArray good = "Name,Protocol,Hostname\na,ssh,a.invalid\n";
        // "b,ssh" has 2 fields, and the whole import is refused even though rows a and c are well
        // formed. The checksum check shows that nothing partial lands.
        QTest::newRow("a row short in the middle of the file")
            << QStringList{"import", "csv", "SOURCE", "--session-file", "FILE"}
            << QByteArray("Name,Protocol,Hostname\na,ssh,a.invalid\nb,ssh\nc,ssh,c.invalid\n") << 1
            << "line 3: 2 fields where the first line has 3";
        QTest::newRow("an unreadable source") << QStringList{"import", "ssh-config", "MISSING", "--session-file", "FILE"}
                                              << good << 1 << "MISSING";
        QTest::newRow("a file that is no registry export")
            << QStringList{"import", "putty", "SOURCE", "--session-file", "FILE"} << good << 1
            << "not a Windows registry export";
        // In these rows exit code 2 marks a bad command line (unknown format, option or export
        // format), while 1 marks a file or its content.
        QTest::newRow("an unknown format") << QStringList{"import", "xml", "SOURCE", "--session-file", "FILE"} << good
                                           << 2 << "unknown format xml";
        QTest::newRow("an unknown option")
            << QStringList{"import", "csv", "SOURCE", "--session-file", "FILE", "--password", "x"} << good << 2
            << "unknown option --password";
        QTest::newRow("no session file") << QStringList{"import", "csv", "SOURCE", "--session-file", "MISSING"} << good
                                         << 1 << "does not exist";
        // The source CSV given as the session file must be refused by its path. Its own checksum
        // shows it was not overwritten.
        QTest::newRow("not a session file") << QStringList{"import", "csv", "SOURCE", "--session-file", "SOURCE"}
                                            << good << 1 << "SOURCE";
        QTest::newRow("export of another format") << QStringList{"export", "xml", "OUT", "--session-file", "FILE"}
                                                  << good << 2 << "export takes the format csv";
    }

    void refusesAndWritesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, source);
        QFETCH(QString, message);
        const QString sourceFile = writeText(QStringLiteral("source.csv"), source);
        const QByteArray sourceBefore = checksum(sourceFile);
        const QByteArray before = checksum(m_file);
        const QHash<QString, QString> names{{"SOURCE", sourceFile},
                                            {"FILE", m_file},
                                            {"MISSING", path(QStringLiteral("missing"))},
                                            {"OUT", path(QStringLiteral("out.csv"))}};
        // Words that are not placeholders map to themselves.
        for (QString& argument : arguments)
            argument = names.value(argument, argument);
        // The expected message may name a file, so the same placeholders are expanded in it.
        message.replace(QLatin1String("SOURCE"), sourceFile).replace(QLatin1String("MISSING"), path("missing"));
        const Run run = korvane(arguments);
        QTEST(run.exitCode, "exitCode");
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(checksum(m_file), before);
        QCOMPARE(checksum(sourceFile), sourceBefore);
        // No row may leave an export file behind, including the export row that is refused.
        QVERIFY(!QFile::exists(path(QStringLiteral("out.csv"))));
    }

    // A session file with a master password: the right one on standard input
    // opens it; a wrong one, or none where there is no terminal to ask on,
    // leaves it untouched.
    void masterPassword_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        QTest::newRow("right") << QStringList{"--password-stdin"} << kMasterPassword + "\n" << 0 << QString();
        // The whole CRLF must be stripped, not only the LF, or the password would not match.
        QTest::newRow("right, CRLF and nothing after")
            << QStringList{"--password-stdin"} << kMasterPassword + "\r\n" << 0 << QString();
        QTest::newRow("wrong") << QStringList{"--password-stdin"} << QByteArray("correct horse\n") << 1
                               << "the master password does not open";
        QTest::newRow("none on standard input") << QStringList{"--password-stdin"} << QByteArray() << 1
                                                << "no password on standard input";
        // Without --password-stdin the program would have to prompt. Having no terminal, it
        // refuses, even though the right password is waiting on standard input.
        QTest::newRow("no terminal to ask on") << QStringList{} << kMasterPassword + "\n" << 1
                                               << "give it with --password-stdin";
    }

    void masterPassword()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        {
            // Scoped, so this catalogue is gone before the checksum is taken and before the
            // program opens the file.
            catalog::Catalog catalog(Config::builtInCipher());
            QString error;
            QVERIFY(catalog.load(m_file, &error));
            // SQLCipher's default strength, so that the program's first try at
            // Korvane's own strength is the only slow one.
            QVERIFY2(catalog.changeKey(catalog::newFileKey(kMasterPassword, catalog::kLegacyKdfIterations), &error),
                     qPrintable(error));
        }
        const QByteArray before = checksum(m_file);
        const QString source = writeText(QStringLiteral("list.csv"), "Name,Protocol,Hostname\nlab1,ssh,lab1.invalid\n");
        const Run run = korvane(QStringList{"import", "csv", source, "--session-file", m_file} + options, input);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Neither stream may echo the password, whatever the outcome.
        QVERIFY(!run.out.contains(QString::fromUtf8(kMasterPassword)));
        QVERIFY(!run.err.contains(QString::fromUtf8(kMasterPassword)));
        if (exitCode != 0) {
            QCOMPARE(checksum(m_file), before);
            return;
        }
        QString error;
        // Unlocks the file anew with the same password, to read what the import wrote.
        const auto key = catalog::SessionStore::unlock(m_file, kMasterPassword);
        QVERIFY(key);
        QVERIFY(contents(m_file, &error, key).contains(QStringLiteral("CSV: lab1 (ssh @lab1.invalid:) ||")));
    }

    // The export is owner-only, holds passwords only when asked, and imported
    // into another session file gives the same sessions.
    void exportsAndImportsBack_data()
    {
        QTest::addColumn<bool>("withPasswords");
        QTest::newRow("with passwords") << true;
        QTest::newRow("without passwords") << false;
    }

    void exportsAndImportsBack()
    {
        QFETCH(bool, withPasswords);
        // Folders in folders, a key file, a note, text that needs quoting.
        const QString source = writeText(
            QStringLiteral("source.csv"),
            "Name,Folder,Protocol,Hostname,Port,Username,Password,AuthType,KeyFile,Description\n"
            "\"db, main\",Data/Main,ssh,db.invalid,2222,dba,\"p\"\"w,1\",,,\"two\nlines\"\n"
            "k,Data,ssh,k.invalid,,u,,key,/keys/k.ppk,\n"
            "dc,Win,rdp,dc.invalid,3390,CORP\\adm,pw2,,,\n");
        Run run = korvane({"import", "csv", source, "--session-file", m_file});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        const QString out = path(QStringLiteral("out.csv"));
        QStringList arguments{"export", "csv", out, "--session-file", m_file};
        if (withPasswords)
            arguments << QStringLiteral("--with-passwords");
        // A umask of 0 would leave a newly created file readable by everyone, so the 0600 check
        // below shows the program sets the mode itself.
        const mode_t umaskBefore = ::umask(0); // the program inherits it: it must not matter
        run = korvane(arguments);
        ::umask(umaskBefore);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Four sessions: the three imported plus web1.
        QVERIFY(run.out.contains(QStringLiteral("Exported 4 session(s)")));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(out).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QFile exported(out);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QByteArray text = exported.readAll();
        // "old secret" is web1's password. p"w,1 must appear with its inner quote doubled inside
        // quotes, as CSV escaping gives.
        QCOMPARE(text.contains("old secret"), withPasswords);
        QCOMPARE(text.contains("\"p\"\"w,1\""), withPasswords);

        // The copy starts with its own web1 in Prod, so the import into Back sits beside it.
        const QString copy = makeSessionFile(QStringLiteral("copy.dat"));
        run = korvane({"import", "csv", out, "--session-file", copy, "--folder", "Back"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QString error;
        QStringList expected;
        for (QString line : contents(m_file, &error)) {
            if (!withPasswords) {
                const qsizetype bar = line.indexOf(QLatin1Char('|'));
                // Cuts the password field, which lies between the first and second '|', so "|old
                // secret|" becomes "||" and matches an import that carried no passwords.
                line = line.left(bar + 1) + line.mid(line.indexOf(QLatin1Char('|'), bar + 1));
            }
            // Every exported session, web1 included, returns under Back with its folder path below
            // it, such as "Back > Prod: web1 ...".
            expected << QStringLiteral("Back > ") + line;
        }
        // The copy's own web1 remains as makeSessionFile made it.
        expected << QStringLiteral("Prod: web1 (ssh admin@web1.invalid:22) |old secret|");
        expected.sort();
        QCOMPARE(contents(copy, &error), expected);
    }
};

// The test process itself needs no display, just like the program it runs.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandLine.moc"
