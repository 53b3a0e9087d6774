#include "config/Config.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace korvane;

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

        QTest::newRow("none") << QStringList{} << "Default";
        QTest::newRow("slash switch") << QStringList{"/service", "Lab"} << "Lab";
        QTest::newRow("minus switch, upper case") << QStringList{"-SERVICE", "Lab"} << "Lab";
        QTest::newRow("double minus switch") << QStringList{"import", "--service", "Lab"} << "Lab";
        QTest::newRow("triple minus not recognised") << QStringList{"---service", "Lab"} << "Default";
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
        arguments.prepend(QStringLiteral("korvane"));
        QCOMPARE(parseConfigName(arguments), name);
    }

    void settingsFileStaysInItsFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Lab" << "Quorlan/Korvane/Lab.conf";
        QTest::newRow("empty is the key itself") << "" << "Quorlan/Korvane.conf";
        QTest::newRow("parent folder") << "../../evil" << "Quorlan/Korvane/%2E.%2F..%2Fevil.conf";
        QTest::newRow("dot dot") << ".." << "Quorlan/Korvane/%2E..conf";
        QTest::newRow("korean") << "연구소" << "Quorlan/Korvane/%EC%97%B0%EA%B5%AC%EC%86%8C.conf";
    }

    void settingsFileStaysInItsFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QCOMPARE(settingsFilePath(name), base + QLatin1Char('/') + file);
    }

    void valuesRoundTrip()
    {
        const Config lab(QStringLiteral("Lab"));
        const Config other(QStringLiteral("Other"));
        const QString folderKey = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

        QCOMPARE(lab.setting(QString(), QStringLiteral("db")), QString());
        lab.setSetting(QString(), QStringLiteral("db"), QStringLiteral("/home/u/서버.dat"));
        lab.setSetting(QString(), QStringLiteral("Position"), QStringLiteral("10,20,800,600"));
        lab.setSetting(folderKey, QStringLiteral("expand"), QStringLiteral("0"));

        QCOMPARE(lab.setting(QString(), QStringLiteral("db")), QStringLiteral("/home/u/서버.dat"));
        QCOMPARE(lab.setting(QString(), QStringLiteral("Position")), QStringLiteral("10,20,800,600"));
        QCOMPARE(lab.setting(folderKey, QStringLiteral("expand")), QStringLiteral("0"));
        QCOMPARE(lab.setting(QString(), QStringLiteral("expand")), QString()); // sections are separate
        QCOMPARE(other.setting(QString(), QStringLiteral("db")), QString());   // so are configurations
        QVERIFY(QFile::exists(lab.filePath()));
        QCOMPARE(QFile::permissions(lab.filePath()) & 0x0777, QFile::ReadUser | QFile::WriteUser); // owner only
    }

    void cipherSetting()
    {
        const Config config(QStringLiteral("Cipher"));
        QCOMPARE(config.cipherSetting(), QStringLiteral("zng-chq-387:cssis9596&%Qbyf!"));
        config.setSetting(QString(), QStringLiteral("db.cipher"), QStringLiteral("my own passphrase"));
        QCOMPARE(config.cipherSetting(), QStringLiteral("my own passphrase"));
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
