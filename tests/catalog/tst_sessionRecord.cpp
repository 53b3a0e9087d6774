/*
 * Checks the JSON record layer behind session and folder files: the flat writer and member reader,
 * reading a SessionRecord or FolderRecord and writing it back, and the helpers for ports, protocol
 * names, key files and new keys. A SessionRecord keeps the stored text of its typed members (port,
 * secret, type, key type) beside their parsed values. A member left unchanged is written back in
 * its original spelling, and unknown members are kept in extra and written after the known ones.
 * The reader has a byte overload and a text overload, and both must yield the same record. Only a
 * typed member that has been set anew is written in the reader's own form.
 */
#include "catalog/FolderRecord.h"
#include "catalog/SessionRecord.h"

#include <QHash>
#include <QRegularExpression>
#include <QTest>

using namespace korvane::catalog;

namespace {
// The value a record read for a stored member name.
QString field(const SessionRecord& record, const QString& member)
{
    // Port, secret, type and key type are taken as storedTexts() would write them, not as their
    // typed values. Other members come from record.extra rendered by jsonValueText, and any
    // unknown name gives an empty string; this mirrors jsonValue member by member for the
    // readValues rows.
    const SessionRecord::StoredTexts stored = record.storedTexts();
    const QHash<QString, QString> fields = {
        {SessionRecord::kFolderKey, record.folderKey}, {SessionRecord::kKey, record.key},
        {SessionRecord::kName, record.name},           {SessionRecord::kAddress, record.address},
        {SessionRecord::kPort, stored.port},           {SessionRecord::kUser, record.user},
        {SessionRecord::kSecret, stored.secret},       {SessionRecord::kScript, record.script},
        {SessionRecord::kType, stored.type},           {SessionRecord::kKeyType, stored.keyType},
    };
    if (fields.contains(member))
        return fields.value(member);
    for (const auto& [name, value] : record.extra)
        if (name == member)
            return jsonValueText(value);
    return {};
}
} // namespace

class TestSessionRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The key must be a lower-case hex GUID in 8-4-4-4-12 form, and two calls must give different
    // keys.
    void createKeyIsNewLowerCaseGuid()
    {
        const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        const QString a = createKey();
        const QString b = createKey();
        QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
        QVERIFY2(form.match(b).hasMatch(), qPrintable(b));
        QVERIFY(a != b);
    }

    void writerEscapes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");

        QTest::newRow("plain") << "web01" << "{\"v\":\"web01\"}";
        QTest::newRow("script of two lines") << "ls\r\npwd" << "{\"v\":\"ls\\r\\npwd\"}";
        QTest::newRow("named escapes") << "\b\t\n\f\r\"/\\" << "{\"v\":\"\\b\\t\\n\\f\\r\\\"\\/\\\\\"}";
        QTest::newRow("korean stays literal") << "서버 모음" << "{\"v\":\"서버 모음\"}";
        QTest::newRow("other control character") << QStringLiteral("a\x01z") << "{\"v\":\"a\\u0001z\"}";
        // Each backslash in a Windows path is doubled when written.
        QTest::newRow("path") << "C:\\keys\\id.ppk" << "{\"v\":\"C:\\\\keys\\\\id.ppk\"}";
    }

    void writerEscapes()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        // writeJsonRecord takes ordered name/value pairs and writes them in the order given, as
        // the next slot shows.
        const QString record = writeJsonRecord({{QStringLiteral("v"), value}});
        QCOMPARE(record, written);
        // Whatever is written reads back as it was given.
        QCOMPARE(jsonValue(record, QStringLiteral("v")), value);
    }

    void recordKeepsMemberOrder()
    {
        const QString record = writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("k")},
                                                {QStringLiteral("cname"), QStringLiteral("Lab")},
                                                {QStringLiteral("expand"), QString()}});
        // An empty value is still written, as "", rather than dropped.
        QCOMPARE(record, QStringLiteral("{\"cid\":\"k\",\"cname\":\"Lab\",\"expand\":\"\"}"));
    }

    // jsonValue gives an empty string for a missing or null member and for text that is not a JSON
    // object: plain text, empty text, an array, a bare string or a truncated object. Numbers come
    // back as text, and the unicode escapes in the "unicode escape" row are decoded to literal
    // characters.
    void readValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");

        QTest::newRow("string") << "{\"svip\":\"10.0.0.1\"}" << "svip" << "10.0.0.1";
        QTest::newRow("other member order and blanks") << "{ \"b\" : \"2\" ,\n \"a\":\"1\" }" << "a" << "1";
        QTest::newRow("missing member") << "{\"svip\":\"x\"}" << "svport" << "";
        QTest::newRow("integer number") << "{\"svport\":22}" << "svport" << "22";
        QTest::newRow("fraction") << "{\"n\":1.5}" << "n" << "1.5";
        // An integer too large for exact storage goes through a double and is shown with 17
        // significant digits in exponent form: the 36-digit value becomes -2.2666666666666667e+35.
        QTest::newRow("huge number") << "{\"n\":-226666666666666666666666666666666663}" << "n" << "-2.2666666666666667e+35";
        QTest::newRow("unicode escape") << "{\"n\":\"\\uc11c\\ubc84\"}" << "n" << "서버";
        QTest::newRow("not json") << "svnm=web" << "svnm" << "";
        QTest::newRow("empty text") << "" << "svnm" << "";
        QTest::newRow("array") << "[{\"svnm\":\"x\"}]" << "svnm" << "";
        QTest::newRow("bare string") << "\"svnm\"" << "svnm" << "";
        QTest::newRow("truncated") << "{\"svnm\":\"x" << "svnm" << "";
        QTest::newRow("null member") << "{\"svnm\":null}" << "svnm" << "";
    }

    void readValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, member);
        QFETCH(QString, value);
        QCOMPARE(jsonValue(text, member), value);

        // The same row must also hold through SessionRecord::fromJson and field(), so reading a
        // whole record and reading a single member agree.
        QCOMPARE(field(SessionRecord::fromJson(text), member), value);
    }

    // The file's bytes read as the same record as their text does, whichever
    // way the reader takes: the quick one for the usual shape, the general one
    // for the rest.
    void bytesReadAsText_data()
    {
        // The rows cover the usual flat shape and the cases outside it: escapes, lone surrogates,
        // bad or short escapes, invalid UTF-8, raw control characters, duplicate and unknown
        // members, escaped member names, blanks, trailing text or comma, truncation, empty input
        // and folder records. The test checks only that both readers agree, not what either
        // yields.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("usual") << QByteArray("{\"cid\":\"c\",\"sid\":\"s\",\"svnm\":\"web\",\"svip\":\"10.0.0.1\",\"svport\":\"22\"}");
        QTest::newRow("korean") << QStringLiteral("{\"svnm\":\"개발 서버\"}").toUtf8();
        QTest::newRow("escapes") << QByteArray("{\"svnm\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\",\"script\":\"x\\u0041\\uc11c\\ud83d\\ude00\"}");
        QTest::newRow("lone high surrogate") << QByteArray("{\"svnm\":\"\\ud83dx\"}");
        QTest::newRow("lone low surrogate") << QByteArray("{\"svnm\":\"\\ude00\"}");
        QTest::newRow("bad escape") << QByteArray("{\"svnm\":\"\\q\"}");
        QTest::newRow("short unicode escape") << QByteArray("{\"svnm\":\"\\u12\"}");
        // The literal is split after \xff so that "b" is not read as a further hex digit of that
        // escape.
        QTest::newRow("invalid utf-8") << QByteArray("{\"svnm\":\"a\xff" "b\"}");
        QTest::newRow("raw control character") << QByteArray("{\"svnm\":\"a\tb\"}");
        QTest::newRow("duplicate member") << QByteArray("{\"svnm\":\"a\",\"svnm\":\"b\"}");
        QTest::newRow("number") << QByteArray("{\"svport\":22}");
        QTest::newRow("unknown member") << QByteArray("{\"svnm\":\"a\",\"jump\":\"b\"}");
        QTest::newRow("escaped name") << QByteArray("{\"sv\\u006em\":\"a\"}");
        QTest::newRow("blanks") << QByteArray(" {\r\n \"svnm\" :\t\"a\" , \"svip\":\"b\" }\n");
        QTest::newRow("empty object") << QByteArray("{ }");
        QTest::newRow("trailing text") << QByteArray("{\"svnm\":\"a\"} x");
        QTest::newRow("trailing comma") << QByteArray("{\"svnm\":\"a\",}");
        QTest::newRow("truncated") << QByteArray("{\"svnm\":\"a");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("folder") << QByteArray("{\"cid\":\"f\",\"cname\":\"Lab \\/ 1\",\"expand\":\"1\"}");
        QTest::newRow("folder with parent") << QByteArray("{\"cid\":\"f\",\"cname\":\"Lab\",\"parent\":\"g\"}");
    }

    void bytesReadAsText()
    {
        QFETCH(QByteArray, bytes);
        // The text overload receives the result of QString::fromUtf8, which replaces invalid byte
        // sequences. Each row is compared through toJson for both SessionRecord and FolderRecord.
        const QString text = QString::fromUtf8(bytes);
        QCOMPARE(SessionRecord::fromJson(QByteArrayView(bytes)).toJson(), SessionRecord::fromJson(text).toJson());
        QCOMPARE(FolderRecord::fromJson(QByteArrayView(bytes)).toJson(), FolderRecord::fromJson(text).toJson());
    }

    // A readable record takes its protocol and key-file login from stype and keytype. Text that is
    // not JSON gives an empty name, SSH and no key file.
    void unreadableRecordReadsAsEmptySsh()
    {
        SessionRecord record = SessionRecord::fromJson(QStringLiteral("{\"svnm\":\"a\",\"stype\":\"rdp\",\"keytype\":\"ppk\"}"));
        QCOMPARE(record.name, QStringLiteral("a"));
        QVERIFY(record.isRdp());
        QVERIFY(record.usesKeyFile());

        record = SessionRecord::fromJson(QStringLiteral("\xff garbage"));
        QCOMPARE(record.name, QString());
        QVERIFY(!record.isRdp());
        QVERIFY(!record.usesKeyFile());

        record = SessionRecord::fromJson(QStringLiteral("{\"svnm\":\"a\",\"stype\":\"SSH2\"}"));
        QVERIFY(!record.isRdp()); // anything but "rdp" is SSH
    }

    // The typed members read from the stored texts, and a changed member is
    // written in Korvane's own form while the others keep their spelling.
    void typedMembersFollowTheStoredTexts()
    {
        // "022" parses as port 22, and keytype "ppk" makes the password member a key file path, so
        // it fills keyFile and leaves password empty.
        SessionRecord record = SessionRecord::fromJson(
            QStringLiteral("{\"svport\":\"022\",\"password\":\"keys/id.ppk\",\"stype\":\"SSH2\",\"keytype\":\"ppk\"}"));
        QCOMPARE(record.port, quint16(22));
        QCOMPARE(record.protocol, Protocol::Ssh);
        QVERIFY(record.usesKeyFile());
        QCOMPARE(record.keyFile, QStringLiteral("keys/id.ppk"));
        QVERIFY(record.password.isEmpty()); // a key path never reads as a password
        QVERIFY(record.invalidPortText().isEmpty());

        // Setting the port rewrites only the port text, in plain form. The stype "SSH2" and the
        // secret, which were not touched, keep their stored spelling.
        record.port = 2222;
        SessionRecord::StoredTexts stored = record.storedTexts();
        QCOMPARE(stored.port, QStringLiteral("2222"));
        QCOMPARE(stored.type, QStringLiteral("SSH2")); // unchanged: kept as spelled
        QCOMPARE(stored.secret, QStringLiteral("keys/id.ppk"));

        // Changing the protocol and login rewrites the type as "rdp" and the key type as
        // "password", and the secret now comes from password rather than keyFile.
        record.protocol = Protocol::Rdp;
        record.login = SessionRecord::Login::Password;
        record.password = QStringLiteral("pw");
        stored = record.storedTexts();
        QCOMPARE(stored.type, QStringLiteral("rdp"));
        QCOMPARE(stored.keyType, QStringLiteral("password"));
        QCOMPARE(stored.secret, QStringLiteral("pw"));

        // A port that is no number reads as none set and is named for the launchers.
        record = SessionRecord::fromJson(QStringLiteral("{\"svport\":\"70000\",\"stype\":\"rdp\"}"));
        // 70000 exceeds 65535, so the port reads as 0 and the text is kept for invalidPortText.
        // effectivePort then falls back to the RDP default, 3389.
        QCOMPARE(record.port, quint16(0));
        QCOMPARE(record.invalidPortText(), QStringLiteral("70000"));
        QCOMPARE(record.effectivePort(), quint16(3389));
        record.port = 3390; // set anew: the stored text is gone
        QVERIFY(record.invalidPortText().isEmpty());
        QCOMPARE(record.storedTexts().port, QStringLiteral("3390"));

        // A record made here writes every typed member out.
        SessionRecord made;
        // A default-made record has no stored texts, so the type and key type are written in their
        // own lower-case names and port 0 is written as empty text.
        made.protocol = Protocol::Ssh;
        QCOMPARE(made.storedTexts().type, QStringLiteral("ssh"));
        QCOMPARE(made.storedTexts().keyType, QStringLiteral("password"));
        QCOMPARE(made.storedTexts().port, QString());
    }

    // The one rule for a port, wherever one is typed or read.
    void portRule_data()
    {
        // parsePort gives 0 for empty or blank text. It accepts plain ASCII digits in 1..65535
        // with optional surrounding blanks and leading zeros. It refuses zero, overflow, signs,
        // inner blanks, non-ASCII digits, hex and any other character.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port"); // -1: not a port number

        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks") << "  " << 0;
        QTest::newRow("plain") << "2222" << 2222;
        QTest::newRow("blanks around") << " 22 " << 22;
        QTest::newRow("leading zeros") << "00022" << 22;
        QTest::newRow("lowest") << "1" << 1;
        QTest::newRow("highest") << "65535" << 65535;
        QTest::newRow("zero") << "0" << -1;
        QTest::newRow("too big") << "65536" << -1;
        // 4294967318 is 2^32 + 22, so wrapping in 32 bits would give 22; it must be refused.
        QTest::newRow("far too big") << "4294967318" << -1;
        QTest::newRow("sign") << "+22" << -1;
        QTest::newRow("negative") << "-22" << -1;
        QTest::newRow("shell") << "22;ls" << -1;
        QTest::newRow("blank inside") << "2 2" << -1;
        QTest::newRow("arabic-indic digits") << QStringLiteral("\u0662\u0662") << -1;
        QTest::newRow("fullwidth digits") << QStringLiteral("\uff12\uff12") << -1;
        QTest::newRow("hex") << "0x16" << -1;
    }

    void portRule()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        const std::optional<quint16> parsed = parsePort(text);
        QCOMPARE(parsed.has_value() ? int(*parsed) : -1, port);
    }

    void protocolNames()
    {
        // protocolFromName ignores case, as "RDP" shows, and returns nullopt for a name it does
        // not know.
        QCOMPARE(protocolFromName(u"RDP"), std::optional<Protocol>(Protocol::Rdp));
        QCOMPARE(protocolFromName(u"ssh"), std::optional<Protocol>(Protocol::Ssh));
        QCOMPARE(protocolFromName(u"telnet"), std::nullopt);
        QCOMPARE(protocolName(Protocol::Rdp), QLatin1StringView("rdp"));
        QCOMPARE(defaultPort(Protocol::Rdp), quint16(3389));
        QCOMPARE(defaultPort(Protocol::Ssh), quint16(22));
        // An IPv6 literal is bracketed so that the colon before the port is not taken for one of
        // the address's own colons.
        QCOMPARE(hostWithPort(QStringLiteral("::1"), 22), QStringLiteral("[::1]:22"));
        QCOMPARE(hostWithPort(QStringLiteral("web"), 2222), QStringLiteral("web:2222"));
    }

    void largeRecord()
    {
        // A 1 MiB script must survive both the write and the read in full.
        const QString big(1024 * 1024, QLatin1Char('s'));
        const QString record = writeJsonRecord({{QStringLiteral("script"), big}});
        QCOMPARE(SessionRecord::fromJson(record).script, big);
    }

    // A record goes back to the file as the session dialog has always written
    // it, and what Korvane does not know (a newer version's members, of any
    // JSON type) goes back with it, unchanged, after Korvane's own, by name.
    void recordsWriteBackWhatTheyRead_data()
    {
        // Known members are written in a fixed order: cid, sid, svnm, svip, svport, userid,
        // password, script, then stype and keytype. Missing known members are written as "", but
        // stype and keytype are written only when they were read. Extras follow sorted by name
        // (jump, none, on, opts, tags, weight), each with its JSON value as it was, null and
        // true/false included.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        const QString full = QStringLiteral(
            "{\"cid\":\"c\",\"sid\":\"s\",\"svnm\":\"웹 \\/ 1\",\"svip\":\"10.0.0.5\",\"svport\":\"22\","
            "\"userid\":\"u\",\"password\":\"p\\\"w\",\"script\":\"a\\r\\nb\",\"stype\":\"ssh\",\"keytype\":\"password\"}");
        QTest::newRow("the dialog's own record") << full << full;
        QTest::newRow("members of a newer version")
            << QStringLiteral("{\"cid\":\"c\",\"sid\":\"s\",\"jump\":\"bastion\",\"svnm\":\"n\",\"tags\":[\"a\",1],"
                              "\"opts\":{\"x\":true},\"weight\":2.5,\"on\":false,\"none\":null,\"stype\":\"rdp\"}")
            << QStringLiteral("{\"cid\":\"c\",\"sid\":\"s\",\"svnm\":\"n\",\"svip\":\"\",\"svport\":\"\",\"userid\":\"\","
                              "\"password\":\"\",\"script\":\"\",\"stype\":\"rdp\",\"jump\":\"bastion\",\"none\":null,\"on\":false,"
                              "\"opts\":{\"x\":true},\"tags\":[\"a\",1],\"weight\":2.5}");
        // A port text with a blank and leading zero, "SSH2" and "key" are written back exactly as
        // spelled, because none of those members was changed.
        QTest::newRow("spellings Korvane does not write")
            << QStringLiteral("{\"svport\":\" 022\",\"stype\":\"SSH2\",\"keytype\":\"key\"}")
            << QStringLiteral(
                   "{\"cid\":\"\",\"sid\":\"\",\"svnm\":\"\",\"svip\":\"\",\"svport\":\" 022\",\"userid\":\"\","
                   "\"password\":\"\",\"script\":\"\",\"stype\":\"SSH2\",\"keytype\":\"key\"}");
        QTest::newRow("a port that is no port number")
            << QStringLiteral("{\"svport\":\"22;ls\",\"stype\":\"rdp\",\"keytype\":\"ppk\",\"password\":\"k.ppk\"}")
            << QStringLiteral(
                   "{\"cid\":\"\",\"sid\":\"\",\"svnm\":\"\",\"svip\":\"\",\"svport\":\"22;ls\",\"userid\":\"\","
                   "\"password\":\"k.ppk\",\"script\":\"\",\"stype\":\"rdp\",\"keytype\":\"ppk\"}");
        // A numeric port is written back as the string "2222".
        QTest::newRow("a number where text is usual")
            << QStringLiteral("{\"svport\":2222}")
            << QStringLiteral("{\"cid\":\"\",\"sid\":\"\",\"svnm\":\"\",\"svip\":\"\",\"svport\":\"2222\",\"userid\":\"\","
                              "\"password\":\"\",\"script\":\"\"}");
    }

    void recordsWriteBackWhatTheyRead()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        const SessionRecord record = SessionRecord::fromJson(text);
        QCOMPARE(record.toJson(), written);
        // Written back, it reads as the same record, extras included.
        const SessionRecord again = SessionRecord::fromJson(record.toJson());
        QCOMPARE(again.toJson(), written);
        QCOMPARE(again.extra.size(), record.extra.size());
    }

    void folderRecordsWriteBackWhatTheyRead()
    {
        // The escaped "\/" reads as "/" in the name and is written back as "\/". The parent member
        // is kept, and unreadable text gives only empty cid, cname and expand.
        const QString text = QStringLiteral("{\"cid\":\"f\",\"cname\":\"서버 \\/ Web\",\"expand\":\"1\",\"parent\":\"g\"}");
        const FolderRecord folder = FolderRecord::fromJson(text);
        QCOMPARE(folder.key, QStringLiteral("f"));
        QCOMPARE(folder.name, QStringLiteral("서버 / Web"));
        QCOMPARE(folder.toJson(), text);
        QCOMPARE(FolderRecord::fromJson(QStringLiteral("[1]")).toJson(),
                 QStringLiteral("{\"cid\":\"\",\"cname\":\"\",\"expand\":\"\"}"));
    }

    void keyFile_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("resolved");

        // A bare file name resolves into the "key" folder beside the session file; an absolute
        // path, or a relative path with a folder part, is returned as given.
        QTest::newRow("bare name") << "id.ppk" << "/home/u/sessions/key/id.ppk";
        QTest::newRow("absolute path") << "/srv/keys/id.ppk" << "/srv/keys/id.ppk";
        QTest::newRow("relative path") << "keys/id.ppk" << "keys/id.ppk";
    }

    void keyFile()
    {
        QFETCH(QString, value);
        QFETCH(QString, resolved);
        QCOMPARE(resolveKeyFile(QStringLiteral("/home/u/sessions/kvn_20261212.dat"), value), resolved);
    }
};

// Generates a main() that runs every slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSessionRecord)
#include "tst_sessionRecord.moc"
