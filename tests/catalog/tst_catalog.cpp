// The catalogue's folders in folders and its changes to many at once, against
// a real session file: what the file holds afterwards is read back raw.

#include "StoreFixture.h"

#include "catalog/Catalog.h"
#include "catalog/SessionLookup.h"
#include "catalog/SessionStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;
using namespace korvane::catalog;

namespace {

FolderRecord folderRecord(const QString& key, const QString& name, const QString& parent = {})
{
    FolderRecord record;
    record.key = key;
    record.name = name;
    record.parentKey = parent;
    return record;
}

SessionRecord sessionRecord(const QString& key, const QString& folder, const QString& name)
{
    SessionRecord record;
    record.key = key;
    record.folderKey = folder;
    record.name = name;
    record.address = QStringLiteral("127.0.0.1");
    record.protocol = Protocol::Ssh;
    return record;
}

// "KEY>PARENT" of every folder row and "KEY@FOLDER" of every session row as
// both the key column and the record say (they must agree), sorted.
QStringList fileLayout(const QString& file)
{
    QStringList layout;
    for (const QString& row : test::readRows(file, test::kCipher, QStringLiteral("SELECT CID, DATA FROM CATEGORY"))) {
        const QString key = row.section(QLatin1Char('|'), 0, 0);
        const FolderRecord record = FolderRecord::fromJson(row.section(QLatin1Char('|'), 1));
        layout << key + QLatin1Char('>') + record.parentKey;
    }
    for (const QString& row :
         test::readRows(file, test::kCipher, QStringLiteral("SELECT SID, CID, DATA FROM SESSION"))) {
        const QString key = row.section(QLatin1Char('|'), 0, 0);
        const QString column = row.section(QLatin1Char('|'), 1, 1);
        const SessionRecord record = SessionRecord::fromJson(row.section(QLatin1Char('|'), 2));
        layout << key + QLatin1Char('@') + column + (record.folderKey == column ? QString() : QStringLiteral("!="));
    }
    layout.sort();
    return layout;
}

} // namespace

class TestCatalog : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<Catalog> m_catalog;

    // site ─ prod ─ web (s1, s2)
    //      └ dev (s3)
    // other (s4)
    void fill()
    {
        QString error;
        for (const FolderRecord& folder :
             {folderRecord("site", "Site"), folderRecord("prod", "Prod", "site"), folderRecord("web", "Web", "prod"),
              folderRecord("dev", "Dev", "site"), folderRecord("other", "Other")})
            QVERIFY2(m_catalog->saveFolder(folder, &error), qPrintable(error));
        for (const SessionRecord& session :
             {sessionRecord("s1", "web", "one"), sessionRecord("s2", "web", "two"), sessionRecord("s3", "dev", "three"),
              sessionRecord("s4", "other", "four")})
            QVERIFY2(m_catalog->saveSession(session, &error), qPrintable(error));
        QVERIFY(m_catalog->saveNote(QStringLiteral("s1"), QStringLiteral("first note"), &error));
    }

