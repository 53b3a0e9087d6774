#include "catalog/SessionStore.h"

#include "catalog/Pbkdf2.h"
#include "catalog/SchemaUtil.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::catalog {

namespace {

// The statements of the store. Values are bound, never spliced in.
constexpr const char* kSelectFoldersSql = "SELECT * FROM CATEGORY";
constexpr const char* kSelectSessionsSql = "SELECT * FROM SESSION";
constexpr const char* kUpdateFolderSql = "UPDATE CATEGORY SET DATA=:DATA WHERE CID=:CID";
constexpr const char* kInsertFolderSql = "INSERT INTO CATEGORY(CID, DATA) VALUES (:CID, :DATA)";
constexpr const char* kDeleteFolderSql = "DELETE FROM CATEGORY WHERE CID=:CID";
constexpr const char* kDeleteFolderSessionsSql = "DELETE FROM SESSION WHERE CID=:CID";
constexpr const char* kUpdateSessionDataSql = "UPDATE SESSION SET DATA=:DATA WHERE SID=:SID";
constexpr const char* kUpdateSessionSql = "UPDATE SESSION SET CID=:CID, DATA=:DATA WHERE SID=:SID";
constexpr const char* kUpdateSessionWithNoteSql = "UPDATE SESSION SET CID=:CID, DATA=:DATA, NOTE=:NOTE WHERE SID=:SID";
constexpr const char* kInsertSessionSql = "INSERT INTO SESSION(CID, SID, DATA) VALUES (:CID, :SID, :DATA)";
constexpr const char* kInsertSessionWithNoteSql =
    "INSERT INTO SESSION(CID, SID, DATA, NOTE) VALUES (:CID, :SID, :DATA, :NOTE)";
constexpr const char* kDeleteSessionSql = "DELETE FROM SESSION WHERE SID=:SID";
constexpr const char* kSelectNoteSql = "SELECT NOTE FROM SESSION WHERE SID=:SID";
constexpr const char* kUpdateNoteSql = "UPDATE SESSION SET NOTE=:NOTE WHERE SID=:SID";
constexpr const char* kSelectAllNotesSql = "SELECT SID, NOTE FROM SESSION WHERE NOTE IS NOT NULL AND NOTE <> ''";

constexpr qsizetype kSaltSize = 16;
constexpr qint64 kMinEncryptedSize = 1024;
// SQLCipher 3 derives the page key with PBKDF2-HMAC-SHA1, 64,000 rounds, 32 bytes.
constexpr int kKdfIterations = 64000;
constexpr int kKeySize = 32;
const QByteArray kPlainHeader("SQLite format 3\0", 16);

std::function<void(testing::EncryptStep)>& encryptStepHook()
{
    static std::function<void(testing::EncryptStep)> hook;
    return hook;
}

std::function<void(int)>& batchStatementHook()
{
    static std::function<void(int)> hook;
    return hook;
}

void reachedStep(testing::EncryptStep step)
{
    if (encryptStepHook())
        encryptStepHook()(step);
}

// Deriving the key from the passphrase costs tens of milliseconds and the
// store opens the file for every operation, so each (passphrase, salt) pair is
// derived once per process and the file is opened with the raw key after that.
// A derivation may run ahead on a thread of its own (prefetchKey); whoever needs
// the key first waits for it instead of deriving it twice.
QByteArray deriveRawKey(const QByteArray& pass, const QByteArray& salt)
{
    const QByteArray key = pbkdf2HmacSha1(pass, salt, kKdfIterations, kKeySize);
    if (key.size() != kKeySize)
        return {};
    return "x'" + key.toHex() + "'";
}

std::shared_future<QByteArray> rawKeyFuture(const QString& passphrase, const QByteArray& salt, std::launch policy)
{
    static QMutex mutex;
    static QHash<QByteArray, std::shared_future<QByteArray>> cache;
    const QByteArray pass = passphrase.toUtf8();
    QByteArray cacheKey = salt;
    cacheKey.append(pass);

    QMutexLocker lock(&mutex);
    auto it = cache.constFind(cacheKey);
    if (it != cache.constEnd())
        return it.value();
    std::shared_future<QByteArray> future = std::async(policy, deriveRawKey, pass, salt).share();
    cache.insert(cacheKey, future);
    return future;
}

QByteArray rawKeyFor(const QString& passphrase, const QByteArray& salt)
{
    return rawKeyFuture(passphrase, salt, std::launch::deferred).get();
}

QByteArray readSalt(const QString& path)
{
    // Opening a pipe for reading would wait for a writer forever.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kSaltSize);
}

enum class FileKind { Missing, Directory, Plain, Other, Garbage };

FileKind probeFile(const QString& path, QByteArray* salt)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    if (info.isDir())
        return FileKind::Directory;
    // A pipe or a device would block or never end; only regular files are session files.
    if (!info.isFile())
        throw DbError(QCoreApplication::translate("SessionStore",
                                                  "Cannot open the session file \"%1\": it is not a regular file.")
                          .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QCoreApplication::translate("SessionStore", "Cannot read the session file \"%1\": %2")
                          .arg(path, file.errorString()));
    const QByteArray head = file.read(kSaltSize);
    if (head == kPlainHeader || head.isEmpty())
        return FileKind::Plain; // an empty file is an empty plain database
    if (head.size() == kSaltSize)
        *salt = head;
    // An encrypted file is whole pages of at least 1,024 bytes; SQLite would
    // take anything shorter for an empty database and write over it.
    if (info.size() < kMinEncryptedSize)
        return FileKind::Garbage;
    return FileKind::Other;
}

