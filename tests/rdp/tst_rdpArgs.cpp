// What xfreerdp is given for a session record, and what Korvane reads from
// xfreerdp's output.

#include "rdp/RdpArguments.h"
#include "catalog/SessionRecord.h"

#include <QTest>

using namespace korvane;

namespace {

// The fingerprint both certificate samples must yield and the one passed as already accepted. The
// first-seen sample prints its opening pair in upper case, so matching this lower-case string
// shows that parseCertificate returns it in lower case.
const QString kPrint =
    QStringLiteral("78:d9:7c:e7:85:ae:ce:24:26:60:ff:c8:9e:ec:2f:89:27:68:0f:1a:45:89:b9:b3:a4:47:72:6c:b3:42:dd:a6");

// Writes the fields to JSON and reads them back through fromJson, so each record goes through the
// same parsing as a stored one. Only server, port, user and password vary; the type is always rdp.
catalog::SessionRecord record(const QString& svip, const QString& svport, const QString& userid, const QString& password)
{
    return catalog::SessionRecord::fromJson(
        catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("c")},
                                  {QStringLiteral("sid"), QStringLiteral("s")},
                                  {QStringLiteral("svnm"), QStringLiteral("dc01")},
                                  {QStringLiteral("svip"), svip},
                                  {QStringLiteral("svport"), svport},
                                  {QStringLiteral("userid"), userid},
                                  {QStringLiteral("password"), password},
                                  {QStringLiteral("script"), QString()},
                                  {QStringLiteral("stype"), QStringLiteral("rdp")}}));
}

// The arguments of a record whose values leave every default alone.
QStringList expected(const QString& port, bool password, const QString& server, const QString& user,
                     const QString& fingerprint = {})
{
    // The parent window 4242 and the port lead because arguments() passes 4242. QCOMPARE on a
    // QStringList checks each element in order, so the order here is part of what is tested.
    QStringList args{QStringLiteral("/parent-window:4242"), QStringLiteral("/port:") + port};
    // /from-stdin is present only when the record has a password, matching the check in
    // arguments() that standard input then holds that password and a newline.
    if (password)
        args << QStringLiteral("/from-stdin");
    // Drives and 24-bit colour are fixed. The size is the QSize(1016, 690) that arguments()
    // passes, and server and user each stay one whole element.
    args << QStringLiteral("+drives") << QStringLiteral("/bpp:24") << QStringLiteral("/v:") + server
         << QStringLiteral("/size:1016x690") << QStringLiteral("/u:") + user;
    // An empty fingerprint adds no /cert option, so xfreerdp is never told to take a certificate
    // unless one was accepted.
    if (!fingerprint.isEmpty())
        args << QStringLiteral("/cert:fingerprint:sha256:") + fingerprint;
    // +sec-nla is always the last element, whatever the record holds.
    args << QStringLiteral("+sec-nla");
    return args;
}

} // namespace

