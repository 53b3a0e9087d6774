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
#include <QTemporaryFile>

#include <cerrno>
#include <future>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::catalog {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SessionStore", text);
}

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

void reachedStep(testing::EncryptStep step)
{
    if (encryptStepHook())
        encryptStepHook()(step);
}

// Deriving the key from the passphrase costs tens of milliseconds and the
// store opens the file for every operation, so each (passphrase, salt) pair is
// derived once per process and the file is opened with the raw key after that.
// A derivation may run ahead on a thread of its own (PrefetchKey); whoever needs
// the key first waits for it instead of deriving it twice.
QByteArray deriveRawKey(const QByteArray& pass, const QByteArray& salt)
{
    const QByteArray key = Pbkdf2HmacSha1(pass, salt, kKdfIterations, kKeySize);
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
        throw DbError(tr("Cannot open the session file \"%1\": it is not a regular file.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(tr("Cannot read the session file \"%1\": %2").arg(path, file.errorString()));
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
    const int fd = ::open(QFile::encodeName(path).constData(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

int countSchemaRows(SqlConnection& connection)
{
    SqlQuery query(connection);
    query.setSql(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    query.open();
    return query.fieldText(0).toInt();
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

std::optional<ReadAhead> readSessionList(const QString& path, const QString& cipherSetting)
{
    try {
        QByteArray salt;
        if (probeFile(path, &salt) != FileKind::Other || salt.size() != kSaltSize)
            return std::nullopt;
        // A journal is the normal open's to roll back.
        if (QFileInfo::exists(path + QLatin1String("-journal")) || QFileInfo::exists(path + QLatin1String("-wal")))
            return std::nullopt;
        const auto before = fileState(path);
        const QByteArray key = rawKeyFor(cipherSetting, salt);
        if (!before || key.isEmpty())
            return std::nullopt;
        SqlConnection connection;
        connection.open(path, SqlConnection::Mode::ReadOnly);
        connection.setKey(key);
        ReadAhead result;
        auto readTable = [&](const QString& sql, QList<SessionList::Row>& rows, bool sessions) {
            SqlQuery query(connection);
            query.setSql(sql);
            query.open();
            while (!query.eof()) {
                SessionList::Row row;
                row.cid = query.fieldByName(QStringLiteral("CID"));
                row.key = sessions ? query.fieldByName(QStringLiteral("SID")) : row.cid;
                row.data = query.fieldByName(QStringLiteral("DATA"));
                if (sessions) {
                    SessionRecord record = SessionRecord::fromJson(row.data);
                    record.key = row.key;
                    record.folderKey = row.cid;
                    result.list.sessionRecords.append(std::move(record));
                } else {
                    FolderRecord record = FolderRecord::fromJson(row.data);
                    record.key = row.key;
                    result.list.folderRecords.append(std::move(record));
                }
                rows.append(std::move(row));
                query.next();
            }
        };
        readTable(QStringLiteral("SELECT * FROM CATEGORY"), result.list.folders, false);
        readTable(QStringLiteral("SELECT * FROM SESSION"), result.list.sessions, true);
        connection.close();
        if (fileState(path) != before)
            return std::nullopt;
        // A file changed within the last moments may change again without a
        // new modification time (the clock behind it ticks coarsely): only an
        // older one can be told apart from its next change.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const qint64 ageMs = (now.tv_sec - before->modified.tv_sec) * 1000 +
                             (now.tv_nsec - before->modified.tv_nsec) / 1000000;
        if (ageMs < 100)
            return std::nullopt;
        result.state = *before;
        return result;
    } catch (...) {
        return std::nullopt; // the normal open reports what is wrong
    }
}

// Made after the key cache it reads from, so it goes first at exit: its end
// waits for a read still running.
struct ReadAheadSlot {
    QMutex lock;
    QString path;
    std::shared_future<std::optional<ReadAhead>> rows;
};

ReadAheadSlot& readAheadSlot()
{
    static ReadAheadSlot slot;
    return slot;
}

} // namespace

void PrefetchSessionList(const QString& path, const QString& cipherSetting)
{
    PrefetchKey(path, cipherSetting);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    ReadAheadSlot& slot = readAheadSlot();
    QMutexLocker lock(&slot.lock);
    if (slot.rows.valid() && slot.path == absolute)
        return; // already on its way
    slot.path = absolute;
    slot.rows = std::async(std::launch::async, readSessionList, absolute, cipherSetting).share();
}

std::optional<SessionList> SessionStore::TakeReadAhead()
{
    std::shared_future<std::optional<ReadAhead>> ahead;
    {
        ReadAheadSlot& slot = readAheadSlot();
        QMutexLocker lock(&slot.lock);
        if (!slot.rows.valid() || slot.path != QFileInfo(FDBFile).absoluteFilePath())
            return std::nullopt;
        ahead = slot.rows;
        slot.rows = {};
    }
    // The read is over first, so that it holds no lock when the checks (and
    // any repair) of a normal open run; a repair changes the file and so
    // makes the rows read ahead stale.
    const std::optional<ReadAhead>& read = ahead.get();
    OpenConnection();
    Close();
    if (!read || fileState(FDBFile) != read->state)
        return std::nullopt;
    return read->list;
}

void PrefetchKey(const QString& path, const QString& cipherSetting)
{
    const QByteArray salt = readSalt(path);
    if (salt.size() == kSaltSize && salt != kPlainHeader)
        rawKeyFuture(cipherSetting, salt, std::launch::async);
}

namespace testing {
void SetEncryptStepHook(std::function<void(EncryptStep)> hook)
{
    encryptStepHook() = std::move(hook);
}
} // namespace testing

SessionStore::SessionStore(const QString& cipherSetting)
    : FCipher(cipherSetting), FDConn(std::make_unique<SqlConnection>()), FDQuery(std::make_unique<SqlQuery>(*FDConn))
{
}

SessionStore::~SessionStore()
{
    Close();
}

void SessionStore::SetDBFile(const QString& file)
{
    if (file != FDBFile)
        Close();
    FDBFile = file;
}

bool SessionStore::IsOpen() const
{
    return FDConn->isOpen();
}

void SessionStore::InitDB()
{
    Close();
    OpenConnection();
    Close();
}

void SessionStore::InitOtherDB(const QString& file) const
{
    SessionStore other(FCipher);
    other.SetDBFile(file);
    other.InitDB();
}

void SessionStore::Close()
{
    FDQuery->close();
    FDConn->close();
}

void SessionStore::OpenConnection()
{
    if (FDConn->isOpen())
        return;
    EnsureCipherSupport();
    if (FDBFile.isEmpty())
        throw DbError(tr("No session file has been chosen."));

    try {
        QByteArray salt;
        switch (probeFile(FDBFile, &salt)) {
        case FileKind::Directory:
            throw DbError(tr("Cannot open the session file \"%1\": it is a folder.").arg(FDBFile));
        case FileKind::Missing:
            CreateEncryptedFile();
            break;
        case FileKind::Plain:
            EncryptInPlace();
            OpenKeyed(*FDConn, FDBFile, SqlConnection::Mode::ReadWrite);
            break;
        case FileKind::Other:
            OpenKeyed(*FDConn, FDBFile, SqlConnection::Mode::ReadWrite);
            break;
        case FileKind::Garbage:
            throw DbError(tr("Cannot open the session file \"%1\": it is not a session file, or it is encrypted "
                             "with another key.")
                              .arg(FDBFile));
        }
        CreateTables();
        SetSynchronous();
    } catch (...) {
        // A half-opened connection would let the next operation skip these checks.
        Close();
        throw;
    }
}

void SessionStore::OpenKeyed(SqlConnection& connection, const QString& path, SqlConnection::Mode mode) const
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
    if (salt.size() == kSaltSize) {
        const QByteArray raw = rawKeyFor(FCipher, salt);
        if (!raw.isEmpty())
            code = tryKey(raw);
    }
    if (code == SQLITE_NOTADB)
        code = tryKey(FCipher.toUtf8()); // the library's own derivation settles any doubt
    if (code == SQLITE_NOTADB) {
        throw DbError(tr("Cannot open the session file \"%1\": it is not a session file, or it is encrypted "
                         "with another key.")
                          .arg(path));
    }
    if (code != SQLITE_OK)
        connection.fail(tr("read the file"));
}

void SessionStore::CreateEncryptedFile()
{
    const QByteArray name = QFile::encodeName(FDBFile);
    // Owner-only from the first byte: the file holds passwords.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw DbError(
            tr("Cannot create the session file \"%1\": %2").arg(FDBFile, QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(fd);
    try {
        FDConn->open(FDBFile, SqlConnection::Mode::ReadWrite);
        FDConn->setKey(FCipher.toUtf8());
        // Writing the version makes the codec write its salt and first page now.
        FDConn->exec(QStringLiteral("PRAGMA user_version = 0"));
    } catch (...) {
        Close();
        QFile::remove(FDBFile);
        throw;
    }
}

void SessionStore::EncryptInPlace()
{
    const QFileInfo info(FDBFile);
    if (!info.isWritable()) {
        throw DbError(tr("Cannot encrypt the session file \"%1\": the file is read-only. It has been left as it is.")
                          .arg(FDBFile));
    }

    QTemporaryFile temp(info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX"));
    if (!temp.open()) {
        throw DbError(tr("Cannot encrypt the session file \"%1\": cannot create a temporary file beside it: %2")
                          .arg(FDBFile, temp.errorString()));
    }
    const QString tempPath = temp.fileName();
    temp.close();
    // The temporary file is removed with `temp` unless it has become the session file.
    try {
        reachedStep(testing::EncryptStep::TempCreated);
        int tables = 0;
        {
            SqlConnection plain;
            plain.open(FDBFile, SqlConnection::Mode::ReadWrite);
            SqlQuery query(plain);
            tables = countSchemaRows(plain);
            query.setSql(QStringLiteral("PRAGMA user_version"));
            query.open();
            const int userVersion = query.fieldText(0).toInt();
            query.setSql(QStringLiteral("ATTACH DATABASE :FILE AS enc KEY :KEY"));
            query.bind(QStringLiteral(":FILE"), tempPath);
            query.bind(QStringLiteral(":KEY"), FCipher);
            query.exec();
            query.setSql(QStringLiteral("SELECT sqlcipher_export('enc')"));
            query.exec();
            query.setSql(QStringLiteral("PRAGMA enc.user_version = %1").arg(userVersion));
            query.exec();
            query.setSql(QStringLiteral("DETACH DATABASE enc"));
            query.exec();
            query.close();
        } // closing checkpoints and removes a write-ahead log of the plain file
        reachedStep(testing::EncryptStep::Exported);

        if (!syncPath(tempPath, false))
            throw DbError(tr("Cannot encrypt the session file \"%1\": cannot flush the temporary file.").arg(FDBFile));
        {
            SqlConnection check;
            OpenKeyed(check, tempPath, SqlConnection::Mode::ReadOnly);
            if (countSchemaRows(check) != tables)
                throw DbError(
                    tr("Cannot encrypt the session file \"%1\": the encrypted copy does not match.").arg(FDBFile));
        }
        reachedStep(testing::EncryptStep::Verified);

        QFile::setPermissions(tempPath, QFile::permissions(FDBFile));
        if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(FDBFile).constData()) != 0) {
            throw DbError(tr("Cannot encrypt the session file \"%1\": %2")
                              .arg(FDBFile, QString::fromLocal8Bit(std::strerror(errno))));
        }
        temp.setAutoRemove(false);
        syncPath(info.absolutePath(), true);
    } catch (const DbError& e) {
        throw DbError(tr("%1\nThe file has been left unencrypted and unchanged.").arg(e.text()));
    }
}

void SessionStore::CreateTables()
{
    if (!TableExists(*FDQuery, QStringLiteral("CATEGORY")))
        FDConn->exec(QString::fromLatin1(kCreateCategorySql));
    if (!TableExists(*FDQuery, QStringLiteral("SESSION"))) {
        FDConn->exec(QString::fromLatin1(kCreateSessionSql));
        CreateIndex(*FDQuery, QStringLiteral("SESSION"), QStringLiteral("IX_CONFIG_CID"), QStringLiteral("CID"));
    }
    QStringList fields;
    GetFieldNames(*FDQuery, QStringLiteral("SESSION"), fields);
    if (!fields.contains(QStringLiteral("NOTE"), Qt::CaseInsensitive))
        FDConn->exec(QString::fromLatin1(kAddNoteColumnSql));
}

void SessionStore::SetSynchronous()
{
    FDQuery->close();
    // FULL: the catalogue must survive a power cut. Failing to set it is not fatal.
    FDConn->tryExec(QStringLiteral("PRAGMA synchronous=FULL"));
}

void SessionStore::SelectAll(const QString& sql)
{
    OpenConnection();
    FDQuery->close();
    FDQuery->setSql(sql);
    FDQuery->open();
}

void SessionStore::SelectCategory()
{
    SelectAll(QStringLiteral("SELECT * FROM CATEGORY"));
}

void SessionStore::SelectSession()
{
    SelectAll(QStringLiteral("SELECT * FROM SESSION"));
}

bool SessionStore::Eof() const
{
    return FDQuery->eof();
}

bool SessionStore::Next()
{
    if (FDQuery->eof())
        return false;
    FDQuery->next();
    return true;
}

QString SessionStore::GetDBValue(const QString& FieldName) const
{
    return FDQuery->fieldByName(FieldName);
}

void SessionStore::Write(const std::function<void()>& body)
{
    OpenConnection();
    try {
        body();
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

void SessionStore::AddGroup(const QString& CID, const QString& CData)
{
    Write([&] {
        FDQuery->setSql(QStringLiteral("SELECT * FROM CATEGORY WHERE CID=:CID"));
        FDQuery->bind(QStringLiteral(":CID"), CID);
        FDQuery->open();
        const bool exists = !FDQuery->eof();
        FDQuery->setSql(exists ? QStringLiteral("UPDATE CATEGORY SET DATA=:DATA WHERE CID=:CID")
                               : QStringLiteral("INSERT INTO CATEGORY(CID, DATA) VALUES (:CID, :DATA)"));
        FDQuery->bind(QStringLiteral(":CID"), CID);
        FDQuery->bind(QStringLiteral(":DATA"), CData);
        FDQuery->exec();
    });
}

void SessionStore::DeleteGroup(const QString& CID)
{
    Write([&] {
        // One transaction: a folder is never deleted without its sessions.
        FDConn->exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            FDQuery->setSql(QStringLiteral("DELETE FROM CATEGORY WHERE CID=:CID"));
            FDQuery->bind(QStringLiteral(":CID"), CID);
            FDQuery->exec();
            FDQuery->setSql(QStringLiteral("DELETE FROM SESSION WHERE CID=:CID"));
            FDQuery->bind(QStringLiteral(":CID"), CID);
            FDQuery->exec();
            FDQuery->close();
            FDConn->exec(QStringLiteral("COMMIT"));
        } catch (...) {
            FDQuery->close();
            FDConn->tryExec(QStringLiteral("ROLLBACK"));
            throw;
        }
    });
}

void SessionStore::AddSession(const QString& CID, const QString& SID, const QString& SData)
{
    Write([&] {
        FDQuery->setSql(QStringLiteral("SELECT * FROM SESSION WHERE SID=:SID"));
        FDQuery->bind(QStringLiteral(":SID"), SID);
        FDQuery->open();
        const bool exists = !FDQuery->eof();
        if (exists) {
            FDQuery->setSql(QStringLiteral("UPDATE SESSION SET DATA=:DATA WHERE SID=:SID"));
        } else {
            FDQuery->setSql(QStringLiteral("INSERT INTO SESSION(CID, SID, DATA) VALUES (:CID, :SID, :DATA)"));
            FDQuery->bind(QStringLiteral(":CID"), CID);
        }
        FDQuery->bind(QStringLiteral(":SID"), SID);
        FDQuery->bind(QStringLiteral(":DATA"), SData);
        FDQuery->exec();
    });
}

void SessionStore::DeleteSession(const QString& SID)
{
    Write([&] {
        FDQuery->setSql(QStringLiteral("DELETE FROM SESSION WHERE SID=:SID"));
        FDQuery->bind(QStringLiteral(":SID"), SID);
        FDQuery->exec();
    });
}

QString SessionStore::GetNote(const QString& SID)
{
    QString note;
    Write([&] {
        FDQuery->setSql(QStringLiteral("SELECT NOTE FROM SESSION WHERE SID=:SID"));
        FDQuery->bind(QStringLiteral(":SID"), SID);
        FDQuery->open();
        if (!FDQuery->eof())
            note = FDQuery->fieldByName(QStringLiteral("NOTE"));
    });
    return note;
}

bool SessionStore::AddNote(const QString& SID, const QString& NoteData)
{
    bool stored = false;
    Write([&] {
        FDQuery->setSql(QStringLiteral("UPDATE SESSION SET NOTE=:NOTE WHERE SID=:SID"));
        FDQuery->bind(QStringLiteral(":SID"), SID);
        FDQuery->bind(QStringLiteral(":NOTE"), NoteData);
        FDQuery->exec();
        // SQLite counts every row the UPDATE matched, also when NOTE was already this text.
        stored = sqlite3_changes(FDConn->handle()) > 0;
    });
    return stored;
}

} // namespace korvane::catalog