bool syncPath(const QString& path, bool directory)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The first column of the first row of a query that answers one value.
qint64 singleValue(SqlConnection& connection, const QString& sql)
{
    SqlStatement query(connection, sql);
    return query.step() ? query.columnInt64(0) : 0;
}

QString singleText(SqlConnection& connection, const QString& sql)
{
    SqlStatement query(connection, sql);
    return query.step() ? query.columnText(0) : QString();
}

qint64 countSchemaRows(SqlConnection& connection)
{
    return singleValue(connection, QStringLiteral("SELECT count(*) FROM sqlite_master"));
}

// Copies the open file, user_version included, into a new file under key.
void exportTo(SqlConnection& source, const QString& targetPath, QByteArrayView key)
{
    const qint64 userVersion = singleValue(source, QStringLiteral("PRAGMA user_version"));
    SqlStatement attach(source, QStringLiteral("ATTACH DATABASE ?1 AS enc KEY ?2"));
    attach.bind(1, targetPath);
    attach.bind(2, key);
    attach.run();
    source.exec(QStringLiteral("SELECT sqlcipher_export('enc')"));
    // A pragma takes no parameters; the value is a number read as a number.
    source.exec(QStringLiteral("PRAGMA enc.user_version = %1").arg(userVersion));
    source.exec(QStringLiteral("DETACH DATABASE enc"));
}

// What tells a changed file from an unchanged one.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileState& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<FileState> fileState(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileState{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

struct ReadAhead {
    SessionList list;
    FileState state;
};

std::shared_ptr<ReadAhead> readSessionList(const QString& path, const QString& cipherSetting)
{
    try {
        QByteArray salt;
        if (probeFile(path, &salt) != FileKind::Other || salt.size() != kSaltSize)
            return nullptr;
        // A journal is the normal open's to roll back.
        if (QFileInfo::exists(path + QLatin1String("-journal")) || QFileInfo::exists(path + QLatin1String("-wal")))
            return nullptr;
        const auto before = fileState(path);
        const QByteArray key = rawKeyFor(cipherSetting, salt);
        if (!before || key.isEmpty())
            return nullptr;
        SqlConnection connection;
        connection.open(path, SqlConnection::Mode::ReadOnly);
        connection.setKey(key);
        auto result = std::make_shared<ReadAhead>();
        result->list.reserveFor(before->size);
        // One pass over the rows: a large page cache would only add to the
        // program's peak memory.
        connection.tryExec(QStringLiteral("PRAGMA cache_size=-256"));
        {
            SqlStatement folders(connection, QString::fromLatin1(kSelectFoldersSql));
            result->list.readFolders(folders);
            SqlStatement sessions(connection, QString::fromLatin1(kSelectSessionsSql));
            result->list.readSessions(sessions);
        }
        connection.close();
        if (fileState(path) != before)
            return nullptr;
        // A file changed within the last moments may change again without a
        // new modification time (the clock behind it ticks coarsely): only an
        // older one can be told apart from its next change.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const qint64 ageMs =
            (now.tv_sec - before->modified.tv_sec) * 1000 + (now.tv_nsec - before->modified.tv_nsec) / 1000000;
        if (ageMs < 100)
            return nullptr;
        result->state = *before;
        return result;
    } catch (const std::exception&) {
        // The engine's DbError, or the standard library's bad_alloc while the
        // rows are kept: the normal open reports what is wrong.
        return nullptr;
    }
}