// Unit tests of makeRdpArguments and parseCertificate, driven by QTest data tables; no process is
// started and no server is needed.
class TestRdpArgs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row holds the record's fields, the fingerprint passed in, and the complete argument
    // list expected back.
    void arguments_data()
    {
        QTest::addColumn<QString>("svip");
        QTest::addColumn<QString>("svport");
        QTest::addColumn<QString>("userid");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<QStringList>("arguments");

        QTest::newRow("all set") << "10.1.1.5"
                                 << "3390"
                                 << "admin"
                                 << "Secret1" << QString() << expected("3390", true, "10.1.1.5", "admin");
        // An empty svport falls back to 3389.
        QTest::newRow("no port") << "10.1.1.5"
                                 << ""
                                 << "admin"
                                 << "Secret1" << QString() << expected("3389", true, "10.1.1.5", "admin");
        // A blank password drops /from-stdin and leaves standard input empty.
        QTest::newRow("no password: user and server only")
            << "dc01.lab"
            << "3389"
            << "admin"
            << "" << QString() << expected("3389", false, "dc01.lab", "admin");
        // An empty user still gives a bare /u: element rather than leaving the option out.
        QTest::newRow("no user") << "dc01.lab"
                                 << "3389"
                                 << ""
                                 << "Secret1" << QString() << expected("3389", true, "dc01.lab", "");
        // The backslash form passes through /u: unsplit, and no separate domain option is added.
        QTest::newRow("domain in the user name, no domain option")
            << "dc01"
            << "3389"
            << "CORP\\admin"
            << "pw" << QString() << expected("3389", true, "dc01", "CORP\\admin");
        // An IPv6 literal is wrapped in brackets inside /v:, so its colons stay apart from the
        // port.
        QTest::newRow("IPv6 address in brackets") << "fe80::1"
                                                  << "3389"
                                                  << "admin"
                                                  << "" << QString() << expected("3389", false, "[fe80::1]", "admin");
        // The accepted fingerprint comes back unchanged after /cert:fingerprint:sha256:.
        QTest::newRow("accepted certificate") << "dc01"
                                              << "3389"
                                              << "admin"
                                              << "" << kPrint << expected("3389", false, "dc01", "admin", kPrint);
        // Values that hold options stay inside the argument they belong to.
        QTest::newRow("user holding an option") << "dc01"
                                                << "3389"
                                                << "a /p:x"
                                                << "" << QString() << expected("3389", false, "dc01", "a /p:x");
        // Even a user that starts with / stays behind /u: in one element, so it never stands as an
        // option of its own.
        QTest::newRow("user that is an option") << "dc01"
                                                << "3389"
                                                << "/p:x"
                                                << "" << QString() << expected("3389", false, "dc01", "/p:x");
        // Unlike the refused servers, this one does not start with an option character. It is
        // accepted, and the whole text stays inside /v:.
        QTest::newRow("server holding an option")
            << "h /proxy:http://127.0.0.1:1"
            << "3389"
            << "admin"
            << "" << QString() << expected("3389", false, "h /proxy:http://127.0.0.1:1", "admin");
        // A fingerprint containing a space is dropped rather than refused: the expected list has
        // no /cert entry and no error is expected.
        QTest::newRow("fingerprint holding an option") << "dc01"
                                                       << "3389"
                                                       << "admin"
                                                       << ""
                                                       << "ab:cd /v:other" << expected("3389", false, "dc01", "admin");
        // Quotes, a dollar sign, a semicolon, an option and a trailing backslash must reach
        // standard input unchanged as UTF-8 and appear in no argument.
        QTest::newRow("password of shell and option characters")
            << "dc01"
            << "3389"
            << "admin"
            << "p'w \"$x; /u:root\\" << QString() << expected("3389", true, "dc01", "admin");
    }

    // The error must be empty, the list must match element by element, and the password may appear
    // only on standard input.
    void arguments()
    {
        QFETCH(QString, svip);
        QFETCH(QString, svport);
        QFETCH(QString, userid);
        QFETCH(QString, password);
        QFETCH(QString, fingerprint);
        QFETCH(QStringList, arguments);

        const rdp::RdpCommand launch =
            rdp::makeRdpArguments(record(svip, svport, userid, password), QSize(1016, 690), 4242, fingerprint);
        QCOMPARE(launch.error, QString());
        QCOMPARE(launch.arguments, arguments);
        // The password goes on the pipe alone, and nowhere else.
        QCOMPARE(launch.standardInput, password.isEmpty() ? QByteArray() : password.toUtf8() + '\n');
        // The substring check is skipped for an empty password, since every argument contains the
        // empty string.
        if (!password.isEmpty()) {
            for (const QString& argument : launch.arguments)
                QVERIFY2(!argument.contains(password), qPrintable(argument));
        }
    }

    // Records that must be refused: a server that is empty or starts with /, + or -, and a port of
    // 0, a negative port, 70000, or one that is not a number.
    void refused_data()
    {
        QTest::addColumn<QString>("svip");
        QTest::addColumn<QString>("svport");

        QTest::newRow("server that is an option") << "/proxy:http://127.0.0.1:1"
                                                  << "3389";
        QTest::newRow("server that enables an option") << "+clipboard"
                                                       << "3389";
        QTest::newRow("server that disables an option") << "-sec-nla"
                                                        << "3389";
        QTest::newRow("no server") << ""
                                   << "3389";
        QTest::newRow("port above the range") << "dc01"
                                              << "70000";
        QTest::newRow("port zero") << "dc01"
                                   << "0";
        QTest::newRow("negative port") << "dc01"
                                       << "-5";
        // The same rule as everywhere else: no port number is no connection to the default port.
        QTest::newRow("port no number") << "dc01"
                                        << "rdp";
    }

    // A refusal must carry an error and nothing to launch. There are no arguments and even the
    // password Secret1 is kept off standard input.
    void refused()
    {
        QFETCH(QString, svip);
        QFETCH(QString, svport);
        const rdp::RdpCommand launch = rdp::makeRdpArguments(
            record(svip, svport, QStringLiteral("admin"), QStringLiteral("Secret1")), QSize(800, 600), 4242, {});
        QVERIFY(!launch.error.isEmpty());
        QCOMPARE(launch.arguments, QStringList());
        QCOMPARE(launch.standardInput, QByteArray());
    }

    // What xfreerdp 2.11 prints before it refuses a certificate, first seen and changed.
    void certificate_data()
    {
        // Each row holds raw xfreerdp output, the fingerprint expected from it (empty when none is
        // printed) and whether the output reports a changed certificate.
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<bool>("changed");

        // The details follow a log line on the password prompt, and the thumbprint mixes cases.
        // The parser must still find it and return kPrint.
        QTest::newRow("first seen")
            << QByteArray(
                   "Password: [00:23:57:352] [2801:2803] [WARN][com.freerdp.crypto] - CN = vm\n"
                   "Certificate details for 127.0.0.1:43389 (RDP-Server):\n"
                   "\tCommon Name: vm\n\tSubject:     CN = vm\n\tIssuer:      CN = vm\n"
                   "\tThumbprint:  "
                   "78:D9:7c:e7:85:ae:ce:24:26:60:ff:c8:9e:ec:2f:89:27:68:0f:1a:45:89:b9:b3:a4:47:72:6c:b3:42:dd:a6\n"
                   "The above X.509 certificate could not be verified, possibly because you do not have\n")
            << kPrint << false;
        // Two thumbprints are printed. The expected one is kPrint, found under "New Certificate
        // details", not the old one printed after it.
        QTest::newRow("changed: the new one counts")
            << QByteArray(
                   "!!!Certificate for 127.0.0.1:43389 (RDP-Server) has changed!!!\n\n"
                   "New Certificate details:\n\tCommon Name: vm\n\tSubject:     CN = vm\n\tIssuer:      CN = vm\n"
                   "\tThumbprint:  "
                   "78:d9:7c:e7:85:ae:ce:24:26:60:ff:c8:9e:ec:2f:89:27:68:0f:1a:45:89:b9:b3:a4:47:72:6c:b3:42:dd:a6\n\n"
                   "Old Certificate details:\n\tSubject:     CN = vm\n\tIssuer:      CN = vm\n"
                   "\tThumbprint:  "
                   "97:0f:8a:e5:71:3f:94:3b:ad:7a:d2:46:0f:2e:72:37:57:4c:9d:8f:d8:56:30:96:1f:21:7a:01:13:8a:d7:cf\n")
            << kPrint << true;
        // A connection error with no certificate block gives an empty fingerprint and changed
        // false.
        QTest::newRow("no certificate") << QByteArray(
                                               "[ERROR][com.freerdp.core] - transport_write:freerdp_set_last_error_ex "
                                               "ERRCONNECT_CONNECT_TRANSPORT_FAILED [0x0002000D]\n")
                                        << QString() << false;
    }

    void certificate()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, fingerprint);
        QFETCH(bool, changed);
        const rdp::RdpCertificate certificate = rdp::parseCertificate(output);
        QCOMPARE(certificate.fingerprint, fingerprint);
        QCOMPARE(certificate.changed, changed);
        // The subject is checked only when a fingerprint was found. Both samples print "CN = vm"
        // after "Subject:" and its padding spaces, so the padding must not be part of the result.
        if (!fingerprint.isEmpty())
            QCOMPARE(certificate.subject, QStringLiteral("CN = vm"));
    }
};

// The test runs without a GUI application, since these tests only build lists and parse bytes.
QTEST_GUILESS_MAIN(TestRdpArgs)
#include "tst_rdpArgs.moc"
