/*
 * Tests the encrypted session store against real files in a temporary folder: creating a new
 * encrypted file with its schema, encrypting a plain SQLite file in place, upgrading an older
 * SESSION table, keyed writes and deletes, cursor walks, rollback on failure, bad files and the
 * read ahead of the session list. Each test points a SessionStore at a file with setSessionFile
 * and then calls initialize() or any select or save, which opens the file when needed. The helpers
 * below read rows back through the store's own cursor (select, value() and next() until atEnd(),
 * then close()), so every check also goes through that cursor. init() clears the encryption step
 * hook, and cleanup() empties the one shared folder, so no test sees another test's files or
 * failure hook.
 */
#include "StoreFixture.h"

#include "catalog/SessionStore.h"
#include "catalog/SessionRecord.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::catalog;
using namespace korvane::test;

namespace {

// Builds a plain file holding both tables and the CID index; tests append INSERT statements to
// these for their own rows.
const QStringList kBothTables = {
    QString::fromLatin1(kCreateCategorySql),
    QString::fromLatin1(kCreateSessionSql),
    QStringLiteral("create Index IX_CONFIG_CID on SESSION (CID)"),
};

// Returns the permission bits with setuid, setgid and sticky kept, e.g. owner read and write only
// gives 0600. If stat fails, st stays zero-initialised and the result is 0.
unsigned modeOf(const QString& file)
{
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    return st.st_mode & 07777u;
}

// Reads every row left in the store's open cursor, joining the named fields with '|', so the
// fields CID and DATA of a row c1/second give "c1|second". A NULL column reads as an empty string,
// so a session without a note ends in "|". The store is closed at the end, which the tests rely on
// when they check isOpen() afterwards.
QStringList walk(SessionStore& db, const QStringList& fields)
{
    QStringList rows;
    while (!db.atEnd()) {
        QStringList values;
        for (const QString& field : fields)
            values << db.value(field);
        rows << values.join(QLatin1Char('|'));
        db.next();
    }
    db.close();
    return rows;
}

// Sorted so that comparisons do not depend on the order in which the select returns rows.
QStringList categories(SessionStore& db)
{
    db.selectFolders();
    QStringList rows = walk(db, {QStringLiteral("CID"), QStringLiteral("DATA")});
    rows.sort();
    return rows;
}

// One string per session, SID|CID|DATA|NOTE, sorted like categories().
QStringList sessions(SessionStore& db)
{
    db.selectSessions();
    QStringList rows = walk(db, {QStringLiteral("SID"), QStringLiteral("CID"), QStringLiteral("DATA"),
                                 QStringLiteral("NOTE")});
    rows.sort();
    return rows;
}

// Dates a file's last change ten seconds back.
void setOld(const QString& path)
{
    // QFile::setFileTime needs an open file, hence the open in ReadWrite mode.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Ten seconds back makes the file old enough for the read ahead in
    // readAheadNeverServesStaleRows, which skips files that changed a moment ago.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
}

} // namespace