// Made after the key cache it reads from, so it goes first at exit: its end
// waits for a read still running.
struct ReadAheadSlot {
    QMutex lock;
    QString path;
    std::shared_future<std::shared_ptr<ReadAhead>> rows;
};

ReadAheadSlot& readAheadSlot()
{
    static ReadAheadSlot slot;
    return slot;
}

QString integrityOf(SqlConnection& connection)
{
    return singleText(connection, QStringLiteral("PRAGMA integrity_check"));
}

// What must be the same in a copy: the schema and the rows of both tables.
QString contentSummary(SqlConnection& connection)
{
    QStringList counts;
    for (const QString& sql :
         {QStringLiteral("SELECT count(*) FROM sqlite_master"), QStringLiteral("SELECT count(*) FROM CATEGORY"),
          QStringLiteral("SELECT count(*) FROM SESSION"), QStringLiteral("PRAGMA user_version")})
        counts << QString::number(singleValue(connection, sql));
    return counts.join(QLatin1Char('/'));
}

// Whether key opens the file. Never writes, unless a crash left a journal
// that only a read-write connection can roll back (with the wrong key the
// journal's pages do not decrypt and nothing is played back).
bool keyOpens(const QString& path, const FileKey& key)
{
    try {
        SqlConnection connection;
        for (const auto mode : {SqlConnection::Mode::ReadOnly, SqlConnection::Mode::ReadWrite}) {
            connection.open(path, mode);
            connection.setKey(key.literal().bytes());
            if (connection.tryExec(QStringLiteral("SELECT count(*) FROM sqlite_master")) == SQLITE_OK)
                return true;
            if (sqlite3_errcode(connection.handle()) == SQLITE_NOTADB)
                return false;
        }
    } catch (const DbError&) {
    }
    return false;
}

} // namespace

void prefetchSessionList(const QString& path, const QString& cipherSetting)
{
    prefetchKey(path, cipherSetting);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    ReadAheadSlot& slot = readAheadSlot();
    QMutexLocker lock(&slot.lock);
    if (slot.rows.valid() && slot.path == absolute)
        return; // already on its way
    slot.path = absolute;
    slot.rows = std::async(std::launch::async, readSessionList, absolute, cipherSetting).share();
}

