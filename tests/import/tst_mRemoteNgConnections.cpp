// mRemoteNG's connection files: containers, inherited attributes and the
// password encryption of each file version. The files in
// tests/import/data/mremoteng were encrypted by make_encrypted.py there
// (python3-cryptography), not by Korvane: each holds the same tree.

#include "import/MRemoteNgConnections.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane::import;

namespace {

// The macro must be a string literal, because it is joined to "/mremoteng/" at compile time.
// Fixture names are then appended to the result.
const QString kData = QStringLiteral(KORVANE_IMPORT_DATA "/mremoteng/");

// "folder/path|name|type|host|port|user|password"
QStringList rows(const ImportResult& result)
{
    // Folder parts are joined by "/", so a session at the top level starts with "|". Port 0 is
    // shown as empty.
    QStringList out;
    for (const ImportedSession& s : result.sessions)
        out << QStringList{s.folderPath.join(QLatin1Char('/')),
                           s.record.name,
                           QString(korvane::catalog::protocolName(s.record.protocol)),
                           s.record.address,
                           s.record.port ? QString::number(s.record.port) : QString(),
                           s.record.user,
                           s.record.password}
                   .join(QLatin1Char('|'));
    return out;
}

// The tree of every fixture: web1 takes user, password and port from its
// containers; db1 keeps its own; desk inherits user and password but not its domain.
const QStringList kTree{
    QStringLiteral("Datacentre/Racks|web1|ssh|web1.invalid|2200|rackadmin|dc-pässword"),
    QStringLiteral("Datacentre/Racks|db1|ssh|127.0.0.1|2022|dbuser|db password"),
    QStringLiteral("Datacentre|desk|rdp|desk.invalid|3389|LAB\\dcadmin|dc-pässword"),
    QStringLiteral("|top|ssh|::1|22|root|"),
};

// Every call writes confCons.xml in the given directory, replacing earlier contents. It returns an
// empty path if the file cannot be opened.
QString writeFile(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("confCons.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(text);
    return path;
}

} // namespace

class TestMRemoteNgConnections : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileVersions_data()
    {
        // Each fixture stores the same tree in a different encrypted form, and all must read to
        // identical rows.
        QTest::addColumn<QString>("file");
        QTest::newRow("AES-GCM, the default password") << "gcm-default.xml";
        QTest::newRow("AES-GCM, the whole file encrypted") << "gcm-full-file.xml";
        QTest::newRow("AES-CBC of 2.5 and before") << "cbc-old.xml";
    }
    // Opening needs no password. The rows must match kTree in order, and exactly one entry,
    // "switch", must be skipped with a reason that mentions Telnet. No notices may be raised.
    void fileVersions()
    {
        QFETCH(QString, file);
        const ImportResult result = readMRemoteNgConnections(kData + file);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QVERIFY(!result.passwordRequired);
        QCOMPARE(rows(result), kTree);
        QCOMPARE(result.skipped.size(), 1);
        QCOMPARE(result.skipped.constFirst().what, QStringLiteral("switch"));
        QVERIFY(result.skipped.constFirst().reason.contains(QStringLiteral("Telnet")));
        QVERIFY(result.notices.isEmpty());
    }

    // A file protected with a password of its own: nothing until the right one is given.
    void customPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opens");
        // An empty password does not fall back to a key that opens this file.
        QTest::newRow("none given: the default does not fit") << "" << false;
        // Differs from the right one only in the case of its first letter, so the match is exact
        // and case-sensitive.
        QTest::newRow("a wrong one") << "correct horse" << false;
        QTest::newRow("mRemoteNG's default") << "mR3m" << false;
        QTest::newRow("the right one") << "Correct horse" << true;
    }
    // Failing to open is not an error: error stays empty and passwordRequired is set. No rows and
    // no skipped entries are returned. Once the file opens, the switch entry is skipped as in
    // fileVersions, so skipped is no longer empty.
    void customPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, opens);
        const ImportResult result = readMRemoteNgConnections(kData + QStringLiteral("gcm-custom.xml"), password);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.passwordRequired, !opens);
        QCOMPARE(rows(result), opens ? kTree : QStringList());
        QCOMPARE(result.skipped.isEmpty(), !opens);
    }

    // What cannot be read is refused with the file and the line or the
    // element; nothing comes in.
    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("where");
        QTest::newRow("unclosed element")
            << QByteArray("<?xml version=\"1.0\"?>\n<Connections ConfVersion=\"2.6\">\n"
                          "  <Node Name=\"a\" Type=\"Connection\" Protocol=\"SSH2\" Hostname=\"a.invalid\">\n"
                          "  <Node Name=\"b\" Type=\"Connection\" Protocol=\"SSH2\" Hostname=\"b.invalid\" />\n"
                          "</Connections>\n")
            << ", line 5";
        QTest::newRow("broken attribute")
            << QByteArray(
                   "<Connections ConfVersion=\"2.6\">\n\n\n <Node Name=\"a Type=\"Connection\" />\n</Connections>\n")
            << ", line 4";
        // A document whose root is not Connections is refused, and the message names that root
        // element.
        QTest::newRow("not mRemoteNG") << QByteArray("<?xml version=\"1.0\"?>\n<html/>\n") << "<html>";
        // Unsupported cipher modes and encryption engines are refused, and the message names them.
        QTest::newRow("CCM") << QByteArray("<Connections ConfVersion=\"2.6\" EncryptionEngine=\"AES\" "
                                           "BlockCipherMode=\"CCM\" />")
                             << "CCM";
        QTest::newRow("EAX") << QByteArray("<Connections ConfVersion=\"2.7\" BlockCipherMode=\"EAX\" />") << "EAX";
        QTest::newRow("Serpent") << QByteArray("<Connections ConfVersion=\"2.6\" EncryptionEngine=\"Serpent\" />")
                                 << "Serpent";
        QTest::newRow("empty") << QByteArray() << ", line 1";
    }
    // The message must contain both the path and the location text, and neither sessions nor
    // skipped entries may come back.
    void unreadableFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString path = writeFile(dir, text);
        const ImportResult result = readMRemoteNgConnections(path);
        QVERIFY2(result.error.contains(path) && result.error.contains(where), qPrintable(result.error));
        QVERIFY(result.sessions.isEmpty());
        QVERIFY(result.skipped.isEmpty());
    }

    // A password that does not decrypt under the file's key leaves the
    // session without it and says so.
    void undecryptablePassword()
    {
        // The Password attribute does not decrypt under the file's key. The import still succeeds:
        // the session comes back with an empty password, and exactly one notice is raised.
        QTemporaryDir dir;
        const QString path =
            writeFile(dir, "<Connections ConfVersion=\"2.6\">\n"
                           "<Node Name=\"a\" Type=\"Connection\" Protocol=\"SSH2\" Hostname=\"a.invalid\" "
                           "Password=\"bm97HLVeT3Q3dMYtWBCzbXFazOvhDQf3y5PxfJS1cD==\" />\n"
                           "</Connections>\n");
        const ImportResult result = readMRemoteNgConnections(path);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(rows(result), QStringList{QStringLiteral("|a|ssh|a.invalid|||")});
        QCOMPARE(result.notices.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMRemoteNgConnections)
#include "tst_mRemoteNgConnections.moc"
