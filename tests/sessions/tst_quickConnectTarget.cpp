// What a typed server line becomes: the record the launchers get, or a refusal.

#include "sessions/QuickConnectTarget.h"

#include <QTest>

using korvane::catalog::Protocol;
using korvane::catalog::protocolName;
using korvane::catalog::SessionRecord;
using korvane::sessions::parseQuickConnect;

// Data-driven tests of parseQuickConnect. Accepted rows give the expected protocol, user, address
// and port. Refused rows must give an invalid result that carries no address.
class TestQuickConnectTarget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void accepted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("address");
        // The port is kept as text so that an empty string can mean that no port was typed.
        QTest::addColumn<QString>("port");

        // Expected types go through protocolName, so the rows do not depend on how the names are
        // spelled.
        const QString ssh(protocolName(Protocol::Ssh));
        const QString rdp(protocolName(Protocol::Rdp));
        // With no scheme, the protocol is SSH.
        QTest::newRow("user and host") << "root@web01" << ssh << "root" << "web01" << "";
        QTest::newRow("ssh scheme, port") << "ssh://ann@127.0.0.1:2222" << ssh << "ann" << "127.0.0.1" << "2222";
        QTest::newRow("scheme in capitals") << "SSH://ann@db.example.invalid" << ssh << "ann" << "db.example.invalid" << "";
        QTest::newRow("host alone: PuTTY asks the user") << "web01.invalid" << ssh << "" << "web01.invalid" << "";
        QTest::newRow("host and port") << "127.0.0.1:22" << ssh << "" << "127.0.0.1" << "22";
        QTest::newRow("blanks around are dropped") << "  ann@web01  " << ssh << "ann" << "web01" << "";
        // The port is compared as a number, so "0022" becomes 22.
        QTest::newRow("leading zeros of the port") << "ann@web01:0022" << ssh << "ann" << "web01" << "22";
        QTest::newRow("rdp") << "rdp://admin@127.0.0.1:3390" << rdp << "admin" << "127.0.0.1" << "3390";
        QTest::newRow("rdp, closing slash") << "rdp://admin@win01.invalid/" << rdp << "admin" << "win01.invalid" << "";
        QTest::newRow("rdp domain user") << "rdp://CORP\\ann@win01" << rdp << "CORP\\ann" << "win01" << "";
        // The user may contain '@'; only the last '@' separates user from host.
        QTest::newRow("user with @, last @ splits") << "rdp://ann@corp.invalid@win01" << rdp << "ann@corp.invalid"
                                                    << "win01" << "";
        QTest::newRow("ipv6 in brackets, port") << "ann@[::1]:2222" << ssh << "ann" << "::1" << "2222";
        // The brackets are stripped, and an IPv6 zone id stays part of the address.
        QTest::newRow("ipv6 in brackets") << "rdp://ann@[fe80::1%eth0]" << rdp << "ann" << "fe80::1%eth0" << "";
        QTest::newRow("ipv6 bare") << "ann@::1" << ssh << "ann" << "::1" << "";
        QTest::newRow("international name") << "관리자@서버.invalid" << ssh << "관리자" << "서버.invalid" << "";
    }
    void accepted()
    {
        QFETCH(QString, text);
        const auto target = parseQuickConnect(text);
        QVERIFY2(target.isValid(), qPrintable(target.error));
        QFETCH(QString, type);
        QFETCH(QString, user);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QCOMPARE(QString(protocolName(target.record.protocol)), type);
        QCOMPARE(target.record.user, user);
        QCOMPARE(target.record.address, address);
        QCOMPARE(target.record.port ? QString::number(target.record.port) : QString(), port);
        // Not in the catalogue, and nothing secret came from the line.
        QVERIFY(target.record.key.isEmpty());
        QVERIFY(target.record.password.isEmpty());
        // The generated session name must include the address.
        QVERIFY(target.record.name.contains(address));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("text");
        // Text of blanks alone counts as empty, since surrounding blanks are trimmed (see "blanks
        // around are dropped").
        QTest::newRow("empty") << "   ";
        // Rows from here check that typed text never becomes an option or shell syntax once handed
        // to PuTTY or xfreerdp.
        QTest::newRow("option as host") << "-oProxyCommand=touch${IFS}x";
        QTest::newRow("option as user") << "-lroot@web01";
        QTest::newRow("option after scheme") << "ssh://-pw@web01";
        QTest::newRow("xfreerdp option as host") << "rdp://ann@/proxy:x";
        // A host label that starts with '-' is refused even in the middle of a name.
        QTest::newRow("label starting with -") << "ann@web.-x";
        QTest::newRow("blank inside") << "ann@web01 -pw secret";
        QTest::newRow("tab inside") << "ann@web01\t-P";
        QTest::newRow("newline inside") << "ann@web01\nrm -rf ~";
        QTest::newRow("escape character") << QStringLiteral("ann@web01\x1b[2J");
        QTest::newRow("right-to-left override") << QStringLiteral("ann@web\u202E10bew");
        QTest::newRow("semicolon") << "ann@web01;reboot";
        QTest::newRow("command substitution") << "$(reboot)@web01";
        QTest::newRow("backquotes") << "ann@`id`";
        QTest::newRow("pipe") << "ann@web01|sh";
        QTest::newRow("ampersand") << "ann@web01&";
        QTest::newRow("redirection") << "ann@web01>x";
        QTest::newRow("quotes") << "'ann'@web01";
        QTest::newRow("glob") << "ann@web*";
        // A backslash is accepted only in an rdp user, as in "CORP\\ann".
        QTest::newRow("backslash outside rdp") << "CORP\\ann@web01";
        QTest::newRow("path after host") << "ssh://ann@web01/etc/passwd";
        QTest::newRow("unknown scheme") << "telnet://ann@web01";
        // Ports must be plain digits from 1 to 65535, so zero, 65536, a sign and an empty port are
        // all refused.
        QTest::newRow("port zero") << "ann@web01:0";
        QTest::newRow("port too large") << "ann@web01:65536";
        QTest::newRow("port not a number") << "ann@web01:ssh";
        QTest::newRow("port signed") << "ann@web01:+22";
        QTest::newRow("empty port") << "ann@web01:";
        QTest::newRow("empty user") << "@web01";
        QTest::newRow("no host") << "ann@";
        // RDP needs a user, while SSH without one is accepted.
        QTest::newRow("rdp without user") << "rdp://win01";
        QTest::newRow("bracket not closed") << "ann@[::1:22";
        // Brackets are accepted only around an IPv6 address.
        QTest::newRow("not ipv6 in brackets") << "ann@[web01]:22";
        QTest::newRow("text after brackets") << "ann@[::1]x";
        QTest::newRow("zone with shell syntax") << "ann@[fe80::1%$(id)]";
        QTest::newRow("double dot") << "ann@web..01";
    }
    void refused()
    {
        QFETCH(QString, text);
        const auto target = parseQuickConnect(text);
        QVERIFY2(!target.isValid(), qPrintable(text + QStringLiteral(" -> ") + target.record.address));
        // A refusal must also leave the address empty, not only make isValid false.
        QVERIFY(target.record.address.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestQuickConnectTarget)
#include "tst_quickConnectTarget.moc"