bool isReadingAhead(const QString& path)
{
    ReadAheadSlot& slot = readAheadSlot();
    QMutexLocker lock(&slot.lock);
    return slot.rows.valid() && slot.path == QFileInfo(path).absoluteFilePath() &&
           slot.rows.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

std::optional<SessionList> SessionStore::takeReadAhead()
{
    std::shared_future<std::shared_ptr<ReadAhead>> ahead;
    {
        ReadAheadSlot& slot = readAheadSlot();
        QMutexLocker lock(&slot.lock);
        if (!slot.rows.valid() || slot.path != QFileInfo(m_file).absoluteFilePath())
            return std::nullopt;
        ahead = slot.rows;
        slot.rows = {};
    }
    // The read is over first, so that it holds no lock when the checks (and
    // any repair) of a normal open run; a repair changes the file and so
    // makes the rows read ahead stale.
    const std::shared_ptr<ReadAhead> read = ahead.get();
    openConnection();
    close();
    if (!read || fileState(m_file) != read->state)
        return std::nullopt;
    // The only one left who holds the rows: they move, not copy.
    return std::move(read->list);
}

void prefetchKey(const QString& path, const QString& cipherSetting)
{
    const QByteArray salt = readSalt(path);
    if (salt.size() == kSaltSize && salt != kPlainHeader)
        rawKeyFuture(cipherSetting, salt, std::launch::async);
}

namespace testing {
void setEncryptStepHook(std::function<void(EncryptStep)> hook)
{
    encryptStepHook() = std::move(hook);
}
} // namespace testing

SessionStore::SessionStore(const QString& cipherSetting)
    : m_cipher(cipherSetting), m_connection(std::make_unique<SqlConnection>())
{
}

SessionStore::~SessionStore()
{
    close();
}

void SessionStore::setSessionFile(const QString& file)
{
    if (file != m_file) {
        close();
        m_fileKey.reset();
    }
    m_file = file;
}

void SessionStore::setFileKey(std::shared_ptr<const FileKey> key)
{
    close();
    m_fileKey = std::move(key);
}

bool SessionStore::isOpen() const
{
    return m_connection->isOpen();
}

void SessionStore::initialize()
{
    close();
    openConnection();
    close();
}

void SessionStore::initializeOther(const QString& file, std::shared_ptr<const FileKey> key) const
{
    SessionStore other(m_cipher);
    other.setFallbackCipher(m_fallbackCipher);
    other.setSessionFile(file);
    other.setFileKey(std::move(key));
    other.initialize();
}

void SessionStore::close()
{
    m_cursor = SqlStatement();
    m_cursorAtEnd = true;
    m_connection->close();
}

void SessionStore::openConnection()
{
    if (m_connection->isOpen())
        return;
    ensureCipherSupport();
    if (m_file.isEmpty())
        throw DbError(QCoreApplication::translate("SessionStore", "No session file has been chosen."));

    try {
        QByteArray salt;
        switch (probeFile(m_file, &salt)) {
        case FileKind::Directory:
            throw DbError(
                QCoreApplication::translate("SessionStore", "Cannot open the session file \"%1\": it is a folder.")
                    .arg(m_file));
        case FileKind::Missing:
            createEncryptedFile();
            break;
        case FileKind::Plain:
            // A plain file in the place of a protected one is protected by nothing.
            m_fileKey.reset();
            encryptInPlace();
            openKeyed(*m_connection, m_file, SqlConnection::Mode::ReadWrite, nullptr);
            break;
        case FileKind::Other:
            openKeyed(*m_connection, m_file, SqlConnection::Mode::ReadWrite, m_fileKey.get());
            break;
        case FileKind::Garbage:
            throw DbError(QCoreApplication::translate(
                              "SessionStore",
                              "Cannot open the session file \"%1\": it is not a session file, or it is encrypted "
                              "with another key.")
                              .arg(m_file));
        }
        createTables();
        setSynchronous();
    } catch (const std::exception&) {
        // A half-opened connection would let the next operation skip these
        // checks. DbError, or bad_alloc from the standard library.
        close();
        throw;
    }
}

void SessionStore::openKeyed(SqlConnection& connection, const QString& path, SqlConnection::Mode mode,
                             const FileKey* key) const
{
    const QByteArray salt = readSalt(path);
    // Probing: a failed read of sqlite_master means "wrong key or no database";
    // the error is raised below with the file's name, not the engine's words.
    auto tryKey = [&](const QByteArray& key) {
        connection.open(path, mode);
        connection.setKey(key);
        if (connection.tryExec(QStringLiteral("SELECT count(*) FROM sqlite_master")) == SQLITE_OK)
            return 0;
        const int code = sqlite3_errcode(connection.handle());
        if (code == SQLITE_NOTADB)
            connection.close();
        return code;
    };

    int code = SQLITE_NOTADB;
    if (key) {
        code = tryKey(key->literal().bytes());
        if (code == SQLITE_NOTADB) {
            throw DbError(QCoreApplication::translate(
                              "SessionStore",
                              "Cannot open the session file \"%1\": the master password typed for it no longer "
                              "opens it (has another file taken its place?).")
                              .arg(path),
                          true);
        }
    } else {
        if (salt.size() == kSaltSize) {
            const QByteArray raw = rawKeyFor(m_cipher, salt);
            if (!raw.isEmpty())
                code = tryKey(raw);
        }
        if (code == SQLITE_NOTADB)
            code = tryKey(m_cipher.toUtf8()); // the library's own derivation settles any doubt
        // The built-in passphrase, where the setting names another one.
        if (code == SQLITE_NOTADB && salt.size() == kSaltSize && !m_fallbackCipher.isEmpty() &&
            m_fallbackCipher != m_cipher) {
            const QByteArray raw = rawKeyFor(m_fallbackCipher, salt);
            if (!raw.isEmpty())
                code = tryKey(raw);
        }
    }
    if (code == SQLITE_NOTADB) {
        throw DbError(QCoreApplication::translate(
                          "SessionStore",
                          "Cannot open the session file \"%1\": it is not a session file, or it is encrypted "
                          "with another key.")
                          .arg(path),
                      true);
    }
    if (code != SQLITE_OK)
        connection.fail(QCoreApplication::translate("SessionStore", "read the file"));
}

std::shared_ptr<const FileKey> SessionStore::unlock(const QString& path, const QByteArray& password)
{
    // Without encryption no key opens anything (and the main window never gets this far).
    if (!hasCipherSupport())
        return nullptr;
    const QByteArray salt = readSalt(path);
    if (salt.size() != kSaltSize || salt == kPlainHeader)
        return nullptr;
    // Korvane's own strength first: the right password then costs one derivation.
    for (const int iterations : {masterKdfIterations(), kLegacyKdfIterations}) {
        std::shared_ptr<const FileKey> key = deriveFileKey(password, salt, iterations);
        if (key && keyOpens(path, *key))
            return key;
    }
    return nullptr;
}

bool SessionStore::keyOpensFile(const QString& path, const FileKey& key)
{
    if (!hasCipherSupport())
        return false;
    return readSalt(path) == key.salt && keyOpens(path, key);
}

void SessionStore::changeKey(std::shared_ptr<const FileKey> newKey)
{
    // Back to the built-in passphrase: its key, with a fresh salt, at the default strength.
    const std::shared_ptr<const FileKey> target = newKey ? newKey : newFileKey(m_cipher.toUtf8(), kLegacyKdfIterations);
    const auto failed = [this](const QString& reason) {
        return QCoreApplication::translate("SessionStore", "Cannot change the master password of \"%1\": %2")
            .arg(m_file, reason);
    };
    if (!target)
        throw DbError(failed(QCoreApplication::translate("SessionStore", "no random salt could be made.")));
    close();
    openConnection(); // every check of a normal open; a journal left by a crash is rolled back
    const QFileInfo info(m_file);
    try {
        // No other writer from here until the new file has taken the old one's place.
        m_connection->exec(QStringLiteral("BEGIN IMMEDIATE"));
        QTemporaryFile temp(info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX"));
        if (!temp.open())
            throw DbError(failed(QCoreApplication::translate("SessionStore", "cannot create a file beside it: %1")
                                     .arg(temp.errorString())));
        const QString tempPath = temp.fileName();
        temp.close();
        QString summary;
        {
            SqlConnection source;
            openKeyed(source, m_file, SqlConnection::Mode::ReadWrite, m_fileKey.get());
            summary = contentSummary(source);
            exportTo(source, tempPath, target->literal(true).bytes());
        }
        if (!syncPath(tempPath, false))
            throw DbError(failed(QCoreApplication::translate("SessionStore", "cannot flush the new file.")));
        {
            SqlConnection check;
            check.open(tempPath, SqlConnection::Mode::ReadOnly);
            check.setKey(target->literal().bytes());
            const QString integrity = integrityOf(check);
            if (integrity != QLatin1String("ok"))
                throw DbError(
                    failed(QCoreApplication::translate("SessionStore", "the new file fails its integrity check: %1")
                               .arg(integrity)));
            if (contentSummary(check) != summary)
                throw DbError(failed(
                    QCoreApplication::translate("SessionStore", "the new file does not hold what the old one holds.")));
        }
        QFile::setPermissions(tempPath, QFile::permissions(m_file));
        if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(m_file).constData()) != 0)
            throw DbError(failed(QString::fromLocal8Bit(std::strerror(errno))));
        temp.setAutoRemove(false);
        syncPath(info.absolutePath(), true);
    } catch (const DbError& e) {
        m_connection->tryExec(QStringLiteral("ROLLBACK"));
        close();
        throw DbError(
            QCoreApplication::translate("SessionStore", "%1\nThe session file has been left as it was.").arg(e.text()));
    }
    // The old file's connection holds no change: it only kept other writers out.
    m_connection->tryExec(QStringLiteral("ROLLBACK"));
    close();
    m_fileKey = newKey;
}

