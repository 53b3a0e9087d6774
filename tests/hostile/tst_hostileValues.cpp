// Hostile values in every field of a session record: what Korvane hands to
// PuTTY and xfreerdp never gains an option and never points at another host;
// a value that would have to become an option is refused instead.

#include "rdp/RdpArguments.h"
#include "ssh/PuttyArguments.h"
#include "catalog/SessionRecord.h"

#include <QTest>

using namespace korvane;

namespace {

// Builds the list once, on first call, and returns the same static list to every caller. The row
// names in values_data use an index into this list, so reordering it renames rows but keeps the
// same coverage. The last entry is a null QString, so an empty field is tried as well.
const QStringList& hostileValues()
{
    static const QStringList values = {
        QStringLiteral("-oProxyCommand=touch /tmp/owned"),
        QStringLiteral("/proxy:http://evil.example:8080"),
        QStringLiteral("+clipboard"),
        QStringLiteral("a b  c"),
        QStringLiteral(" leading and trailing "),
        QStringLiteral("\"quoted\" 'single'"),
        QStringLiteral("x; rm -rf ~; y"),
        QStringLiteral("user@evil.example"),
        QStringLiteral("../../etc/passwd"),
        QStringLiteral("line1\nline2\r\n-oX=y"),
        QString(10000, QLatin1Char('A')),
        QStringLiteral("서버-관리자 ünïcødé"),
        QStringLiteral("$(id) `id` ${HOME}"),
        QStringLiteral("%00%0a-P 99"),
        QString(),
    };
    return values;
}

// Only these four members get the tested value. svnm always keeps its base value, and keytype is
// set per row rather than from this list.
const QStringList kFields = {QStringLiteral("svip"), QStringLiteral("svport"), QStringLiteral("userid"),
                             QStringLiteral("password")};

// Starts from a fixed base record and replaces the value of each member whose key equals field. A
// field outside the list changes nothing. Example: field "svport" with value "+clipboard" gives
// svport "+clipboard", while svip stays 10.0.0.5.
QString record(const QString& field, const QString& value, const QString& keytype)
{
    QList<catalog::JsonMember> members = {{QStringLiteral("svnm"), QStringLiteral("target")},
                                         {QStringLiteral("svip"), QStringLiteral("10.0.0.5")},
                                         {QStringLiteral("svport"), QStringLiteral("22")},
                                         {QStringLiteral("userid"), QStringLiteral("admin")},
                                         {QStringLiteral("password"), QStringLiteral("secret")},
                                         {QStringLiteral("keytype"), keytype}};
    // The loop iterates by reference so that the assignment changes the list that is then written.
    // The keys here are unique, so at most one member changes.
    for (auto& member : members) {
        if (member.first == field)
            member.second = value;
    }
    return catalog::writeJsonRecord(members);
}

} // namespace

class TestHostileValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows form a cross product of 4 fields × 15 values × 2 key types, which is 120 rows. Each is
    // named like "svip #3 ppk".
    void values_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("keytype");
        for (const QString& field : kFields) {
            for (int i = 0; i < hostileValues().size(); ++i) {
                // Each value is run under both keytype values. The password check further down
                // treats "ppk" differently.
                for (const char* keytype : {"password", "ppk"}) {
                    QTest::addRow("%s #%d %s", qPrintable(field), i, keytype)
                        << field << hostileValues().at(i) << QString::fromLatin1(keytype);
                }
            }
        }
    }

    void values()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, keytype);
        const catalog::SessionRecord text = catalog::SessionRecord::fromJson(record(field, value, keytype));
        // The expected host is the tested value itself when svip is the tested field, and
        // otherwise the base address. Both builders are checked against it.
        const QString host = field == QLatin1String("svip") ? value : QStringLiteral("10.0.0.5");

        // PuTTY: options come in pairs (option, value) and the host is last, alone.
        const ssh::PuttyCommand putty = ssh::makePuttyArguments(text, QStringLiteral("/home/u/s.dat"));
        // An empty error means the record was accepted, and the argument list must then have the
        // shape below. first() and last() rely on the list being non-empty whenever no error is
        // reported.
        if (putty.error.isEmpty()) {
            const QStringList& args = putty.arguments;
            QCOMPARE(args.first(), QStringLiteral("-ssh"));
            QCOMPARE(args.last(), host);
            // Runs after the last argument has been matched to the host, so an accepted host can
            // never begin like an option.
            QVERIFY(!host.startsWith(QLatin1Char('-')));
            const QStringList withValue = {QStringLiteral("-l"), QStringLiteral("-P"), QStringLiteral("-i"),
                                           QStringLiteral("-pwfile")};
            for (qsizetype i = 1; i < args.size() - 1; i += 2)
                QVERIFY2(withValue.contains(args.at(i)), qPrintable(args.join(QLatin1Char('|'))));
            // With "-ssh" and the host removed, an odd count would leave an option without its
            // value. The pairing loop alone does not catch that.
            QCOMPARE((args.size() - 2) % 2, 0);
            // The base password text may appear as an argument only when keytype is "ppk".
            QVERIFY(!args.contains(QStringLiteral("secret")) || keytype == QLatin1String("ppk"));
        } else {
            // Only a host, or a port that is no port number, can be refused.
            QVERIFY2(field == QLatin1String("svip") || field == QLatin1String("svport"), qPrintable(putty.error));
        }

        // xfreerdp: every argument is one of ours, and exactly one names the server.
        const rdp::RdpCommand rdp = rdp::makeRdpArguments(text, QSize(800, 600), 42, QString());
        if (rdp.error.isEmpty()) {
            const QStringList prefixes = {QStringLiteral("/parent-window:"), QStringLiteral("/port:"),
                                          QStringLiteral("/from-stdin"),     QStringLiteral("+drives"),
                                          QStringLiteral("/bpp:"),           QStringLiteral("/v:"),
                                          QStringLiteral("/size:"),          QStringLiteral("/u:"),
                                          QStringLiteral("+sec-nla")};
            int servers = 0;
            for (const QString& arg : rdp.arguments) {
                bool known = false;
                for (const QString& prefix : prefixes)
                    known = known || arg.startsWith(prefix);
                QVERIFY2(known, qPrintable(arg));
                // Counts the arguments that name the server. Each must equal "/v:" followed by the
                // host the builder reports.
                if (arg.startsWith(QLatin1String("/v:"))) {
                    ++servers;
                    QCOMPARE(arg, QStringLiteral("/v:") + rdp.host);
                }
                // Unlike the ssh check, this holds for both key types: no argument may carry the
                // password text.
                QVERIFY2(!arg.contains(QLatin1String("secret")), qPrintable(arg));
            }
            QCOMPARE(servers, 1);
            // The reported host is either the expected host as given or that host enclosed in
            // square brackets.
            QVERIFY(rdp.host == host || rdp.host == QLatin1Char('[') + host + QLatin1Char(']'));
        } else {
            // As with the ssh builder, only the host or the port may cause a refusal.
            QVERIFY(field == QLatin1String("svip") || field == QLatin1String("svport"));
        }
    }
};

// Runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestHostileValues)
#include "tst_hostileValues.moc"
