#include "catalog/SessionRecord.h"

#include <QRegularExpression>
#include <QTest>

using namespace korvane::catalog;

class TestSessionRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createKeyIsNewLowerCaseGuid()
    {
        const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        const QString a = CreateKey();
        const QString b = CreateKey();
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
        QTest::newRow("path") << "C:\\keys\\id.ppk" << "{\"v\":\"C:\\\\keys\\\\id.ppk\"}";
    }

    void writerEscapes()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        const QString record = WriteJSONRecord({{QStringLiteral("v"), value}});
        QCOMPARE(record, written);
        // Whatever is written reads back as it was given.
        QCOMPARE(GetJSONValue(record, QStringLiteral("v")), value);
    }

    void recordKeepsMemberOrder()
    {
        const QString record = WriteJSONRecord({{QStringLiteral("cid"), QStringLiteral("k")},
                                                {QStringLiteral("cname"), QStringLiteral("Lab")},
                                                {QStringLiteral("expand"), QString()}});
        QCOMPARE(record, QStringLiteral("{\"cid\":\"k\",\"cname\":\"Lab\",\"expand\":\"\"}"));
    }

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
        QCOMPARE(GetJSONValue(text, member), value);

        SessionRecord record;
        record.SetData(text);
        QCOMPARE(record.Data(), text);
        QCOMPARE(record.GetString(member), value);
    }

    void unreadableRecordReadsAsEmptySsh()
    {
        SessionRecord record;
        record.SetData(QStringLiteral("{\"svnm\":\"a\",\"stype\":\"rdp\",\"keytype\":\"ppk\"}"));
        QVERIFY(record.Json().has_value());
        QVERIFY(record.IsRDP());
        QVERIFY(record.UsesKeyFile());

        // Assigning new text replaces the parsed record.
        record.SetData(QStringLiteral("\xff garbage"));
        QVERIFY(!record.Json().has_value());
        QCOMPARE(record.GetString(QStringLiteral("svnm")), QString());
        QVERIFY(!record.IsRDP());
        QVERIFY(!record.UsesKeyFile());

        record.SetData(QStringLiteral("{\"svnm\":\"a\",\"stype\":\"SSH2\"}"));
        QVERIFY(!record.IsRDP()); // anything but "rdp" is SSH
    }

    void largeRecord()
    {
        const QString big(1024 * 1024, QLatin1Char('s'));
        const QString record = WriteJSONRecord({{QStringLiteral("script"), big}});
        SessionRecord item;
        item.SetData(record);
        QCOMPARE(item.GetString(QStringLiteral("script")), big);
    }

    void keyFile_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("resolved");

        QTest::newRow("bare name") << "id.ppk" << "/home/u/sessions/key/id.ppk";
        QTest::newRow("absolute path") << "/srv/keys/id.ppk" << "/srv/keys/id.ppk";
        QTest::newRow("relative path") << "keys/id.ppk" << "keys/id.ppk";
    }

    void keyFile()
    {
        QFETCH(QString, value);
        QFETCH(QString, resolved);
        QCOMPARE(ResolveKeyFile(QStringLiteral("/home/u/sessions/kvn_20261212.dat"), value), resolved);
    }
};

QTEST_GUILESS_MAIN(TestSessionRecord)
#include "tst_sessionRecord.moc"