private Q_SLOTS:
    void init()
    {
        m_file = m_dir.filePath(QStringLiteral("organise.dat"));
        QFile::remove(m_file);
        m_catalog = std::make_unique<Catalog>(test::kCipher);
        QString error;
        QVERIFY2(m_catalog->create(m_file, &error), qPrintable(error));
        fill();
    }

    void cleanup()
    {
        testing::setBatchStatementHook({});
        m_catalog.reset();
    }

    void parentsAndCircles()
    {
        QCOMPARE(m_catalog->parentOf(QStringLiteral("web")), QStringLiteral("prod"));
        QCOMPARE(m_catalog->parentOf(QStringLiteral("site")), QString());
        QVERIFY(m_catalog->isWithin(QStringLiteral("web"), QStringLiteral("site")));
        QVERIFY(!m_catalog->isWithin(QStringLiteral("site"), QStringLiteral("web")));

        // A file whose parents go round in a circle (written by hand) shows
        // those folders at the top level; a parent that is not in the file too.
        QString error;
        QVERIFY(m_catalog->saveFolder(folderRecord("a", "A", "b"), &error));
        QVERIFY(m_catalog->saveFolder(folderRecord("b", "B", "a"), &error));
        QVERIFY(m_catalog->saveFolder(folderRecord("c", "C", "gone"), &error));
        QVERIFY(m_catalog->load(m_file, &error));
        QCOMPARE(m_catalog->parentOf(QStringLiteral("a")), QString());
        QCOMPARE(m_catalog->parentOf(QStringLiteral("b")), QString());
        QCOMPARE(m_catalog->parentOf(QStringLiteral("c")), QString());
        QCOMPARE(m_catalog->parentOf(QStringLiteral("web")), QStringLiteral("prod"));
    }

    void move_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<QStringList>("after");

        const QStringList before = {"dev>site", "other>",     "prod>site", "s1@web", "s2@web",
                                    "s3@dev",   "s4@other",   "site>",     "web>prod"};
        QTest::newRow("sessions into another folder")
            << QStringList() << QStringList{"s1", "s3"} << "other" << true
            << QStringList{"dev>site", "other>", "prod>site", "s1@other", "s2@web", "s3@other", "s4@other",
                           "site>", "web>prod"};
        QTest::newRow("folder to the top level")
            << QStringList{"web"} << QStringList() << "" << true
            << QStringList{"dev>site", "other>", "prod>site", "s1@web", "s2@web", "s3@dev", "s4@other", "site>",
                           "web>"};
        QTest::newRow("folder and session together")
            << QStringList{"other"} << QStringList{"s2"} << "dev" << true
            << QStringList{"dev>site", "other>dev", "prod>site", "s1@web", "s2@dev", "s3@dev", "s4@other",
                           "site>", "web>prod"};
        QTest::newRow("folder into itself") << QStringList{"prod"} << QStringList() << "prod" << false << before;
        QTest::newRow("folder below itself") << QStringList{"site"} << QStringList() << "web" << false << before;
        QTest::newRow("one of many below itself: nothing moves")
            << QStringList{"other", "prod"} << QStringList{"s1"} << "web" << false << before;
        QTest::newRow("sessions to the top level") << QStringList() << QStringList{"s1"} << "" << false << before;
    }

    void move()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, sessions);
        QFETCH(QString, target);
        QFETCH(bool, moves);
        QFETCH(QStringList, after);

        const QStringList before = fileLayout(m_file);
        QString error;
        QCOMPARE(m_catalog->move({folders, sessions}, target, &error), moves);
        QCOMPARE(error.isEmpty(), moves);
        QCOMPARE(fileLayout(m_file), after);
        // Memory says what the file says.
        QString again;
        Catalog reread(test::kCipher);
        QVERIFY(reread.load(m_file, &again));
        for (const QString key : {"web", "other", "dev"})
            QCOMPARE(m_catalog->parentOf(key), reread.parentOf(key));
        for (const QString key : {"s1", "s2", "s3"})
            QCOMPARE(m_catalog->session(key)->folderKey, reread.session(key)->folderKey);

        QCOMPARE(m_catalog->canUndo(), moves);
        if (moves) {
            QVERIFY2(m_catalog->undo(&error), qPrintable(error));
            QCOMPARE(fileLayout(m_file), before);
            QVERIFY(!m_catalog->canUndo());
        }
    }

    void removeTakesEverythingBelowAndUndoBringsItBack()
    {
        RemovalCount count;
        QString error;
        const Selection chosen{{"prod"}, {"s4"}};
        QVERIFY2(m_catalog->countRemoval(chosen, &count, &error), qPrintable(error));
        QCOMPARE(count.folders, 2);  // prod, web
        QCOMPARE(count.sessions, 3); // s1, s2 and s4
        QCOMPARE(count.notes, 1);

        const QStringList before = fileLayout(m_file);
        QSignalSpy folderGone(m_catalog.get(), &Catalog::folderRemoved);
        QSignalSpy sessionGone(m_catalog.get(), &Catalog::sessionRemoved);
        QVERIFY2(m_catalog->remove(chosen, &error), qPrintable(error));
        QCOMPARE(fileLayout(m_file), (QStringList{"dev>site", "other>", "s3@dev", "site>"}));
        QVERIFY(!m_catalog->folder(QStringLiteral("web")) && !m_catalog->session(QStringLiteral("s1")));
        // Announced once at the top of what went.
        QCOMPARE(folderGone.size(), 1);
        QCOMPARE(sessionGone.size(), 1);

        QVERIFY2(m_catalog->undo(&error), qPrintable(error));
        QCOMPARE(fileLayout(m_file), before);
        QString note;
        QVERIFY(m_catalog->note(QStringLiteral("s1"), &note, &error));
        QCOMPARE(note, QStringLiteral("first note"));
        QCOMPARE(m_catalog->parentOf(QStringLiteral("web")), QStringLiteral("prod"));
    }

    void duplicateAndUndo()
    {
        QString error;
        QStringList copies;
        QVERIFY2(m_catalog->duplicateSessions({QStringLiteral("s1")}, &copies, &error), qPrintable(error));
        QCOMPARE(copies.size(), 1);
        const QString copyKey = copies.constFirst();
        const std::optional<SessionRecord> copy = m_catalog->session(copyKey);
        QVERIFY(copy && copyKey != QStringLiteral("s1"));
        QCOMPARE(copy->name, QStringLiteral("one (copy)"));
        QCOMPARE(copy->folderKey, QStringLiteral("web"));
        QCOMPARE(copy->address, m_catalog->session(QStringLiteral("s1"))->address);
        QVERIFY(fileLayout(m_file).contains(copyKey + QStringLiteral("@web")));
        // The notes come along.
        QString note;
        QVERIFY2(m_catalog->note(copyKey, &note, &error), qPrintable(error));
        QCOMPARE(note, QStringLiteral("first note"));
        QVERIFY(m_catalog->undo(&error));
        QVERIFY(!m_catalog->session(copyKey));
        QVERIFY2(m_catalog->note(copyKey, &note, &error), qPrintable(error));
        QCOMPARE(note, QString());
        QVERIFY(!fileLayout(m_file).join(' ').contains(copyKey));
    }

    // A failure after the first statement of a batch leaves the file and the
    // catalogue as they were.
    void failureInTheMiddleChangesNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("move") << "move";
        QTest::newRow("remove") << "remove";
    }

    void failureInTheMiddleChangesNothing()
    {
        QFETCH(QString, operation);
        const QStringList before = fileLayout(m_file);
        testing::setBatchStatementHook([](int statement) {
            if (statement == 2)
                throw DbError(QStringLiteral("injected failure"));
        });
        QString error;
        const Selection chosen{{"web"}, {"s3", "s4"}};
        const bool done =
            operation == QLatin1String("move") ? m_catalog->move(chosen, QStringLiteral("other"), &error)
                                               : m_catalog->remove(chosen, &error);
        testing::setBatchStatementHook({});
        QVERIFY(!done);
        QVERIFY(error.contains(QStringLiteral("injected failure")));
        QCOMPARE(fileLayout(m_file), before);
        QCOMPARE(m_catalog->parentOf(QStringLiteral("web")), QStringLiteral("prod"));
        QVERIFY(m_catalog->session(QStringLiteral("s4")));
        QCOMPARE(m_catalog->session(QStringLiteral("s3"))->folderKey, QStringLiteral("dev"));
        QVERIFY(!m_catalog->canUndo());
    }

    // A folder record of the older shape (no parent member) reads as a
    // top-level folder, and one written now keeps the members it had.
    void folderRecordShapes_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("written");
        QTest::newRow("older shape") << R"({"cid":"k","cname":"n","expand":""})" << ""
                                     << R"({"cid":"k","cname":"n","expand":""})";
        QTest::newRow("with parent") << R"({"cid":"k","cname":"n","expand":"","pcid":"p"})" << "p"
                                     << R"({"cid":"k","cname":"n","expand":"","pcid":"p"})";
        QTest::newRow("unknown member kept") << R"({"cid":"k","cname":"n","pcid":"p","x":1})" << "p"
                                             << R"({"cid":"k","cname":"n","expand":"","pcid":"p","x":1})";
    }

    void folderRecordShapes()
    {
        QFETCH(QString, json);
        QFETCH(QString, parent);
        QFETCH(QString, written);
        const FolderRecord fast = FolderRecord::fromJson(QByteArrayView(json.toUtf8()));
        const FolderRecord slow = FolderRecord::fromJson(json);
        QCOMPARE(fast.parentKey, parent);
        QCOMPARE(slow.parentKey, parent);
        QCOMPARE(fast.toJson(), written);
    }

    // A name typed outside the program finds one session or says which it may be; it never picks one of several.
    void findSessionByName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QStringList>("candidates");
        QTest::newRow("key") << "s3" << "s3" << QStringList();
        QTest::newRow("name") << "one" << "s1" << QStringList();
        QTest::newRow("full path") << "Site/Prod/Web/one" << "s1" << QStringList();
        QTest::newRow("end of the path") << "Web/one" << "s1" << QStringList();
        QTest::newRow("other case") << "web/ONE" << "s1" << QStringList();
        QTest::newRow("same name twice: ambiguous") << "two" << "" << QStringList{"s2", "s5"};
        QTest::newRow("folder tells them apart") << "Dev/two" << "s5" << QStringList();
        QTest::newRow("exact case wins") << "Four" << "s6" << QStringList();
        QTest::newRow("case alone is ambiguous") << "FOUR" << "" << QStringList{"s4", "s6"};
        QTest::newRow("name holding a slash") << "a/b" << "s7" << QStringList();
        QTest::newRow("unknown path: names like it") << "Site/two" << "" << QStringList{"s2", "s5"};
        QTest::newRow("unknown: part of a name") << "ou" << "" << QStringList{"s4", "s6"};
        QTest::newRow("unknown, nothing like it") << "web99" << "" << QStringList();
        QTest::newRow("empty") << "  " << "" << QStringList();
    }
    void findSessionByName()
    {
        QString error;
        for (const SessionRecord& session : {sessionRecord("s5", "dev", "two"), sessionRecord("s6", "other", "Four"),
                                             sessionRecord("s7", "other", "a/b")})
            QVERIFY2(m_catalog->saveSession(session, &error), qPrintable(error));
        QFETCH(QString, text);
        QFETCH(QString, found);
        QFETCH(QStringList, candidates);
        const SessionLookup lookup = findSession(*m_catalog, text);
        QCOMPARE(lookup.key, found);
        QCOMPARE(lookup.candidates, candidates);
        // Several matches are told apart from names that only resemble the text.
        QCOMPARE(lookup.ambiguous, QByteArray(QTest::currentDataTag()).contains("ambiguous"));
        if (!candidates.isEmpty())
            QVERIFY(describeCandidates(*m_catalog, candidates).first().startsWith(
                sessionPath(*m_catalog, candidates.first()) + QStringLiteral("  (")));
        QCOMPARE(sessionPath(*m_catalog, QStringLiteral("s1")), QStringLiteral("Site/Prod/Web/one"));
    }
};

QTEST_GUILESS_MAIN(TestCatalog)
#include "tst_catalog.moc"
