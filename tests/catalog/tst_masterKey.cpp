// The master password at the store: re-encryption under a new key (set,
// change, remove) keeps every row, user_version and the file's permissions and
// leaves nothing beside the file; unlocking finds Korvane's strength and
// SQLCipher 3's default; a wrong password changes no byte; and the file opens
// with the library's own pragmas, as the README tells users to type them.

#include "StoreFixture.h"

#include "catalog/FileKey.h"
#include "catalog/SessionStore.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace korvane;
using namespace korvane::catalog;
using namespace korvane::test;

namespace {

unsigned modeOf(const QString& file)
{
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    return st.st_mode & 07777u;
}

QByteArray hashOf(const QString& file)
{
    return QCryptographicHash::hash(fileBytes(file), QCryptographicHash::Sha256);
}

// Reads rows with the key a password gives the file, as a user of the sqlcipher shell would.
QStringList rowsWithPragmas(const QString& path, const QByteArray& password, int iterations, const QString& sql)
{
    SqlConnection connection;
    connection.open(path, SqlConnection::Mode::ReadOnly);
    connection.setKey(password);
    connection.exec(QStringLiteral("PRAGMA kdf_iter = %1").arg(iterations));
    SqlStatement query(connection, sql);
    QStringList rows;
    while (query.step())
        rows << query.columnText(0);
    return rows;
}

} // namespace

class TestMasterKey : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString makeFile(const QString& name)
    {
        const QString file = m_dir.filePath(name);
        QFile::remove(file);
        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.saveFolder(QStringLiteral("f1"), QStringLiteral("{\"cname\":\"web\"}"));
        db.saveSession(QStringLiteral("f1"), QStringLiteral("s1"), QStringLiteral("{\"svnm\":\"web1\"}"));
        db.saveNote(QStringLiteral("s1"), QStringLiteral("note text"));
        execKeyed(file, kCipher, {QStringLiteral("PRAGMA user_version = 7")});
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        return file;
    }

