/*
 * Checks the PuTTY command that makePuttyArguments builds from a session record: the exact
 * argument list, the bytes for PuTTY's standard input, and an error with an empty argument list
 * for a refused host or port. Each row builds its record through JSON with the stored field names,
 * then compares against the expected launch. A password reaches PuTTY only through -pwfile
 * /dev/stdin followed by a newline. A relative key file name is resolved in the "key" folder
 * beside the session file path passed as the second argument.
 */
#include "ssh/PuttyArguments.h"
#include "catalog/SessionRecord.h"

#include <QTest>

using namespace korvane;

namespace {

// svnm is always "web" and no stype is set. Every other field comes from the row as text,
// including an empty port.
catalog::SessionRecord record(const QString& user, const QString& host, const QString& port, const QString& password,
                             const QString& keytype)
{
    return catalog::SessionRecord::fromJson(catalog::writeJsonRecord({{QStringLiteral("svnm"), QStringLiteral("web")},
                                                                      {QStringLiteral("svip"), host},
                                                                      {QStringLiteral("svport"), port},
                                                                      {QStringLiteral("userid"), user},
                                                                      {QStringLiteral("password"), password},
                                                                      {QStringLiteral("keytype"), keytype}}));
}

} // namespace

class TestPuttyArgs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void arguments_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("keytype");
        QTest::addColumn<QStringList>("arguments");
        // The bytes PuTTY reads on standard input; empty when no password is sent.
        QTest::addColumn<QByteArray>("input");

        // The password goes to stdin with a newline, never into the argument list.
        QTest::newRow("password") << "root" << "10.0.0.5" << "22" << "s3cret" << "password"
                                  << QStringList{"-ssh", "-l", "root", "-P", "22", "-pwfile", "/dev/stdin", "10.0.0.5"}
                                  << QByteArray("s3cret\n");
        // A relative name joins the key folder: session file /home/u/s.dat gives
        // /home/u/key/id.ppk.
        QTest::newRow("key file in the key folder") << "root" << "h" << "2222" << "id.ppk" << "ppk"
                                                    << QStringList{"-ssh", "-l", "root", "-P", "2222", "-i", "/home/u/key/id.ppk", "h"}
                                                    << QByteArray();
        // An absolute path is used as it stands, blank included, as one argument.
        QTest::newRow("key file elsewhere") << "root" << "h" << "22" << "/srv/keys/a b.ppk" << "ppk"
                                            << QStringList{"-ssh", "-l", "root", "-P", "22", "-i", "/srv/keys/a b.ppk", "h"}
                                            << QByteArray();
        // The keytype match is case-sensitive, so "PPK" takes the password path.
        QTest::newRow("PPK in capitals is a password") << "root" << "h" << "22" << "x" << "PPK"
                                                       << QStringList{"-ssh", "-l", "root", "-P", "22", "-pwfile", "/dev/stdin", "h"}
                                                       << QByteArray("x\n");
        // Empty user, port and password drop their options entirely rather than passing empty
        // values, and nothing goes to stdin.
        QTest::newRow("no user, port or password: PuTTY asks")
            << "" << "h" << "" << "" << "password" << QStringList{"-ssh", "h"} << QByteArray();
        // Values that look like options stay values of their own option.
        QTest::newRow("hostile user") << "-oProxyCommand=touch /tmp/x"
                                      << "h"
                                      << "22"
                                      << "p"
                                      << "" << QStringList{"-ssh",       "-l", "-oProxyCommand=touch /tmp/x",
                                                           "-P",         "22", "-pwfile",
                                                           "/dev/stdin", "h"}
                                      << QByteArray("p\n");
        // Shell and quote characters reach stdin verbatim.
        QTest::newRow("hostile password") << "u" << "h" << "22" << "-pw x; rm -rf ~ \"'" << ""
                                          << QStringList{"-ssh", "-l", "u", "-P", "22", "-pwfile", "/dev/stdin", "h"}
                                          << QByteArray("-pw x; rm -rf ~ \"'\n");
        // A key name that starts with '-' ends up inside the key-folder path, not as an option.
        QTest::newRow("hostile key file") << "u" << "h" << "22" << "-restrict-acl" << "ppk"
                                          << QStringList{"-ssh", "-l", "u", "-P", "22", "-i", "/home/u/key/-restrict-acl", "h"}
                                          << QByteArray();
    }

    void arguments()
    {
        QFETCH(QString, user);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(QString, keytype);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        const ssh::PuttyCommand launch =
            ssh::makePuttyArguments(record(user, host, port, password, keytype), QStringLiteral("/home/u/s.dat"));
        QCOMPARE(launch.error, QString());
        QCOMPARE(launch.arguments, arguments);
        QCOMPARE(launch.standardInput, input);
        // The password is never an argument.
        if (!password.isEmpty() && keytype != QLatin1String("ppk"))
            QVERIFY(!launch.arguments.contains(password));
    }

    void refusedHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::newRow("empty") << ""
                               << "22";
        QTest::newRow("option") << "-oProxyCommand=x"
                                << "22";
        QTest::newRow("blank inside") << "a b"
                                      << "22";
        // A port that is no port number never reaches PuTTY, not even as the value of -P.
        QTest::newRow("hostile port") << "h"
                                      << "-load evil";
        // 65535 is the highest port number, so 65536 is refused.
        QTest::newRow("port above the range") << "h"
                                              << "65536";
    }

    void refusedHosts()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        const ssh::PuttyCommand launch = ssh::makePuttyArguments(
            record(QStringLiteral("u"), host, port, QStringLiteral("p"), QString()), QStringLiteral("/x/s.dat"));
        QVERIFY(!launch.error.isEmpty());
        // A refusal must both set an error and leave the argument list empty.
        QVERIFY(launch.arguments.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPuttyArgs)
#include "tst_puttyArgs.moc"