void SessionStore::createEncryptedFile()
{
    const QByteArray name = QFile::encodeName(m_file);
    // Owner-only from the first byte: the file holds passwords.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw DbError(QCoreApplication::translate("SessionStore", "Cannot create the session file \"%1\": %2")
                          .arg(m_file, QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(fd);
    try {
        m_connection->open(m_file, SqlConnection::Mode::ReadWrite);
        m_connection->setKey(m_cipher.toUtf8());
        // Writing the version makes the codec write its salt and first page now.
        m_connection->exec(QStringLiteral("PRAGMA user_version = 0"));
    } catch (const std::exception&) {
        // DbError, or bad_alloc from the standard library: no half-made file stays behind.
        close();
        QFile::remove(m_file);
        throw;
    }
}

void SessionStore::encryptInPlace()
{
    const QFileInfo info(m_file);
    if (!info.isWritable()) {
        throw DbError(QCoreApplication::translate(
                          "SessionStore",
                          "Cannot encrypt the session file \"%1\": the file is read-only. It has been left as it is.")
                          .arg(m_file));
    }

    QTemporaryFile temp(info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX"));
    if (!temp.open()) {
        throw DbError(
            QCoreApplication::translate(
                "SessionStore", "Cannot encrypt the session file \"%1\": cannot create a temporary file beside it: %2")
                .arg(m_file, temp.errorString()));
    }
    const QString tempPath = temp.fileName();
    temp.close();
    // The temporary file is removed with `temp` unless it has become the session file.
    try {
        reachedStep(testing::EncryptStep::TempCreated);
        qint64 tables = 0;
        {
            SqlConnection plain;
            plain.open(m_file, SqlConnection::Mode::ReadWrite);
            tables = countSchemaRows(plain);
            exportTo(plain, tempPath, m_cipher.toUtf8());
        } // closing checkpoints and removes a write-ahead log of the plain file
        reachedStep(testing::EncryptStep::Exported);

        if (!syncPath(tempPath, false))
            throw DbError(
                QCoreApplication::translate("SessionStore",
                                            "Cannot encrypt the session file \"%1\": cannot flush the temporary file.")
                    .arg(m_file));
        {
            SqlConnection check;
            openKeyed(check, tempPath, SqlConnection::Mode::ReadOnly, nullptr);
            if (countSchemaRows(check) != tables)
                throw DbError(
                    QCoreApplication::translate(
                        "SessionStore", "Cannot encrypt the session file \"%1\": the encrypted copy does not match.")
                        .arg(m_file));
        }
        reachedStep(testing::EncryptStep::Verified);

        QFile::setPermissions(tempPath, QFile::permissions(m_file));
        if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(m_file).constData()) != 0) {
            throw DbError(QCoreApplication::translate("SessionStore", "Cannot encrypt the session file \"%1\": %2")
                              .arg(m_file, QString::fromLocal8Bit(std::strerror(errno))));
        }
        temp.setAutoRemove(false);
        syncPath(info.absolutePath(), true);
    } catch (const DbError& e) {
        throw DbError(
            QCoreApplication::translate("SessionStore", "%1\nThe file has been left unencrypted and unchanged.")
                .arg(e.text()));
    }
}

