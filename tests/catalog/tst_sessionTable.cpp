// The packed session table against a plain list of records going through the
// same changes: every record must come back as it went in, and the key index
// must find each key's row through removals (the last row fills the gap),
// changes of key, folder moves and the compaction of texts. Keys come from a
// small pool, so that a removed key comes back and probe chains grow long.

#include "catalog/SessionTable.h"

#include <QJsonValue>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace korvane::catalog;

class TestSessionTable : public QObject {
    Q_OBJECT

private:
    static QString text(QRandomGenerator& random)
    {
        static const QString pieces[] = {
            QString(), QStringLiteral("web-01"), QStringLiteral("개발 서버"), QStringLiteral("emoji \U0001F5A5"),
            QStringLiteral("127.0.0.1"), QStringLiteral("p@ss/word\\\"x\""), QStringLiteral("line\r\nnext"),
        };
        switch (random.bounded(8)) {
        case 0: // long enough for a length of two and three bytes, and for compaction
            return QString(random.bounded(2) ? 200 : 20000, QChar(u'가' + random.bounded(100)));
        default:
            return pieces[random.bounded(static_cast<int>(std::size(pieces)))];
        }
    }

    static SessionRecord record(QRandomGenerator& random, const QString& key)
    {
        SessionRecord r;
        r.key = key;
        r.folderKey = QStringLiteral("folder-%1").arg(random.bounded(4));
        r.name = text(random);
        r.address = text(random);
        r.user = random.bounded(3) ? QStringLiteral("admin") : text(random);
        r.script = random.bounded(4) ? QString() : text(random);
        // As files spell them, Korvane's own spelling and others'.
        const char* const ports[] = {"22", "", "022", "22;ls"};
        const char* const types[] = {"ssh", "rdp", "", "SSH2"};
        const char* const keyTypes[] = {"password", "", "ppk"};
        r.setStoredTexts({QString::fromLatin1(ports[random.bounded(4)]), text(random),
                          QString::fromLatin1(types[random.bounded(4)]),
                          QString::fromLatin1(keyTypes[random.bounded(3)])});
        if (random.bounded(4) == 0)
            r.port = quint16(random.bounded(1, 65536)); // set here: written in Korvane's form
        if (random.bounded(10) == 0)
            r.extra = {{QStringLiteral("zzNewer"), QJsonValue(random.bounded(100))}};
        return r;
    }

private Q_SLOTS:
    void followsAPlainList_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("steps");
        QTest::newRow("few keys") << 1u << 6 << 3000;
        QTest::newRow("some keys") << 2u << 300 << 6000;
        QTest::newRow("many keys") << 3u << 5000 << 12000;
    }

    void followsAPlainList()
    {
        QFETCH(quint32, seed);
        QFETCH(int, keys);
        QFETCH(int, steps);
        QRandomGenerator random(seed);
        SessionTable table;
        QList<SessionRecord> plain;
        // A key of the pool that no row has, if one is found quickly.
        const auto freeKey = [&]() -> QString {
            for (int attempt = 0; attempt < 20; ++attempt) {
                const QString key = QStringLiteral("key-%1").arg(random.bounded(keys));
                if (!std::any_of(plain.cbegin(), plain.cend(), [&](const SessionRecord& r) { return r.key == key; }))
                    return key;
            }
            return {};
        };

        for (int step = 0; step < steps; ++step) {
            const int what = plain.isEmpty() ? 0 : random.bounded(10);
            const auto row = plain.isEmpty() ? 0 : static_cast<qsizetype>(random.bounded(static_cast<int>(plain.size())));
            if (what < 4) {
                const QString key = freeKey();
                if (key.isEmpty())
                    continue;
                const SessionRecord r = record(random, key);
                table.append(r);
                plain.append(r);
            } else if (what < 6) {
                // Mostly the same key; now and then another one.
                const QString other = random.bounded(5) ? QString() : freeKey();
                const SessionRecord r = record(random, other.isEmpty() ? plain.at(row).key : other);
                table.replace(row, r);
                plain[row] = r;
            } else if (what < 9) {
                table.removeAt(row);
                plain[row] = plain.constLast();
                plain.removeLast();
            } else {
                const QString folder = QStringLiteral("folder-%1").arg(random.bounded(6));
                table.setFolderKey(row, folder);
                plain[row].folderKey = folder;
            }

            QCOMPARE(table.size(), plain.size());
            if (step % 97 != 0 && step != steps - 1)
                continue;
            // Every record whole, its parts, and each key at its row.
            QHash<QString, qsizetype> rowOf;
            for (qsizetype i = 0; i < plain.size(); ++i) {
                const SessionRecord& expected = plain.at(i);
                QCOMPARE(table.at(i).toJson(), expected.toJson());
                QCOMPARE(table.key(i), expected.key);
                QCOMPARE(table.folderKey(i), expected.folderKey);
                QCOMPARE(table.name(i), expected.name);
                QCOMPARE(table.isRdp(i), expected.isRdp());
                rowOf.insert(expected.key, i);
            }
            for (int k = 0; k < keys; ++k) {
                const QString key = QStringLiteral("key-%1").arg(k);
                QCOMPARE(table.indexOf(key), rowOf.value(key, -1));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSessionTable)
#include "tst_sessionTable.moc"
