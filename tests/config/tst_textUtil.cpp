/*
 * Tests text helpers and the SSH client defaults writer: splitting text on a separator, turning
 * comma-separated numbers into a rectangle and back, reading array items out of range, and
 * setSshClientDefaults, which makes or updates the default-session file under a home folder and
 * leaves that file alone when it already holds its values.
 */
#include "config/SshDefaults.h"
#include "config/TextUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace korvane;

class TestTextUtil : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        // Adjacent and leading separators give empty pieces, a single trailing separator gives
        // none, and empty text gives an empty list.
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("one") << "a" << QStringList{"a"};
        QTest::newRow("adjacent separators") << "a,,b" << QStringList{"a", "", "b"};
        QTest::newRow("trailing separator") << "a,b," << QStringList{"a", "b"};
        QTest::newRow("leading separator") << ",a" << QStringList{"", "a"};
    }

    void splitText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(korvane::splitText(text, QLatin1Char(',')), pieces);
    }

    void textToRect_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("rect");
        QTest::newRow("four numbers") << "10,20,800,600" << QList<int>{10, 20, 800, 600};
        QTest::newRow("off screen") << "-32000,-32000,800,600" << QList<int>{-32000, -32000, 800, 600};
        // Fields are taken in order as left, top, right, bottom; missing ones and words that are
        // not numbers become 0, so "a,5,big,7" gives 0, 5, 0, 7.
        QTest::newRow("two numbers") << "100,100" << QList<int>{100, 100, 0, 0};
        QTest::newRow("words") << "a,5,big,7" << QList<int>{0, 5, 0, 7};
        QTest::newRow("empty") << "" << QList<int>{0, 0, 0, 0};
    }

    void textToRect()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, rect);
        const TextRect r = korvane::textToRect(text);
        QCOMPARE((QList<int>{r.left, r.top, r.right, r.bottom}), rect);
        // arrayItem returns an empty string for an index past either end, here 1 and -1 on a
        // one-item list.
        QCOMPARE(arrayItem({QStringLiteral("x")}, 1), QString());
        QCOMPARE(arrayItem({QStringLiteral("x")}, -1), QString());
    }

    void rectRoundTrip()
    {
        // Negative coordinates survive the text form in both directions.
        QCOMPARE(rectToText({-5, 7, 1242, 752}), QStringLiteral("-5,7,1242,752"));
        const TextRect r = korvane::textToRect(rectToText({-5, 7, 1242, 752}));
        QCOMPARE((QList<int>{r.left, r.top, r.right, r.bottom}), (QList<int>{-5, 7, 1242, 752}));
    }

    void sshClientDefaults()
    {
        QTemporaryDir home;
        // The file lies two folders deep inside the fresh home, and neither folder exists yet.
        const QString file = home.filePath(QStringLiteral(".putty/sessions/Default%20Settings"));

        // Missing folder and file: both are made.
        QVERIFY(setSshClientDefaults(home.path()));
        QCOMPARE(QFile(file).exists(), true);

        // Existing values are replaced, other lines kept in their order.
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Only WarnOnClose, Beep and FontQuality differ from the expected result; the other
            // lines must keep their values and their places.
            f.write("HostName=\nWarnOnClose=1\nTerminalType=xterm\nBeep=1\nFontQuality=0\nBeepInd=0\n");
        }
        QVERIFY(setSshClientDefaults(home.path()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("HostName=\nWarnOnClose=0\nTerminalType=xterm\nBeep=0\nFontQuality=3\nBeepInd=0\n"));

        // A file that already holds the values is not written again (a write
        // would put a new file in its place).
        struct stat written {};
        // Inode and modification nanoseconds are compared, since a file written anew gets a new
        // inode or a new time.
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &written), 0);
        QVERIFY(setSshClientDefaults(home.path()));
        struct stat again {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &again), 0);
        QCOMPARE(again.st_ino, written.st_ino);
        QCOMPARE(again.st_mtim.tv_nsec, written.st_mtim.tv_nsec);
    }
};

QTEST_GUILESS_MAIN(TestTextUtil)
#include "tst_textUtil.moc"