void SessionStore::createTables()
{
    if (!tableExists(*m_connection, QStringLiteral("CATEGORY")))
        m_connection->exec(QString::fromLatin1(kCreateCategorySql));
    if (!tableExists(*m_connection, QStringLiteral("SESSION"))) {
        m_connection->exec(QString::fromLatin1(kCreateSessionSql));
        createIndex(*m_connection, QStringLiteral("SESSION"), QStringLiteral("IX_CONFIG_CID"), QStringLiteral("CID"));
    }
    if (!columnNames(*m_connection, QStringLiteral("SESSION")).contains(QStringLiteral("NOTE"), Qt::CaseInsensitive))
        m_connection->exec(QString::fromLatin1(kAddNoteColumnSql));
}

void SessionStore::setSynchronous()
{
    // FULL: the catalogue must survive a power cut. Failing to set it is not fatal.
    m_connection->tryExec(QStringLiteral("PRAGMA synchronous=FULL"));
}

void SessionStore::selectAll(const char* sql)
{
    openConnection();
    m_cursor = SqlStatement(*m_connection, QString::fromLatin1(sql));
    m_cursorAtEnd = !m_cursor.step();
}

void SessionList::readFolders(SqlStatement& query)
{
    const int cid = query.requiredColumn(u"CID");
    const int data = query.requiredColumn(u"DATA");
    while (query.step()) {
        FolderRecord record = FolderRecord::fromJson(query.columnUtf8(data));
        record.key = query.columnText(cid);
        folderRecords.append(std::move(record));
    }
}

void SessionList::reserveFor(qint64 fileBytes)
{
    // Hardly a session row takes less than this much of its file, nor do the
    // texts a record keeps to itself take more than an eighth of it. Room for
    // all of them at once spares the table its copies while it grows; the part
    // left unused is never touched, so it costs no memory.
    constexpr qint64 kSmallestRow = 128;
    constexpr qint64 kMostReserved = 1 << 20;
    sessionRecords.reserve(std::clamp<qint64>(fileBytes / kSmallestRow, 16, kMostReserved),
                           std::clamp<qint64>(fileBytes / 8, 1024, kMostReserved * 64));
}

