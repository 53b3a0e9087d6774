// The note text format: what the writer stores, and what the reader makes of
// anything that may be found in SESSION.NOTE.

#include "catalog/NoteCodec.h"

#include <QTest>

using namespace korvane::catalog;

using TabList = QList<NoteTab>;
// Registers NoteTab with Qt's meta-type system, so that TabList can serve as a QTest data column
// through addColumn and QFETCH.
Q_DECLARE_METATYPE(NoteTab)

namespace QTest {
// Lets a failing QCOMPARE on tabs print each one as {name|text}, so a mismatch shows both members;
// QTest frees the buffer that QTest::toString returns.
template <> char* toString(const NoteTab& tab)
{
    return QTest::toString(QStringLiteral("{%1|%2}").arg(tab.name, tab.text));
}
} // namespace QTest

namespace {

// The tabs read from a stored note; a refused note reads as one tab that
// shows why, so that a comparison prints it.
TabList tabsOf(const QString& stored)
{
    TabList tabs;
    QString error;
    // On refusal the tabs argument is left as it was, as the unreadable slot checks, so the local
    // list stays empty and only the error text is used.
    if (!readNoteText(stored, &tabs, &error))
        return {{QStringLiteral("(refused)"), error}};
    return tabs;
}

} // namespace

// Table-driven cases for writeNoteText, readNoteText and notePlainText; each _data slot fills rows
// that the slot of the same name without the suffix fetches and checks.
class TestNoteCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void write_data()
    {
        QTest::addColumn<TabList>("tabs");
        QTest::addColumn<QString>("stored");

        QTest::newRow("empty default tab") << TabList{{QStringLiteral("Default"), QString()}}
                                           << QStringLiteral("[{\"name\":\"Default\",\"text\":\"\"}]");
        QTest::newRow("two lines") << TabList{{QStringLiteral("Default"), QStringLiteral("a\r\nb")}}
                                   << QStringLiteral("[{\"name\":\"Default\",\"text\":\"a\\r\\nb\"}]");
        QTest::newRow("Korean upper-case hex")
            << TabList{{QStringLiteral("메모"), QStringLiteral("서버 점검")}}
            << QStringLiteral("[{\"name\":\"\\uBA54\\uBAA8\",\"text\":\"\\uC11C\\uBC84 \\uC810\\uAC80\"}]");
        QTest::newRow("named escapes") << TabList{{QStringLiteral("q\"b\\s/"), QStringLiteral("\b\t\n\f\r")}}
                                       << QStringLiteral(
                                              "[{\"name\":\"q\\\"b\\\\s\\/\",\"text\":\"\\b\\t\\n\\f\\r\"}]");
        QTest::newRow("other control codes, 127 literal")
            << TabList{{QString(QChar(1)) + QChar(11) + QChar(31), QString(QChar(127)) + QChar(126)}}
            << QStringLiteral("[{\"name\":\"\\u0001\\u000B\\u001F\",\"text\":\"") + QChar(127) +
                   QStringLiteral("~\"}]");
        QTest::newRow("Latin-1 and surrogate pairs per unit")
            << TabList{{QStringLiteral("é"), QString::fromUtf8("\xF0\x9F\x98\x80")}}
            << QStringLiteral("[{\"name\":\"\\u00E9\",\"text\":\"\\uD83D\\uDE00\"}]");
        QTest::newRow("tabs in order, compact")
            << TabList{{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}}
            << QStringLiteral("[{\"name\":\"a\",\"text\":\"1\"},{\"name\":\"b\",\"text\":\"2\"}]");
    }

    // Each row is checked twice: the exact stored text, and that reading it back gives the tabs it
    // came from.
    void write()
    {
        QFETCH(TabList, tabs);
        QFETCH(QString, stored);
        const QString written = writeNoteText(tabs);
        QCOMPARE(written, stored);
        // Whatever was written reads back as the same tabs.
        QCOMPARE(tabsOf(written), tabs);
    }

    // An absent, blank or empty-array note yields one empty "Default" tab. A note that is not a
    // JSON array, including broken JSON, a lone object or a number, is kept whole as the text of a
    // "Default" tab. The reader also takes lower-case hex, literal non-ASCII characters and
    // escaped control codes.
    void read_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<TabList>("tabs");

        const NoteTab emptyDefault{QStringLiteral("Default"), QString()};
        QTest::newRow("no note") << QString() << TabList{emptyDefault};
        QTest::newRow("only blanks and breaks") << QStringLiteral(" \r\n\t ") << TabList{emptyDefault};
        QTest::newRow("empty array") << QStringLiteral(" [ ] ") << TabList{emptyDefault};

        // Leading and trailing blanks and the brackets stay in the text, because plain text is
        // taken untrimmed.
        const QString plain = QStringLiteral("  root pw in vault\r\n[see wiki]  ");
        QTest::newRow("plain text kept whole") << plain << TabList{{QStringLiteral("Default"), plain}};
        const QString broken = QStringLiteral("[{\"name\":\"a\",\"text\":\"b\"}");
        QTest::newRow("broken JSON as plain text") << broken << TabList{{QStringLiteral("Default"), broken}};
        const QString object = QStringLiteral("{\"name\":\"a\",\"text\":\"b\"}");
        QTest::newRow("object as plain text") << object << TabList{{QStringLiteral("Default"), object}};
        QTest::newRow("number as plain text")
            << QStringLiteral("42") << TabList{{QStringLiteral("Default"), QStringLiteral("42")}};

        QTest::newRow("lower-case and literal Korean")
            << QStringLiteral("[{\"name\":\"\\uba54\\uBAA8\",\"text\":\"점검\\/\\u000d\\u000A\"}]")
            << TabList{{QStringLiteral("메모"), QStringLiteral("점검/\r\n")}};
        // A missing or null name takes "Tab N", where N is the element's 1-based position among
        // all tabs; here the fourth element becomes "Tab 4" even though the third has its own
        // name. A missing or null text reads as empty.
        QTest::newRow("missing and null names by position")
            << QStringLiteral("[{\"text\":\"a\"},{\"name\":null,\"text\":\"b\"},{\"name\":\"c\"},{\"text\":null}]")
            << TabList{{QStringLiteral("Tab 1"), QStringLiteral("a")},
                       {QStringLiteral("Tab 2"), QStringLiteral("b")},
                       {QStringLiteral("c"), QString()},
                       {QStringLiteral("Tab 4"), QString()}};
        // Numbers become text: 7 reads as "7" and 1e3 as "1000".
        QTest::newRow("numbers as text") << QStringLiteral("[{\"name\":7,\"text\":1.5},{\"name\":-3,\"text\":1e3}]")
                                         << TabList{{QStringLiteral("7"), QStringLiteral("1.5")},
                                                    {QStringLiteral("-3"), QStringLiteral("1000")}};
        QTest::newRow("members in any order, others ignored")
            << QStringLiteral("[{\"text\":\"t\",\"colour\":1,\"name\":\"n\"}]")
            << TabList{{QStringLiteral("n"), QStringLiteral("t")}};
    }

    void read()
    {
        QFETCH(QString, stored);
        QFETCH(TabList, tabs);
        QCOMPARE(tabsOf(stored), tabs);
    }

    // An array whose element is not an object, or whose name or text is an array, object or
    // true/false value, is refused rather than read as plain text. The "mentions" column is a
    // fragment that the error must contain, naming the 1-based tab and the JSON type.
    void unreadable_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("mentions");

        QTest::newRow("element is a number") << QStringLiteral("[1]") << QStringLiteral("tab 1 is a number");
        QTest::newRow("second element is a text")
            << QStringLiteral("[{\"name\":\"a\"},\"b\"]") << QStringLiteral("tab 2 is a text");
        QTest::newRow("element is null") << QStringLiteral("[null]") << QStringLiteral("tab 1 is null");
        QTest::newRow("element is an array") << QStringLiteral("[[]]") << QStringLiteral("tab 1 is an array");
        QTest::newRow("name is an array")
            << QStringLiteral("[{\"name\":[\"a\"]}]") << QStringLiteral("\"name\" of tab 1 is an array");
        QTest::newRow("text is an object")
            << QStringLiteral("[{\"name\":\"a\",\"text\":{}}]") << QStringLiteral("\"text\" of tab 1 is an object");
        QTest::newRow("name is true") << QStringLiteral("[{\"name\":true}]")
                                      << QStringLiteral("\"name\" of tab 1 is a true/false value");
    }

    void unreadable()
    {
        QFETCH(QString, stored);
        QFETCH(QString, mentions);
        // The list is filled with a sentinel tab before the read, so the last check proves that a
        // refused read leaves the caller's tabs untouched.
        const TabList before{{QStringLiteral("kept"), QStringLiteral("as it was")}};
        TabList tabs = before;
        QString error;
        QVERIFY2(!readNoteText(stored, &tabs, &error), "an unreadable note was accepted");
        QVERIFY2(error.contains(mentions), qPrintable(error));
        QCOMPARE(tabs, before);
    }

    // A note as the find box finds it and `korvane export` writes it.
    void plainText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");

        QTest::newRow("no note") << QString() << QString();
        QTest::newRow("plain-text note") << QStringLiteral("line 1\nline 2") << QStringLiteral("line 1\nline 2");
        // A single tab named "Default" gives just its text. Any other name, or more than one tab,
        // gives each tab as its name line followed by its text.
        QTest::newRow("one tab under the default name: its text")
            << writeNoteText({{QStringLiteral("Default"), QStringLiteral("a")}}) << QStringLiteral("a");
        QTest::newRow("one named tab keeps its name")
            << writeNoteText({{QStringLiteral("Runbook"), QStringLiteral("promote")}})
            << QStringLiteral("Runbook\npromote");
        // Tabs are joined by an empty line: "Default\n1" + "\n\n" + "b\n2\n3".
        QTest::newRow("tabs parted by an empty line")
            << writeNoteText(
                   {{QStringLiteral("Default"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2\n3")}})
            << QStringLiteral("Default\n1\n\nb\n2\n3");
        // readNoteText refuses "[1]", so the plain text is the stored note unchanged.
        QTest::newRow("unreadable note as it is") << QStringLiteral("[1]") << QStringLiteral("[1]");
    }

    void plainText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QCOMPARE(notePlainText(stored), text);
    }

    // Every UTF-16 code unit survives a round trip, and the stored text stays ASCII.
    void everyCodeUnitRoundTrips()
    {
        // The string holds every unit from 1 to 0xFFFF, lone surrogates included; unit 0 is left
        // out.
        QString all;
        for (int unit = 1; unit <= 0xFFFF; ++unit)
            all += QChar(static_cast<char16_t>(unit));
        const TabList tabs{{all, all}};
        const QString written = writeNoteText(tabs);
        // Every written character must lie in 32..127; 127 is allowed because it is written raw
        // rather than escaped.
        for (const QChar ch : written)
            QVERIFY2(ch.unicode() >= 32 && ch.unicode() <= 127, qPrintable(QString::number(ch.unicode())));
        QCOMPARE(tabsOf(written), tabs);
    }
};

// Generates a main() that runs every slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestNoteCodec)
#include "tst_noteCodec.moc"