// One object runs every slot, so the temporary folder lives for the whole run and is emptied
// between tests rather than made anew.
class TestSessionStore : public QObject {
    Q_OBJECT

private:
    // Created once with the test object; tests compare folderEntries() against exact lists, so
    // cleanup() must leave it empty.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // A test that injects a failure into encryption and then stops at a failed check would
        // otherwise leave its hook in place for the next test.
        testing::setEncryptStepHook({});
    }

    void cleanup()
    {
        // Files made read-only by a test must not stop the folder's removal.
        for (const QString& name : folderEntries(m_dir.path())) {
            // ExeOwner matters for the "folder" case of badFiles, where bad.dat is a directory
            // whose entries must be reachable to remove it.
            QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFileInfo(path(name)).isDir() ? QDir(path(name)).removeRecursively() : QFile::remove(path(name));
        }
    }

    // Every other test depends on the SQL layer being SQLCipher; an empty version means the key
    // would be ignored.
    void cipherIsLinked() { QVERIFY2(!cipherVersion().isEmpty(), "SQLCipher must answer PRAGMA cipher_version"); }

    // initialize() creates the file, closes it again and sets its mode to 0600; the checks below
    // show its bytes carry no table name in the clear.
    void initCreatesEncryptedFileWithSchema()
    {
        const QString file = path(QStringLiteral("new.dat"));
        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.initialize();
        QVERIFY(!db.isOpen());

        QVERIFY(QFileInfo::exists(file));
        QVERIFY(!isPlainSQLite(file));
        QCOMPARE(modeOf(file), 0600u);
        QVERIFY(!fileBytes(file).contains("CATEGORY")); // nothing readable without the key

        // readRows opens the file separately with the key. chopped(1) drops the last character of
        // each CREATE constant, which the sql column of sqlite_master does not keep; the automatic
        // indexes of the UNIQUE and PRIMARY KEY columns have a NULL sql, hence the empty text
        // after the last '|'.
        const QStringList schema =
            readRows(file, kCipher, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
        QCOMPARE(schema,
                 QStringList({QStringLiteral("table|CATEGORY|") + QString::fromLatin1(kCreateCategorySql).chopped(1),
                              QStringLiteral("index|IX_CONFIG_CID|CREATE INDEX IX_CONFIG_CID on SESSION (CID)"), // SQLite rewrites the keywords
                              QStringLiteral("table|SESSION|") + QString::fromLatin1(kCreateSessionSql).chopped(1),
                              QStringLiteral("index|sqlite_autoindex_CATEGORY_1|"),
                              QStringLiteral("index|sqlite_autoindex_SESSION_1|")}));

        // A second initialize() finds everything in place and writes nothing.
        const QByteArray before = fileBytes(file);
        // Comparing the bytes and the folder listing shows that neither the file nor any side file
        // such as a journal was written.
        db.initialize();
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(folderEntries(m_dir.path()), QStringList{QStringLiteral("new.dat")});
    }

    // The plain file mixes Korean text, a NULL note and a user_version so the conversion can be
    // checked to carry each of them over unchanged.
    void plainFileIsEncryptedInPlace()
    {
        const QString file = path(QStringLiteral("plain.dat"));
        makePlainFile(file, kBothTables + QStringList{
            QStringLiteral("INSERT INTO CATEGORY VALUES ('c1', '{\"cid\":\"c1\",\"cname\":\"서버 모음\"}')"),
            QStringLiteral("INSERT INTO SESSION VALUES ('s1', 'c1', '{\"svnm\":\"웹 서버\"}', NULL)"),
            QStringLiteral("INSERT INTO SESSION VALUES ('s2', 'c1', '{\"svnm\":\"db\"}', '[{\"name\":\"메모\"}]')"),
            QStringLiteral("PRAGMA user_version = 7"),
        });
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QVERIFY(isPlainSQLite(file));

        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.initialize();

        QVERIFY(!isPlainSQLite(file));
        QCOMPARE(folderEntries(m_dir.path()), QStringList{QStringLiteral("plain.dat")}); // no temporary left
        QCOMPARE(modeOf(file), 0640u);
        // The header field user_version moves with the data, not only the tables' rows.
        QCOMPARE(readRows(file, kCipher, QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("7")});
        // Read back through the store after conversion: the UTF-8 text, the NULL note (empty after
        // the last '|') and both sessions are intact.
        QCOMPARE(categories(db), QStringList{QStringLiteral("c1|{\"cid\":\"c1\",\"cname\":\"서버 모음\"}")});
        QCOMPARE(sessions(db), QStringList({QStringLiteral("s1|c1|{\"svnm\":\"웹 서버\"}|"),
                                            QStringLiteral("s2|c1|{\"svnm\":\"db\"}|[{\"name\":\"메모\"}]")}));
    }

    // The older SESSION table has three columns; initialize() adds NOTE but does not create
    // IX_CONFIG_CID on such a file, and the new column is usable at once.
    void olderFileGetsNoteColumnButNoIndex()
    {
        const QString file = path(QStringLiteral("old.dat"));
        makePlainFile(file, {QString::fromLatin1(kCreateCategorySql),
                             QStringLiteral("CREATE TABLE SESSION(SID TEXT UNIQUE,CID TEXT,DATA TEXT, PRIMARY KEY(SID DESC))"),
                             QStringLiteral("INSERT INTO SESSION VALUES ('s1', 'c1', '{}')")});
        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.initialize();
        const QStringList columns = readRows(file, kCipher, QStringLiteral("PRAGMA table_info(SESSION)"));
        QCOMPARE(columns.size(), 4);
        QVERIFY(columns.last().startsWith(QStringLiteral("3|NOTE|TEXT|")));
        QVERIFY(readRows(file, kCipher, QStringLiteral("SELECT name FROM sqlite_master WHERE name='IX_CONFIG_CID'"))
                    .isEmpty());
        db.saveNote(QStringLiteral("s1"), QStringLiteral("n"));
        QCOMPARE(db.note(QStringLiteral("s1")), QStringLiteral("n"));
    }

    // Each block below checks one write path against the full table contents read back through the
    // cursor.
    void writeOperations()
    {
        SessionStore db(kCipher);
        db.setSessionFile(path(QStringLiteral("ops.dat")));
        db.initialize();

        // Insert or update by key: one row, the second DATA.
        db.saveFolder(QStringLiteral("c1"), QStringLiteral("first"));
        db.saveFolder(QStringLiteral("c1"), QStringLiteral("second"));
        db.saveFolder(QStringLiteral("c2"), QStringLiteral("other"));
        QCOMPARE(categories(db), QStringList({QStringLiteral("c1|second"), QStringLiteral("c2|other")}));

        // An existing session keeps its folder and its notes; only DATA changes.
        db.saveSession(QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("a"));
        db.saveNote(QStringLiteral("s1"), QStringLiteral("note"));
        db.saveSession(QStringLiteral("c2"), QStringLiteral("s1"), QStringLiteral("b"));
        db.saveSession(QStringLiteral("c2"), QStringLiteral("s2"), QStringLiteral("c"));
        // Traced: s1 was saved in c1 with DATA a and a note; the save into c2 with DATA b keeps c1
        // and the note, giving "s1|c1|b|note". s2 is new, so it takes c2 and an empty note.
        QCOMPARE(sessions(db), QStringList({QStringLiteral("s1|c1|b|note"), QStringLiteral("s2|c2|c|")}));

        // Notes: no row, no insert, and the caller learns it; a NULL note and a missing row read as empty.
        QVERIFY(!db.saveNote(QStringLiteral("nobody"), QStringLiteral("x")));
        // Still two rows: the failed saveNote did not create a row for "nobody".
        QCOMPARE(sessions(db).size(), 2);
        // Storing the same text again still counts as stored.
        QVERIFY(db.saveNote(QStringLiteral("s1"), QStringLiteral("note")));
        QCOMPARE(db.note(QStringLiteral("s2")), QString());
        QCOMPARE(db.note(QStringLiteral("nobody")), QString());
        QCOMPARE(db.note(QStringLiteral("s1")), QStringLiteral("note"));

        // Deleting a folder takes its sessions, notes included, and nothing else.
        db.saveSession(QStringLiteral("c1"), QStringLiteral("s3"), QStringLiteral("d"));
        // c1 holds s1 (with its note) and s3; both must go, while c2 and s2 stay.
        db.deleteFolder(QStringLiteral("c1"));
        QCOMPARE(categories(db), QStringList{QStringLiteral("c2|other")});
        QCOMPARE(sessions(db), QStringList{QStringLiteral("s2|c2|c|")});

        db.deleteSession(QStringLiteral("s2"));
        QVERIFY(sessions(db).isEmpty());
        // Every read above went through walk(), which closes the store, so nothing is left open.
        QVERIFY(!db.isOpen());
    }

    // Each value is used as a key and as data on every path: SQL quoting, parameter markers, an
    // embedded NUL, a lone surrogate, the empty string and a long run of '%'.
    void valuesAreBoundNotSpliced_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes and a statement") << QStringLiteral("x'); DROP TABLE CATEGORY; --\"");
        QTest::newRow("parameter names") << QStringLiteral(":CID :SID ?1 ?2 @DATA $NOTE");
        // The explicit length of 3 keeps the NUL inside the string; without it the string would
        // end at the NUL.
        QTest::newRow("embedded NUL") << QString::fromUtf16(u"a\0b", 3);
        // Six UTF-16 units: two Hangul syllables, a space, the lone surrogate, a space and one
        // more syllable.
        QTest::newRow("Korean and a stray surrogate") << QString::fromUtf16(u"서버 \xd800 끝", 6);
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("long") << QString(100000, QLatin1Char('%'));
    }

    // Every path that writes or looks up by key: the value comes back as it
    // went in, and nothing else in the file changes.
    void valuesAreBoundNotSpliced()
    {
        QFETCH(QString, value);
        const QString file = path(QStringLiteral("quotes.dat"));
        SessionStore db(kCipher);
        db.setSessionFile(file);
        // No initialize() call: the first save opens or creates the file on its own, and the
        // "other" folder is the row that must survive everything below.
        db.saveFolder(QStringLiteral("other"), QStringLiteral("kept"));
        // The stored text of a value, as SQLite keeps it (a stray surrogate becomes U+FFFD).
        const QString stored = QString::fromUtf8(value.toUtf8());

        // The same text serves as folder key, session key, folder key of the session, DATA and
        // note, so a value spliced into the SQL text would break more than one statement.
        db.saveFolder(value, value);
        db.saveSession(value, value, value);
        QVERIFY(db.saveNote(value, value));
        const auto sorted = [](QStringList rows) {
            rows.sort();
            return rows;
        };
        // For the empty value, stored is empty and the folder row reads "|", sorted with
        // "other|kept".
        QCOMPARE(categories(db), sorted({stored + QLatin1Char('|') + stored, QStringLiteral("other|kept")}));
        // All four columns of the single session hold the value: SID, CID, DATA and NOTE.
        QCOMPARE(sessions(db), QStringList{QStringList(4, stored).join(QLatin1Char('|'))});
        QCOMPARE(db.note(value), stored);
        QCOMPARE(db.notes({value}).value(value), stored);
        // allNotes() is keyed by the text read from the file, so the lookup uses stored, not the
        // value as passed in.
        QCOMPARE(db.allNotes().value(stored), stored);

        // The batch changes DATA of the existing session and folder; the session's note is passed
        // again and must come back as the value.
        StoreBatch batch;
        batch.putSession(value, value, QStringLiteral("again"), value);
        batch.putFolder(value, QStringLiteral("again"));
        db.apply(batch);
        QCOMPARE(categories(db), sorted({stored + QStringLiteral("|again"), QStringLiteral("other|kept")}));
        QCOMPARE(sessions(db),
                 QStringList{QStringList({stored, stored, QStringLiteral("again"), stored}).join(QLatin1Char('|'))});

        // Deleting the folder by the same key takes its session too and leaves the other folder
        // alone.
        db.deleteFolder(value);
        QCOMPARE(categories(db), QStringList{QStringLiteral("other|kept")});
        QVERIFY(sessions(db).isEmpty());
    }

    // A save of a key that is there changes that row in place: the same rowid,
    // the columns it does not write as they were. (A delete and an insert, as
    // INSERT OR REPLACE does, would give the row a new rowid and lose its note.)
    void saveOfAnExistingKeyKeepsItsRow()
    {
        const QString file = path(QStringLiteral("rows.dat"));
        SessionStore db(kCipher);
        db.setSessionFile(file);
        // Rows after each of them, so that a new row could not take the old rowid back.
        db.saveFolder(QStringLiteral("c1"), QStringLiteral("f"));
        db.saveFolder(QStringLiteral("c2"), QStringLiteral("f"));
        db.saveSession(QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("a"));
        db.saveSession(QStringLiteral("c1"), QStringLiteral("s2"), QStringLiteral("a"));
        QVERIFY(db.saveNote(QStringLiteral("s1"), QStringLiteral("note")));
        // Reads each row with its rowid through a separate keyed connection, not through the
        // store.
        const auto rowOf = [&](const QString& sql) { return readRows(file, kCipher, sql); };
        const QString folderRow = QStringLiteral("SELECT rowid, CID, DATA FROM CATEGORY WHERE CID='c1'");
        const QString sessionRow = QStringLiteral("SELECT rowid, SID, CID, DATA, NOTE FROM SESSION WHERE SID='s1'");
        // section(..., 0, 0) keeps the text before the first '|', which is the rowid.
        const QString folderId = rowOf(folderRow).value(0).section(QLatin1Char('|'), 0, 0);
        const QString sessionId = rowOf(sessionRow).value(0).section(QLatin1Char('|'), 0, 0);

        db.saveFolder(QStringLiteral("c1"), QStringLiteral("g"));
        db.saveSession(QStringLiteral("c2"), QStringLiteral("s1"), QStringLiteral("b"));
        QCOMPARE(rowOf(folderRow), QStringList{folderId + QStringLiteral("|c1|g")});
        QCOMPARE(rowOf(sessionRow), QStringList{sessionId + QStringLiteral("|s1|c1|b|note")});

        // A batch moves the session to another folder, still in place.
        StoreBatch batch;
        batch.putFolder(QStringLiteral("c1"), QStringLiteral("h"));
        batch.putSession(QStringLiteral("c2"), QStringLiteral("s1"), QStringLiteral("c"));
        db.apply(batch);
        QCOMPARE(rowOf(folderRow), QStringList{folderId + QStringLiteral("|c1|h")});
        QCOMPARE(rowOf(sessionRow), QStringList{sessionId + QStringLiteral("|s1|c2|c|note")});
        // Still two sessions, so the batch made no second s1 row.
        QCOMPARE(rowOf(QStringLiteral("SELECT count(*) FROM SESSION")), QStringList{QStringLiteral("2")});
    }

    // Each row names the trigger clause that fires and the operation as "kind key". "folder there"
    // and "session there" use an UPDATE trigger because saving an existing key changes the row in
    // place; "note" writes SESSION by UPDATE too; in the batch the folder change comes first and
    // succeeds, and the new session's INSERT fails, so the first change must be undone.
    void failedSaveLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("operation");
        QTest::newRow("new folder") << "BEFORE INSERT ON CATEGORY"
                                    << "folder c9";
        QTest::newRow("folder there") << "BEFORE UPDATE ON CATEGORY"
                                      << "folder c1";
        QTest::newRow("new session") << "BEFORE INSERT ON SESSION"
                                     << "session s9";
        QTest::newRow("session there") << "BEFORE UPDATE ON SESSION"
                                       << "session s1";
        QTest::newRow("note") << "BEFORE UPDATE ON SESSION"
                              << "note s1";
        QTest::newRow("batch, second change") << "BEFORE INSERT ON SESSION"
                                              << "batch";
    }

    // The file is byte for byte what it was, the store has let go of it, and
    // the next save on the same store works.
    void failedSaveLeavesTheFileAsItWas()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, operation);
        const QString file = path(QStringLiteral("refuse.dat"));
        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.saveFolder(QStringLiteral("c1"), QStringLiteral("f"));
        db.saveSession(QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("x"));
        // The trigger is added behind the store's back; RAISE(ABORT) makes the firing statement
        // fail with the message 'refused'.
        execKeyed(file, kCipher,
                  {QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(trigger)});
        const QByteArray before = fileBytes(file);

        // Takes everything after the first space, e.g. "folder c9" gives "c9"; for "batch" the key
        // is empty and unused.
        const QString key = operation.section(QLatin1Char(' '), 1);
        try {
            if (operation.startsWith(QLatin1String("folder"))) {
                db.saveFolder(key, QStringLiteral("new"));
            } else if (operation.startsWith(QLatin1String("session"))) {
                db.saveSession(QStringLiteral("c1"), key, QStringLiteral("new"));
            } else if (operation.startsWith(QLatin1String("note"))) {
                db.saveNote(key, QStringLiteral("new"));
            } else {
                StoreBatch batch;
                batch.putFolder(QStringLiteral("c1"), QStringLiteral("new"));
                batch.putSession(QStringLiteral("c1"), QStringLiteral("s9"), QStringLiteral("new"));
                db.apply(batch);
            }
            QFAIL("the save should have failed");
        } catch (const DbError& e) {
            // The error names both the file and SQLite's message from the trigger.
            QVERIFY2(e.text().contains(file) && e.text().contains(QStringLiteral("refused")), qPrintable(e.text()));
        }
        QVERIFY(!db.isOpen());
        QCOMPARE(fileBytes(file), before);
        // No rollback journal is left beside the file after the failure.
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-journal")));

        // With the trigger gone, the same store object writes again; s1 still has DATA x, so
        // nothing of the failed operation reached the file.
        execKeyed(file, kCipher, {QStringLiteral("DROP TRIGGER refuse")});
        db.saveSession(QStringLiteral("c1"), QStringLiteral("s2"), QStringLiteral("y"));
        QCOMPARE(sessions(db), (QStringList{QStringLiteral("s1|c1|x|"), QStringLiteral("s2|c1|y|")}));
    }

    void cursorWalk()
    {
        SessionStore db(kCipher);
        db.setSessionFile(path(QStringLiteral("walk.dat")));
        // No initialize() here either; the select creates the empty file and opens it.
        db.selectFolders();
        QVERIFY(db.atEnd()); // empty table: no current row
        QVERIFY(!db.next());
        db.close();

        db.saveFolder(QStringLiteral("c1"), QStringLiteral("one"));
        db.saveFolder(QStringLiteral("c2"), QStringLiteral("two"));
        db.saveSession(QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("x"));

        db.selectFolders();
        QVERIFY(db.isOpen());
        QVERIFY(!db.atEnd());
        QVERIFY(db.next());  // to the second row
        QVERIFY(!db.atEnd());
        QVERIFY(db.next());  // past the last row: still true
        QVERIFY(db.atEnd());
        QVERIFY(!db.next()); // at the end: false, no move
        db.close();
        QVERIFY(!db.isOpen());

        db.selectSessions();
        // Column lookup ignores case, and the NOTE of a session never given a note reads as an
        // empty string.
        QCOMPARE(db.value(QStringLiteral("sid")), QStringLiteral("s1")); // names ignore case
        QCOMPARE(db.value(QStringLiteral("NOTE")), QString());           // NULL
        // A column the row does not have throws instead of returning an empty string.
        QVERIFY_THROWS_EXCEPTION(DbError, db.value(QStringLiteral("NOPE")));
        db.close();
    }

    // deleteFolder runs the delete of the sessions and of the folder as one transaction; the
    // trigger makes the SESSION delete fail.
    void deleteGroupIsAllOrNothing()
    {
        const QString file = path(QStringLiteral("tx.dat"));
        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.saveFolder(QStringLiteral("c1"), QStringLiteral("f"));
        db.saveSession(QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("x"));
        // The second statement fails: the folder must stay with its session.
        execKeyed(file, kCipher,
                  {QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON SESSION BEGIN SELECT RAISE(ABORT, 'kept'); END")});
        try {
            db.deleteFolder(QStringLiteral("c1"));
            QFAIL("DeleteGroup should have failed");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(file), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("kept")), qPrintable(e.text()));
        }
        QVERIFY(!db.isOpen());
        // The folder row is still there, so its delete was rolled back with the failed one.
        QCOMPARE(categories(db), QStringList{QStringLiteral("c1|f")});
        QCOMPARE(sessions(db).size(), 1);
    }

    // Each kind of bad file comes with a part of the expected error text; the two rows with an
    // empty message must open as empty stores instead.
    void badFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // empty: opens and reads as empty

        QTest::newRow("folder") << "folder" << "it is a folder";
        QTest::newRow("random bytes") << "random" << "another key";
        QTest::newRow("short garbage") << "short" << "another key";
        QTest::newRow("other key") << "otherkey" << "another key";
        QTest::newRow("truncated encrypted") << "truncated-enc" << "another key";
        // A truncated plain file fails during encryption, so its message says the file is left
        // unchanged.
        QTest::newRow("truncated plain") << "truncated-plain" << "unchanged";
        QTest::newRow("read-only plain") << "readonly-plain" << "read-only";
        QTest::newRow("unreadable") << "unreadable" << "Cannot read";
        QTest::newRow("plain without our tables") << "foreign-plain" << "";
        QTest::newRow("empty file") << "empty" << "";
        QTest::newRow("missing folder") << "missing-folder" << "Cannot create";
    }

    void badFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // These two cases depend on permission checks, which the root user bypasses.
        if ((kind == QLatin1String("unreadable") || kind == QLatin1String("readonly-plain")) && ::geteuid() == 0)
            QSKIP("root reads and writes every file");

        QString file = path(QStringLiteral("bad.dat"));
        if (kind == QLatin1String("folder")) {
            QDir(m_dir.path()).mkdir(QStringLiteral("bad.dat"));
        } else if (kind == QLatin1String("random") || kind == QLatin1String("short")) {
            // 7 bytes is a short file; 8192 random bytes form a longer file.
            QByteArray bytes(kind == QLatin1String("short") ? 7 : 8192, Qt::Uninitialized);
            for (char& b : bytes)
                b = static_cast<char>(QRandomGenerator::global()->generate());
            bytes[0] = 'Z'; // never a plain header by chance
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else if (kind == QLatin1String("otherkey") || kind == QLatin1String("truncated-enc")) {
            // A valid store under another passphrase, with 50 folders of 200 characters so the
            // file is well over the 1500 bytes that truncation keeps.
            SessionStore other(QStringLiteral("another passphrase"));
            other.setSessionFile(file);
            for (int i = 0; i < 50; ++i)
                other.saveFolder(QString::number(i), QString(200, QLatin1Char('x')));
            if (kind == QLatin1String("truncated-enc"))
                QVERIFY(QFile::resize(file, 1500));
        } else if (kind == QLatin1String("truncated-plain")) {
            // makePlainFile is called once per row on the same file; 50 rows of 300 characters run
            // the file past 3000 bytes before it is cut to that size.
            makePlainFile(file, kBothTables);
            for (int i = 0; i < 50; ++i)
                makePlainFile(file, {QStringLiteral("INSERT INTO CATEGORY VALUES ('%1', '%2')")
                                         .arg(i)
                                         .arg(QString(300, QLatin1Char('y')))});
            QVERIFY(QFile::resize(file, 3000));
        } else if (kind == QLatin1String("readonly-plain") || kind == QLatin1String("unreadable")) {
            makePlainFile(file, kBothTables);
            // Unreadable gives write-only permission; read-only plain can be read but not replaced
            // by its encrypted form.
            QFile::setPermissions(file, kind == QLatin1String("unreadable") ? QFile::WriteOwner : QFile::ReadOwner);
        } else if (kind == QLatin1String("foreign-plain")) {
            makePlainFile(file, {QStringLiteral("CREATE TABLE other(x)"), QStringLiteral("INSERT INTO other VALUES (1)")});
        } else if (kind == QLatin1String("empty")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("missing-folder")) {
            // None of the parent folders exist; the store must fail with "Cannot create" and not
            // create them.
            file = path(QStringLiteral("no/such/folder/bad.dat"));
        }
        const QByteArray before = fileBytes(file);
        const QStringList entriesBefore = folderEntries(m_dir.path());

        SessionStore db(kCipher);
        db.setSessionFile(file);
        // For the foreign plain file and the empty file, initialize() succeeds, the file ends up
        // encrypted and both tables read as empty.
        if (message.isEmpty()) {
            db.initialize();
            QVERIFY(!isPlainSQLite(file));
            QVERIFY(categories(db).isEmpty());
            QVERIFY(sessions(db).isEmpty());
            return;
        }
        // Two rounds on the same store show that a failed open leaves it closed and fails the same
        // way again.
        for (int attempt = 0; attempt < 2; ++attempt) { // a failed open leaves nothing half-open behind
            try {
                db.selectFolders();
                QFAIL("opening should have failed");
            } catch (const DbError& e) {
                QVERIFY2(e.text().contains(file), qPrintable(e.text()));
                QVERIFY2(e.text().contains(message), qPrintable(e.text()));
            }
            QVERIFY(!db.isOpen());
        }
        // Neither the file nor the folder listing changed: no temporary, journal or created folder
        // is left.
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(folderEntries(m_dir.path()), entriesBefore);
    }

    void readOnlyEncryptedFileReadsButRefusesWrites()
    {
        const QString file = path(QStringLiteral("ro.dat"));
        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.saveFolder(QStringLiteral("c1"), QStringLiteral("f"));
        // The permission is set before the skip check, so the root case still leaves a read-only
        // file for cleanup() to reset.
        QFile::setPermissions(file, QFile::ReadOwner);
        if (::geteuid() == 0)
            QSKIP("root writes read-only files");
        const QByteArray before = fileBytes(file);
        QCOMPARE(categories(db), QStringList{QStringLiteral("c1|f")});
        // The read above still works; the write throws and the bytes stay as they were.
        QVERIFY_THROWS_EXCEPTION(DbError, db.saveFolder(QStringLiteral("c2"), QStringLiteral("g")));
        QCOMPARE(fileBytes(file), before);
    }

    // The three points of encryption at which the hook makes it fail: after the temporary is
    // created, after export and after verification.
    void interruptedEncryptionKeepsPlainFile_data()
    {
        QTest::addColumn<testing::EncryptStep>("step");
        QTest::newRow("temporary created") << testing::EncryptStep::TempCreated;
        QTest::newRow("exported") << testing::EncryptStep::Exported;
        QTest::newRow("verified") << testing::EncryptStep::Verified;
    }

    void interruptedEncryptionKeepsPlainFile()
    {
        QFETCH(testing::EncryptStep, step);
        const QString file = path(QStringLiteral("plain.dat"));
        makePlainFile(file, kBothTables + QStringList{QStringLiteral("INSERT INTO CATEGORY VALUES ('c1', 'data')")});
        const QByteArray before = fileBytes(file);

        // The store calls the hook at each step it reaches; it throws only at the step of this
        // data row.
        testing::setEncryptStepHook([step](testing::EncryptStep reached) {
            if (reached == step)
                throw DbError(QStringLiteral("simulated failure"));
        });
        SessionStore db(kCipher);
        db.setSessionFile(file);
        try {
            db.initialize();
            QFAIL("InitDB should have failed");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("unchanged")), qPrintable(e.text()));
        }
        // Whatever the step, the plain file is byte for byte unchanged and no temporary remains.
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(folderEntries(m_dir.path()), QStringList{QStringLiteral("plain.dat")});

        // Once the cause is gone the next open finishes the job.
        testing::setEncryptStepHook({});
        // This read opens the file with no hook set, and the encryption then completes.
        QCOMPARE(categories(db), QStringList{QStringLiteral("c1|data")});
        QVERIFY(!isPlainSQLite(file));
    }

    void oddRecordsReadSafely()
    {
        const QString file = path(QStringLiteral("odd.dat"));
        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.initialize();
        // A DATA record whose name is 1 MiB long, written through the store.
        const QString big = writeJsonRecord({{QStringLiteral("svnm"), QString(1024 * 1024, QLatin1Char('w'))}});
        db.saveSession(QStringLiteral("c"), QStringLiteral("big"), big);
        // Bytes that are no UTF-8, as another tool might have written them.
        execKeyed(file, kCipher,
                  {QStringLiteral("INSERT INTO SESSION(SID, CID, DATA) VALUES "
                                  "('bad', 'c', CAST(X'7B2273766E6D223A2277FF227D' AS TEXT))"),
                   QStringLiteral("INSERT INTO SESSION(SID, CID, DATA) VALUES ('blob', 'c', X'00FF00')")});

        QHash<QString, QString> names;
        db.selectSessions();
        while (!db.atEnd()) {
            // Each DATA is parsed as it comes; the rows written outside the store must give a
            // record too, not an error.
            const SessionRecord record = SessionRecord::fromJson(db.value(QStringLiteral("DATA")));
            names.insert(db.value(QStringLiteral("SID")), record.name);
            db.next();
        }
        db.close();
        // Three sessions: none of the odd rows was skipped.
        QCOMPARE(names.size(), 3);
        QCOMPARE(names.value(QStringLiteral("big")).size(), 1024 * 1024);
        QVERIFY(names.value(QStringLiteral("bad")).startsWith(QLatin1Char('w'))); // the stray byte is replaced
        // The blob DATA gives a record with an empty name.
        QCOMPARE(names.value(QStringLiteral("blob")), QString());
    }

    void fileReplacedBetweenOperations()
    {
        // Opening with a cached raw key must notice a new file (new salt).
        const QString file = path(QStringLiteral("swap.dat"));
        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.saveFolder(QStringLiteral("c1"), QStringLiteral("old"));
        QVERIFY(QFile::remove(file));
        db.saveFolder(QStringLiteral("c2"), QStringLiteral("new"));
        // Only c2 remains: the second save created a new file, and the row of the removed file is
        // gone with it.
        QCOMPARE(categories(db), QStringList{QStringLiteral("c2|new")});
    }

    void readAheadNeverServesStaleRows()
    {
        const QString file = path(QStringLiteral("ahead.dat"));
        const QString korean = QStringLiteral("{\"svnm\":\"서버\",\"stype\":\"rdp\"}");
        {
            SessionStore db(kCipher);
            db.setSessionFile(file);
            db.saveFolder(QStringLiteral("c1"), QStringLiteral("{\"cname\":\"Lab\"}"));
            db.saveSession(QStringLiteral("c1"), QStringLiteral("s1"), korean);
            db.saveSession(QStringLiteral("gone"), QStringLiteral("s2"), QStringLiteral("no json"));
        }
        // A file written a moment ago is never read ahead: its next change could keep its time.
        prefetchSessionList(file, kCipher);
        {
            // The store built right after the prefetch finds nothing, since the file had just been
            // written.
            SessionStore fresh(kCipher);
            fresh.setSessionFile(file);
            QVERIFY(!fresh.takeReadAhead());
        }
        setOld(file);
        // Each row as its parsed record read it: folder key|key|name|type.
        auto rows = [](const auto& records) {
            QStringList lines;
            for (const auto& record : records) {
                // The same lambda formats both lists: session records by folder key, key, name and
                // protocol, folder records by key and name.
                if constexpr (std::is_same_v<std::decay_t<decltype(record)>, SessionRecord>)
                    lines << record.folderKey + QLatin1Char('|') + record.key + QLatin1Char('|') + record.name +
                                 QLatin1Char('|') + protocolName(record.protocol);
                else
                    lines << record.key + QLatin1Char('|') + record.name;
            }
            lines.sort();
            return lines;
        };

        // Read ahead: the same rows as reading the tables, records parsed; taken once.
        prefetchSessionList(file, kCipher);
        SessionStore db(kCipher);
        db.setSessionFile(file);
        std::optional<SessionList> ahead = db.takeReadAhead();
        QVERIFY(ahead);
        QCOMPARE(rows(ahead->folderRecords), QStringList{QStringLiteral("c1|Lab")});
        const QList<SessionRecord> aheadRecords = ahead->sessionRecords.toList();
        // For s1 the record reads folder c1, key s1, name 서버 and protocol rdp, taken from the
        // "stype" field of its DATA.
        QCOMPARE(rows(aheadRecords), (QStringList{QStringLiteral("c1|s1|서버|rdp"), QStringLiteral("gone|s2||ssh")}));
        QCOMPARE(rows(aheadRecords), rows(db.readAll().sessionRecords.toList()));
        // The order of the records is not fixed, so the rdp session may be at either end.
        QVERIFY(aheadRecords.constFirst().isRdp() || aheadRecords.constLast().isRdp());
        QVERIFY(!db.takeReadAhead());

        // A write after the read: either the read saw it or nothing is served.
        prefetchSessionList(file, kCipher);
        SessionStore writer(kCipher);
        writer.setSessionFile(file);
        // The write lands while the read ahead may still be running for the same file.
        writer.saveSession(QStringLiteral("c1"), QStringLiteral("s3"), QStringLiteral("{}"));
        ahead = db.takeReadAhead();
        // If anything is served it must include s3, i.e. three sessions; a list without the new
        // row must not be served.
        if (ahead)
            QCOMPARE(ahead->sessionRecords.size(), 3);
        // The write just made the file fresh again; ageing it lets the next prefetch be served.
        setOld(file);

        // Another file than the one read ahead gets nothing.
        prefetchSessionList(file, kCipher);
        SessionStore other(kCipher);
        other.setSessionFile(path(QStringLiteral("other.dat")));
        // A store on another path gets nothing, while the read ahead of the right file is still
        // there for db.
        QVERIFY(!other.takeReadAhead());
        QVERIFY(db.takeReadAhead());

        // A plain file is never touched by the read ahead; the normal open converts it.
        const QString plain = path(QStringLiteral("plain-ahead.dat"));
        makePlainFile(plain, {QString::fromLatin1(kCreateCategorySql)});
        setOld(plain);
        const QByteArray before = fileBytes(plain);
        prefetchSessionList(plain, kCipher);
        SessionStore plainDb(kCipher);
        plainDb.setSessionFile(plain);
        QTest::qWait(200);
        QCOMPARE(fileBytes(plain), before);
        QVERIFY(!plainDb.takeReadAhead());
        // takeReadAhead() opened the file through the store's normal checks, which encrypted it.
        QVERIFY(fileBytes(plain) != before); // encrypted by the open's checks
    }
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestSessionStore)
#include "tst_sessionStore.moc"