void SessionList::readSessions(SqlStatement& query)
{
    const int cid = query.requiredColumn(u"CID");
    const int sid = query.requiredColumn(u"SID");
    const int data = query.requiredColumn(u"DATA");
    while (query.step()) {
        SessionRecord record = SessionRecord::fromJson(query.columnUtf8(data));
        record.key = query.columnText(sid);
        record.folderKey = query.columnText(cid);
        sessionRecords.append(record);
    }
}

SessionList SessionStore::readAll()
{
    SessionList list;
    list.reserveFor(QFileInfo(m_file).size());
    withOpenFile([&] {
        SqlStatement folders(*m_connection, QString::fromLatin1(kSelectFoldersSql));
        list.readFolders(folders);
        SqlStatement sessions(*m_connection, QString::fromLatin1(kSelectSessionsSql));
        list.readSessions(sessions);
    });
    return list;
}

void SessionStore::selectFolders()
{
    selectAll(kSelectFoldersSql);
}

void SessionStore::selectSessions()
{
    selectAll(kSelectSessionsSql);
}

bool SessionStore::atEnd() const
{
    return m_cursorAtEnd;
}

bool SessionStore::next()
{
    if (m_cursorAtEnd)
        return false;
    m_cursorAtEnd = !m_cursor.step();
    return true;
}

QString SessionStore::value(const QString& fieldName) const
{
    const int index = m_cursor.requiredColumn(fieldName);
    // Past the last row there is no value: reads as empty, like a NULL.
    return m_cursorAtEnd ? QString() : m_cursor.columnText(index);
}

void SessionStore::withOpenFile(const std::function<void()>& body)
{
    openConnection();
    try {
        body();
    } catch (const std::exception&) {
        // DbError, or bad_alloc from the standard library: the file is not
        // left open either way.
        close();
        throw;
    }
    close();
}

void SessionStore::transaction(const std::function<void()>& body)
{
    withOpenFile([&] {
        m_connection->exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            body();
            m_connection->exec(QStringLiteral("COMMIT"));
        } catch (const std::exception&) {
            // DbError, or bad_alloc from the standard library: nothing of a
            // failed body reaches the file.
            m_connection->tryExec(QStringLiteral("ROLLBACK"));
            throw;
        }
    });
}

void SessionStore::saveFolder(const QString& folderKey, const QString& data)
{
    transaction([&] {
        SqlStatement& update = m_connection->cached(kUpdateFolderSql);
        update.bind(":CID", folderKey);
        update.bind(":DATA", data);
        update.run();
        if (m_connection->changes() > 0)
            return;
        SqlStatement& insert = m_connection->cached(kInsertFolderSql);
        insert.bind(":CID", folderKey);
        insert.bind(":DATA", data);
        insert.run();
    });
}

void SessionStore::deleteFolder(const QString& folderKey)
{
    // One transaction: a folder is never deleted without its sessions.
    transaction([&] {
        for (const char* sql : {kDeleteFolderSql, kDeleteFolderSessionsSql}) {
            SqlStatement& statement = m_connection->cached(sql);
            statement.bind(":CID", folderKey);
            statement.run();
        }
    });
}

void SessionStore::saveSession(const QString& folderKey, const QString& sessionKey, const QString& data)
{
    transaction([&] {
        // A row that is there keeps its folder and its notes: only DATA changes.
        SqlStatement& update = m_connection->cached(kUpdateSessionDataSql);
        update.bind(":SID", sessionKey);
        update.bind(":DATA", data);
        update.run();
        if (m_connection->changes() > 0)
            return;
        SqlStatement& insert = m_connection->cached(kInsertSessionSql);
        insert.bind(":CID", folderKey);
        insert.bind(":SID", sessionKey);
        insert.bind(":DATA", data);
        insert.run();
    });
}

void SessionStore::deleteSession(const QString& sessionKey)
{
    withOpenFile([&] {
        SqlStatement& statement = m_connection->cached(kDeleteSessionSql);
        statement.bind(":SID", sessionKey);
        statement.run();
    });
}

QString SessionStore::note(const QString& sessionKey)
{
    QString note;
    withOpenFile([&] {
        SqlStatement& query = m_connection->cached(kSelectNoteSql);
        query.bind(":SID", sessionKey);
        if (query.step())
            note = query.columnText(0);
        query.reset();
    });
    return note;
}

bool SessionStore::saveNote(const QString& sessionKey, const QString& noteText)
{
    bool stored = false;
    withOpenFile([&] {
        SqlStatement& update = m_connection->cached(kUpdateNoteSql);
        update.bind(":SID", sessionKey);
        update.bind(":NOTE", noteText);
        update.run();
        // SQLite counts every row the UPDATE matched, also when NOTE was already this text.
        stored = m_connection->changes() > 0;
    });
    return stored;
}

