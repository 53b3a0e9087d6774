/*
 * Checks the configuration store against files on disk: how the configuration name is taken from
 * the command line, where each name's settings file lands, how every key reads from a stored value
 * with its defaults, that an existing file reads and rewrites byte for byte, and which writes emit
 * changed(). Each test builds a Config by name and works on its file through filePath(), so tests
 * remove that file first when they need to start from nothing. All files go under the XDG folders
 * the harness sets, which initTestCase insists on before anything runs.
 */
#include "config/Config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace korvane;

// QTest runs each private slot as one test, and a slot with a _data twin once per row added there,
// fetching the row's columns by name.
class TestConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The harness gives every test its own XDG folders; never touch the user's.
        QVERIFY(!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"));
    }

    void configName_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("name");

        // parseConfigName looks for a switch written with a slash, one minus or two minuses, in
        // any case and anywhere in the arguments, and takes the argument after it as the name;
        // without such a switch the name is Default.
        QTest::newRow("none") << QStringList{} << "Default";
        QTest::newRow("slash switch") << QStringList{"/service", "Lab"} << "Lab";
        QTest::newRow("minus switch, upper case") << QStringList{"-SERVICE", "Lab"} << "Lab";
        QTest::newRow("double minus switch") << QStringList{"import", "--service", "Lab"} << "Lab";
        // Three minuses, a value joined with a colon, or the word without any switch sign are not
        // switches, so these rows fall back to Default.
        QTest::newRow("triple minus not recognised") << QStringList{"---service", "Lab"} << "Default";
        // A recognised switch with no usable value after it, whether nothing at all or another
        // option starting with a minus, gives an empty name rather than Default.
        QTest::newRow("switch alone") << QStringList{"-SERVICE"} << "";
        QTest::newRow("switch then option") << QStringList{"-SERVICE", "-x"} << "";
        QTest::newRow("joined value not recognised") << QStringList{"/SERVICE:Lab"} << "Default";
        QTest::newRow("after other arguments") << QStringList{"file.dat", "/Service", "Lab 2"} << "Lab 2";
        QTest::newRow("bare word") << QStringList{"service", "Lab"} << "Default";
    }

    void configName()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, name);
        // The first argument stands for the program itself, as in a real argument list, so the
        // rows list only what follows it.
        arguments.prepend(QStringLiteral("korvane"));
        QCOMPARE(parseConfigName(arguments), name);
    }

    void settingsFileStaysInItsFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        // The expected paths show the name percent-encoded so its dots and slashes cannot climb
        // out of the program's folder: "../../evil" becomes a single file name inside it, while an
        // empty name gives the program's own file beside that folder.
        QTest::newRow("plain") << "Lab" << "Quorlan/Korvane/Lab.conf";
        QTest::newRow("empty is the key itself") << "" << "Quorlan/Korvane.conf";
        QTest::newRow("parent folder") << "../../evil" << "Quorlan/Korvane/%2E.%2F..%2Fevil.conf";
        QTest::newRow("dot dot") << ".." << "Quorlan/Korvane/%2E..conf";
        // Names outside ASCII are written as their percent-encoded UTF-8 bytes.
        QTest::newRow("korean") << "연구소" << "Quorlan/Korvane/%EC%97%B0%EA%B5%AC%EC%86%8C.conf";
    }

    void settingsFileStaysInItsFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        // The whole path is compared, rooted at the generic config folder that the harness points
        // at a folder of the test.
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QCOMPARE(settingsFilePath(name), base + QLatin1Char('/') + file);
    }

    // Every value as it is read from a file of its own, the stored name spelled
    // out: a key that is renamed or read with another rule fails here.
    void readsStoredValues_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("item"); // the folder or server of a keyed entry
        QTest::addColumn<QString>("storedPath");
        QTest::addColumn<QVariant>("stored"); // invalid: absent
        QTest::addColumn<QVariant>("value");

        // An invalid QVariant in the stored column leaves the key out of the file; in the value
        // column it means get() must return an invalid QVariant.
        const QVariant absent;
        // Each row gives the key, the folder or server of a keyed entry, the path written in the
        // file, the text stored there and the value get() must return.
        auto row = [](const char* name, Config::Key key, const QString& item, const char* path, const QVariant& stored,
                      const QVariant& value) {
            QTest::newRow(name) << int(key) << item << QString::fromUtf8(path) << stored << value;
        };
        row("db", Config::SessionFile, {}, "db", QStringLiteral("/home/u/서버.dat"),
            QStringLiteral("/home/u/서버.dat"));
        row("db absent", Config::SessionFile, {}, "db", absent, QString());
        row("db.cipher", Config::SessionCipher, {}, "db.cipher", QStringLiteral("own"), QStringLiteral("own"));
        // An absent cipher and an empty one both read as the same built-in text.
        row("db.cipher absent: built in", Config::SessionCipher, {}, "db.cipher", absent,
            QStringLiteral("zng-chq-387:cssis9596&%Qbyf!"));
        row("db.cipher empty: built in", Config::SessionCipher, {}, "db.cipher", QString(),
            QStringLiteral("zng-chq-387:cssis9596&%Qbyf!"));
        row("tree.font.name", Config::TreeFontFamily, {}, "tree.font.name", QStringLiteral("나눔고딕"),
            QStringLiteral("나눔고딕"));
        row("tree.font.name absent", Config::TreeFontFamily, {}, "tree.font.name", absent, QString());
        row("tree.font.size", Config::TreeFontSize, {}, "tree.font.size", QStringLiteral("12"), 12);
        // The font size falls back to 9 when it is absent, not a number, or 0.
        row("tree.font.size absent", Config::TreeFontSize, {}, "tree.font.size", absent, 9);
        row("tree.font.size no number", Config::TreeFontSize, {}, "tree.font.size", QStringLiteral("big"), 9);
        row("tree.font.size zero", Config::TreeFontSize, {}, "tree.font.size", QStringLiteral("0"), 9);
        row("lock.idle.minutes", Config::IdleLockMinutes, {}, "lock.idle.minutes", QStringLiteral("15"), 15);
        // The idle lock minutes read 0 both when absent and when the stored number is negative, as
        // -3 shows.
        row("lock.idle.minutes absent", Config::IdleLockMinutes, {}, "lock.idle.minutes", absent, 0);
        row("lock.idle.minutes negative", Config::IdleLockMinutes, {}, "lock.idle.minutes", QStringLiteral("-3"), 0);
        row("monitor.checks", Config::ReachabilityChecks, {}, "monitor.checks", QStringLiteral("tcp"),
            QStringLiteral("tcp"));
        row("monitor.checks absent", Config::ReachabilityChecks, {}, "monitor.checks", absent, QStringLiteral("both"));
        // Confirm close reads true unless the stored text is exactly "0", while fill area reads
        // true only for "1"; "no" and "yes" each give their key's default.
        row("confirm.close.sessions 0", Config::ConfirmCloseSessions, {}, "confirm.close.sessions", QStringLiteral("0"),
            false);
        row("confirm.close.sessions absent", Config::ConfirmCloseSessions, {}, "confirm.close.sessions", absent, true);
        row("confirm.close.sessions other", Config::ConfirmCloseSessions, {}, "confirm.close.sessions",
            QStringLiteral("no"), true);
        row("sessions.fill.area 1", Config::SessionsFillArea, {}, "sessions.fill.area", QStringLiteral("1"), true);
        row("sessions.fill.area absent", Config::SessionsFillArea, {}, "sessions.fill.area", absent, false);
        row("sessions.fill.area other", Config::SessionsFillArea, {}, "sessions.fill.area", QStringLiteral("yes"),
            false);
        row("recent.sessions", Config::RecentSessions, {}, "recent.sessions", QStringLiteral("s-2\ns-1\n"),
            QStringList{QStringLiteral("s-2"), QStringLiteral("s-1")});
        row("recent.sessions absent", Config::RecentSessions, {}, "recent.sessions", absent, QStringList());
        row("Window.Maxmized 1", Config::WindowMaximized, {}, "Window.Maxmized", QStringLiteral("1"), true);
        row("Window.Maxmized absent", Config::WindowMaximized, {}, "Window.Maxmized", absent, false);
        row("Position", Config::WindowPosition, {}, "Position", QStringLiteral("10,20,800,600"),
            QStringLiteral("10,20,800,600"));
        // Panel widths have no default: absent or non-numeric text reads as an invalid QVariant,
        // not as 0.
        row("pnlDBMain.Width", Config::SessionPanelWidth, {}, "pnlDBMain.Width", QStringLiteral("230"), 230);
        row("pnlDBMain.Width absent: no default", Config::SessionPanelWidth, {}, "pnlDBMain.Width", absent, absent);
        row("pnlOpenMain.Width no number", Config::OpenPanelWidth, {}, "pnlOpenMain.Width", QStringLiteral("wide"),
            absent);
        // Folder expansion is stored in a group named after the folder key, with a slash turned
        // into an underscore ("a/b" is stored as "a_b"), and reads true when absent.
        row("expand 0", Config::FolderExpanded, QStringLiteral("f-1"), "f-1/expand", QStringLiteral("0"), false);
        row("expand absent", Config::FolderExpanded, QStringLiteral("f-1"), "f-1/expand", absent, true);
        row("expand of a folder key with a slash", Config::FolderExpanded, QStringLiteral("a/b"), "a_b/expand",
            QStringLiteral("0"), false);
        row("RDPCertificates", Config::RdpCertificate, QStringLiteral("127.0.0.1:3389"),
            "RDPCertificates/127.0.0.1:3389", QStringLiteral("ab:cd"), QStringLiteral("ab:cd"));
        // A certificate is found only under its own server; asking for another server reads an
        // empty string.
        row("RDPCertificates other server", Config::RdpCertificate, QStringLiteral("127.0.0.2:3389"),
            "RDPCertificates/127.0.0.1:3389", QStringLiteral("ab:cd"), QString());
    }

    void readsStoredValues()
    {
        QFETCH(int, key);
        QFETCH(QString, item);
        QFETCH(QString, storedPath);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, value);

        // Every row uses the file of the configuration named Read, so it is removed first to keep
        // one row's value out of the next.
        Config config(QStringLiteral("Read"));
        QFile::remove(config.filePath());
        if (stored.isValid()) {
            // The value is stored as text, as a file on disk would hold it, so get() has to
            // convert it; the QSettings destructor at the end of this block writes the file before
            // get() reads it.
            QSettings settings(config.filePath(), QSettings::IniFormat);
            settings.setValue(storedPath, stored.toString());
        }
        const QVariant read = config.get(Config::Key(key), item);
        // Validity is compared first, then the type before the value, so a number that comes back
        // as text, such as "12" for 12, fails.
        QCOMPARE(read.isValid(), value.isValid());
        if (value.isValid()) {
            QCOMPARE(read.metaType(), value.metaType());
            QCOMPARE(read, value);
        }
    }

    // A file as Korvane has always written it: every value reads as the
    // setting it stands for, and writing the same settings gives the same
    // bytes (names, groups, the "1"/"0" texts, the newline-separated list).
    void existingFileReadsAndWritesTheSame()
    {
        // Keys in [General] are in sorted order, the list is one line with escaped newlines, and
        // the colon in the server's key is written as %3A; set() must reproduce exactly these
        // bytes.
        const QByteArray file = QByteArrayLiteral("[General]\n"
                                                  "Position=\"10,20,800,600\"\n"
                                                  "Window.Maxmized=0\n"
                                                  "confirm.close.sessions=0\n"
                                                  "db=/home/u/\xec\x84\x9c\xeb\xb2\x84.dat\n"
                                                  "db.cipher=my own passphrase\n"
                                                  "lock.idle.minutes=15\n"
                                                  "monitor.checks=icmp\n"
                                                  "pnlDBMain.Width=230\n"
                                                  "pnlOpenMain.Width=180\n"
                                                  "recent.sessions=s-2\\ns-1\n"
                                                  "sessions.fill.area=1\n"
                                                  "tree.font.name=DejaVu Sans\n"
                                                  "tree.font.size=11\n"
                                                  "\n"
                                                  "[0f8fad5b-d9cb-469f-a165-70867728950e]\n"
                                                  "expand=0\n"
                                                  "\n"
                                                  "[RDPCertificates]\n"
                                                  "127.0.0.1%3A3389=ab:cd:ef\n");
        const QString folder = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        const QString server = QStringLiteral("127.0.0.1:3389");
        // One entry per setting in the file above, each with the value get() must return for it.
        const QList<std::tuple<Config::Key, QString, QVariant>> values{
            {Config::WindowPosition, {}, QStringLiteral("10,20,800,600")},
            {Config::WindowMaximized, {}, false},
            {Config::ConfirmCloseSessions, {}, false},
            {Config::SessionFile, {}, QStringLiteral("/home/u/서버.dat")},
            {Config::SessionCipher, {}, QStringLiteral("my own passphrase")},
            {Config::IdleLockMinutes, {}, 15},
            {Config::ReachabilityChecks, {}, QStringLiteral("icmp")},
            {Config::SessionPanelWidth, {}, 230},
            {Config::OpenPanelWidth, {}, 180},
            {Config::RecentSessions, {}, QStringList{QStringLiteral("s-2"), QStringLiteral("s-1")}},
            {Config::SessionsFillArea, {}, true},
            {Config::TreeFontFamily, {}, QStringLiteral("DejaVu Sans")},
            {Config::TreeFontSize, {}, 11},
            {Config::FolderExpanded, folder, false},
            {Config::RdpCertificate, server, QStringLiteral("ab:cd:ef")},
        };

        Config config(QStringLiteral("Existing"));
        // The settings folder may not exist yet, and QFile does not create it.
        QDir().mkpath(QFileInfo(config.filePath()).path());
        {
            QFile out(config.filePath());
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(file);
        }
        QSignalSpy changes(&config, &Config::changed);
        for (const auto& [key, item, value] : values) {
            QCOMPARE(config.get(key, item), value);
            // Setting the value it already holds must neither emit changed() nor write the file
            // differently.
            config.set(key, value, item); // the same value again
        }
        QCOMPARE(changes.count(), 0);
        QFile in(config.filePath());
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), file);

        // Written from nothing, the same settings make the same file.
        Config fresh(QStringLiteral("Fresh"));
        // Removed so that this file is made only from the sets below.
        QFile::remove(fresh.filePath());
        QSignalSpy freshChanges(&fresh, &Config::changed);
        for (const auto& [key, item, value] : values)
            fresh.set(key, value, item);
        // Every set here stores a new value, so there is exactly one signal per entry, fifteen in
        // all.
        QCOMPARE(freshChanges.count(), values.size());
        QFile written(fresh.filePath());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), file);
        // The mask keeps the user, group and other permission bits; only user read and write may
        // remain.
        QCOMPARE(QFile::permissions(fresh.filePath()) & 0x0777, QFile::ReadUser | QFile::WriteUser); // owner only
    }

    // changed() names what changed, once per new value; several values in one
    // write report each that changed.
    void changedNamesTheValue()
    {
        Config config(QStringLiteral("Changes"));
        QFile::remove(config.filePath());
        QSignalSpy changes(&config, &Config::changed);
        // The second identical set adds no signal, and the one signal carries both the key and the
        // folder it was set for.
        config.set(Config::FolderExpanded, false, QStringLiteral("f-1"));
        config.set(Config::FolderExpanded, false, QStringLiteral("f-1"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).value<Config::Key>(), Config::FolderExpanded);
        QCOMPARE(changes.at(0).at(1).toString(), QStringLiteral("f-1"));

        changes.clear();
        // A set of several values reports each that changed: the first call changes both (two
        // signals), the second only the size (one more), so three in all, the last for
        // TreeFontSize.
        config.set({{Config::TreeFontFamily, QStringLiteral("DejaVu Sans")}, {Config::TreeFontSize, 9}});
        config.set({{Config::TreeFontFamily, QStringLiteral("DejaVu Sans")}, {Config::TreeFontSize, 12}});
        QCOMPARE(changes.count(), 3);
        QCOMPARE(changes.at(2).at(0).value<Config::Key>(), Config::TreeFontSize);
        QCOMPARE(config.get(Config::TreeFontSize), QVariant(12));

        // Another configuration is another file.
        QCOMPARE(Config(QStringLiteral("Other changes")).get(Config::TreeFontSize), QVariant(9));
        // A folder that was never set reads the default true.
        QCOMPARE(config.get(Config::FolderExpanded, QStringLiteral("f-2")), QVariant(true));
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