private Q_SLOTS:
    void initTestCase() { testing::setMasterKdfIterations(20000); }
    void cleanupTestCase() { testing::setMasterKdfIterations(0); }

    // From one key to another: the rows, user_version and permissions stay;
    // only the new key opens the file; no file is left beside it.
    void changeKeyKeepsEverything_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("set") << QByteArray() << QByteArray("correct horse");
        QTest::newRow("change") << QByteArray("correct horse") << QByteArray("battery staple ü");
        QTest::newRow("remove") << QByteArray("battery staple") << QByteArray();
    }

    void changeKeyKeepsEverything()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        const QString file = makeFile(QStringLiteral("change.dat"));
        SessionStore db(kCipher);
        db.setSessionFile(file);
        if (!from.isEmpty())
            db.changeKey(newFileKey(from));
        QVERIFY(db.hasMasterPassword() == !from.isEmpty());

        db.changeKey(to.isEmpty() ? nullptr : newFileKey(to));
        QCOMPARE(db.hasMasterPassword(), !to.isEmpty());
        QCOMPARE(folderEntries(m_dir.path()).filter(QStringLiteral("change")), QStringList({QStringLiteral("change.dat")}));
        QCOMPARE(modeOf(file), 0640u);

        // The store goes on with the new key; a fresh one needs it too.
        QCOMPARE(db.note(QStringLiteral("s1")), QStringLiteral("note text"));
        SessionStore fresh(kCipher);
        fresh.setSessionFile(file);
        if (to.isEmpty()) {
            fresh.initialize();
            QCOMPARE(readRows(file, kCipher, QStringLiteral("PRAGMA user_version")), QStringList({QStringLiteral("7")}));
        } else {
            try {
                fresh.initialize();
                QFAIL("the built-in passphrase opened a protected file");
            } catch (const DbError& e) {
                QVERIFY(e.needsPassword());
                QVERIFY(e.text().contains(file));
            }
            QVERIFY(!SessionStore::unlock(file, from.isEmpty() ? QByteArray("x") : from));
            const std::shared_ptr<const FileKey> key = SessionStore::unlock(file, to);
            QVERIFY(key);
            QCOMPARE(key->iterations, masterKdfIterations());
            fresh.setFileKey(key);
        }
        const SessionList list = fresh.readAll();
        QCOMPARE(list.folderRecords.size(), 1);
        QCOMPARE(list.sessionRecords.size(), 1);
        QCOMPARE(fresh.note(QStringLiteral("s1")), QStringLiteral("note text"));
        if (!to.isEmpty()) {
            QCOMPARE(rowsWithPragmas(file, to, masterKdfIterations(), QStringLiteral("PRAGMA user_version")),
                     QStringList({QStringLiteral("7")}));
        }
    }

    // Files made by SQLCipher 3 with its defaults and any passphrase open
    // with that passphrase; a wrong one changes no byte of the file.
    void unlockFindsTheStrength_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::newRow("SQLCipher 3 defaults") << true;
        QTest::newRow("Korvane's strength") << false;
    }

    void unlockFindsTheStrength()
    {
        QFETCH(bool, legacy);
        const QString file = m_dir.filePath(QStringLiteral("unlock.dat"));
        QFile::remove(file);
        const QByteArray password("made elsewhere");
        if (legacy) {
            QFile(file).open(QIODevice::WriteOnly);
            execKeyed(file, QString::fromUtf8(password), {QString::fromLatin1(kCreateCategorySql),
                                                           QString::fromLatin1(kCreateSessionSql),
                                                           QStringLiteral("INSERT INTO CATEGORY VALUES ('c', '{}')")});
        } else {
            makeFile(QStringLiteral("unlock.dat"));
            SessionStore db(kCipher);
            db.setSessionFile(file);
            db.changeKey(newFileKey(password));
        }
        const QByteArray hash = hashOf(file);
        for (const QByteArray& wrong : {QByteArray("made elsewhere "), QByteArray(), QByteArray(kCipher.toUtf8())})
            QVERIFY(!SessionStore::unlock(file, wrong));
        QCOMPARE(hashOf(file), hash);

        const std::shared_ptr<const FileKey> key = SessionStore::unlock(file, password);
        QVERIFY(key);
        QCOMPARE(key->iterations, legacy ? kLegacyKdfIterations : masterKdfIterations());
        QVERIFY(passwordMatches(*key, password));
        QVERIFY(!passwordMatches(*key, "made elsewhere!"));
        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.setFileKey(key);
        QVERIFY(!db.readAll().folderRecords.isEmpty());
        // Change brings an old file to Korvane's strength.
        db.changeKey(newFileKey(password));
        QCOMPARE(SessionStore::unlock(file, password)->iterations, masterKdfIterations());
    }

    // At the real strength, the file opens with the library's own pragmas;
    // SQLCipher 3.4.1 stores no rounds and ignores a KDF algorithm it does not know.
    void stockPragmasOpenAProtectedFile()
    {
        testing::setMasterKdfIterations(0);
        const QString file = makeFile(QStringLiteral("stock.dat"));
        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.changeKey(newFileKey("open sesame"));
        testing::setMasterKdfIterations(20000);
        QCOMPARE(rowsWithPragmas(file, "open sesame", kMasterKdfIterations, QStringLiteral("SELECT CID FROM CATEGORY")),
                 QStringList({QStringLiteral("f1")}));
        SqlConnection connection;
        connection.open(file, SqlConnection::Mode::ReadOnly);
        connection.setKey("open sesame");
        connection.exec(QStringLiteral("PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA512"));
        connection.exec(QStringLiteral("PRAGMA kdf_iter = %1").arg(kMasterKdfIterations));
        QCOMPARE(connection.tryExec(QStringLiteral("SELECT count(*) FROM sqlite_master")), 0);
        // The stock shell, typed to as the README says (the password on its
        // standard input, never on its command line).
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        if (!shell.isEmpty()) {
            QProcess sqlcipher;
            sqlcipher.start(shell, {file});
            QVERIFY(sqlcipher.waitForStarted());
            sqlcipher.write(QStringLiteral("PRAGMA key = 'open sesame';\nPRAGMA kdf_iter = %1;\nSELECT CID FROM CATEGORY;\n"
                                           "PRAGMA user_version;\n")
                                .arg(kMasterKdfIterations)
                                .toUtf8());
            sqlcipher.closeWriteChannel();
            QVERIFY(sqlcipher.waitForFinished(60000));
            QCOMPARE(sqlcipher.readAllStandardOutput(), QByteArray("f1\n7\n"));
        } else {
            qWarning("no sqlcipher shell (Debian package sqlcipher): the stock shell was not tried");
        }
        SqlConnection withoutRounds;
        withoutRounds.open(file, SqlConnection::Mode::ReadOnly);
        withoutRounds.setKey("open sesame");
        QVERIFY(withoutRounds.tryExec(QStringLiteral("SELECT count(*) FROM sqlite_master")) != 0);
    }

    // Files open with the setting's passphrase or, failing that, the built-in
    // one; a file neither opens wants a master password.
    void settingOrBuiltInPassphrase_data()
    {
        QTest::addColumn<QString>("madeWith");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the setting's") << "custom setting" << kCipher << true;
        QTest::newRow("the built-in one") << kCipher << kCipher << true;
        QTest::newRow("the built-in one, no fallback") << kCipher << QString() << false;
        QTest::newRow("neither") << "a third one" << kCipher << false;
    }

    void settingOrBuiltInPassphrase()
    {
        QFETCH(QString, madeWith);
        QFETCH(QString, fallback);
        QFETCH(bool, opens);
        const QString file = m_dir.filePath(QStringLiteral("passphrase.dat"));
        QFile::remove(file);
        {
            SessionStore maker(madeWith);
            maker.setSessionFile(file);
            maker.initialize();
        }
        SessionStore db(QStringLiteral("custom setting"));
        db.setFallbackCipher(fallback);
        db.setSessionFile(file);
        try {
            db.saveFolder(QStringLiteral("f"), QStringLiteral("{}"));
            QVERIFY(opens);
        } catch (const DbError& e) {
            QVERIFY2(!opens, qPrintable(e.text()));
            QVERIFY(e.needsPassword());
        }
    }

    // A failed change leaves the file and the key in use as they were.
    void failedChangeLeavesTheFile()
    {
        const QString file = makeFile(QStringLiteral("failed.dat"));
        SessionStore db(kCipher);
        db.setSessionFile(file);
        db.changeKey(newFileKey("first"));
        const std::shared_ptr<const FileKey> first = db.fileKey();
        const QByteArray hash = hashOf(file);
        // Another connection holds the write lock: the change must wait for it and then give up.
        SqlConnection other;
        other.open(file, SqlConnection::Mode::ReadWrite);
        other.setKey(first->literal().bytes());
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        QVERIFY_THROWS_EXCEPTION(DbError, db.changeKey(newFileKey("second")));
        other.exec(QStringLiteral("ROLLBACK"));
        other.close();
        QCOMPARE(hashOf(file), hash);
        QCOMPARE(db.fileKey(), first);
        QVERIFY(SessionStore::unlock(file, "first"));
        QCOMPARE(folderEntries(m_dir.path()).filter(QStringLiteral("failed")), QStringList({QStringLiteral("failed.dat")}));
    }
};

QTEST_GUILESS_MAIN(TestMasterKey)
#include "tst_masterKey.moc"