void StoreBatch::putFolder(const QString& folderKey, const QString& data)
{
    m_changes.append({Kind::PutFolder, folderKey, {}, data, {}});
}

void StoreBatch::deleteFolder(const QString& folderKey)
{
    m_changes.append({Kind::DeleteFolder, folderKey, {}, {}, {}});
}

void StoreBatch::putSession(const QString& folderKey, const QString& sessionKey, const QString& data)
{
    m_changes.append({Kind::PutSession, folderKey, sessionKey, data, {}});
}

void StoreBatch::putSession(const QString& folderKey, const QString& sessionKey, const QString& data,
                            const QString& note)
{
    m_changes.append({Kind::PutSessionWithNote, folderKey, sessionKey, data, note});
}

void StoreBatch::deleteSession(const QString& sessionKey)
{
    m_changes.append({Kind::DeleteSession, {}, sessionKey, {}, {}});
}

QHash<QString, QString> SessionStore::notes(const QStringList& sessionKeys)
{
    QHash<QString, QString> result;
    if (sessionKeys.isEmpty())
        return result;
    withOpenFile([&] {
        for (const QString& key : sessionKeys) {
            SqlStatement& query = m_connection->cached(kSelectNoteSql);
            query.bind(":SID", key);
            if (query.step()) {
                const QString note = query.columnText(0);
                if (!note.isEmpty())
                    result.insert(key, note);
            }
            query.reset();
        }
    });
    return result;
}

QHash<QString, QString> SessionStore::allNotes()
{
    QHash<QString, QString> result;
    withOpenFile([&] {
        SqlStatement query(*m_connection, QString::fromLatin1(kSelectAllNotesSql));
        while (query.step())
            result.insert(query.columnText(0), query.columnText(1));
    });
    return result;
}

void SessionStore::apply(const StoreBatch& batch)
{
    if (batch.isEmpty())
        return;
    transaction([&] {
        int statementNumber = 0;
        const auto run = [&](SqlStatement& statement) {
            statement.run();
            ++statementNumber;
            if (batchStatementHook())
                batchStatementHook()(statementNumber);
        };
        // A row written by key: an UPDATE, and an INSERT of the same values
        // when it found no row. SQLite 3.15 has no upsert, and INSERT OR
        // REPLACE would delete the row and insert another in its place.
        const auto putRow = [&](const char* update, const char* insert, const auto& bindValues) {
            SqlStatement& updating = m_connection->cached(update);
            bindValues(updating);
            run(updating);
            if (m_connection->changes() > 0)
                return;
            SqlStatement& inserting = m_connection->cached(insert);
            bindValues(inserting);
            run(inserting);
        };
        using Kind = StoreBatch::Kind;
        for (const StoreBatch::Change& change : batch.m_changes) {
            switch (change.kind) {
            case Kind::PutFolder:
                putRow(kUpdateFolderSql, kInsertFolderSql, [&](SqlStatement& statement) {
                    statement.bind(":CID", change.folderKey);
                    statement.bind(":DATA", change.data);
                });
                break;
            case Kind::DeleteFolder: {
                SqlStatement& statement = m_connection->cached(kDeleteFolderSql);
                statement.bind(":CID", change.folderKey);
                run(statement);
                break;
            }
            case Kind::PutSession:
            case Kind::PutSessionWithNote: {
                const bool withNote = change.kind == Kind::PutSessionWithNote;
                putRow(withNote ? kUpdateSessionWithNoteSql : kUpdateSessionSql,
                       withNote ? kInsertSessionWithNoteSql : kInsertSessionSql, [&](SqlStatement& statement) {
                           statement.bind(":CID", change.folderKey);
                           statement.bind(":SID", change.sessionKey);
                           statement.bind(":DATA", change.data);
                           if (withNote)
                               statement.bind(":NOTE", change.note);
                       });
                break;
            }
            case Kind::DeleteSession: {
                SqlStatement& statement = m_connection->cached(kDeleteSessionSql);
                statement.bind(":SID", change.sessionKey);
                run(statement);
                break;
            }
            }
        }
    });
}

namespace testing {
void setBatchStatementHook(std::function<void(int)> hook)
{
    batchStatementHook() = std::move(hook);
}
} // namespace testing

} // namespace korvane::catalog
