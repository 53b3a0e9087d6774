// Hostile session files, opened the two ways a user opens them: at start-up
// (the file named in the settings) and with "Open Session File". Each either
// opens (reading what it can) or gives one clear message naming the file;
// Korvane stays up, and the file's bytes stay as they were unless the file is
// a plain SQLite file, which is encrypted in place as it should be.

#include "dialogs/MessageBoxes.h"
#include "app/FileDialogs.h"
#include "app/MainWindow.h"
#include "app/SessionTreePanel.h"
#include "catalog/SqlCipher.h"
#include "catalog/SessionStore.h"
#include "catalog/SessionRecord.h"
#include "tests/common/DialogScript.h"
#include "tests/common/SessionTreeRows.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Passphrase given to SessionStore in goodFile and to keyedFile, so files built with it are keyed
// the same way the catalogue is; the "other key" kind uses a different passphrase to get a keyed
// file this one cannot read.
const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

// Fills the array from the global generator one byte per iteration, keeping the low 8 bits of each
// 32-bit value, then forces the first byte to 'R' so no random file can begin with the plain
// header "SQLite format 3\0" and be taken for a plain database.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(QRandomGenerator::global()->generate());
    // A zero size gives an empty array; the check keeps index 0 from being written out of range.
    if (!bytes.isEmpty())
        bytes[0] = 'R'; // never a plain header by chance
    return bytes;
}

// Creates or truncates the file and writes the bytes exactly as given; used for kinds whose
// content is not a database at all.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Opening with Append creates the file if it is missing without clearing it, so truncated() can
// call this many times on one path and each call adds rows. No key is set, so the statements write
// an unencrypted database.
void plainFile(const QString& path, const QStringList& statements)
{
    QFile(path).open(QIODevice::WriteOnly | QIODevice::Append);
    catalog::SqlConnection connection;
    connection.open(path, catalog::SqlConnection::Mode::ReadWrite);
    for (const QString& sql : statements)
        connection.exec(sql);
}

// Like plainFile, but the key is set before the first statement, so the database is written
// encrypted with the passphrase; sessionWithData relies on this to add a row to a goodFile keyed
// with kCipher.
void keyedFile(const QString& path, const QString& passphrase, const QStringList& statements)
{
    QFile(path).open(QIODevice::WriteOnly | QIODevice::Append);
    catalog::SqlConnection connection;
    connection.open(path, catalog::SqlConnection::Mode::ReadWrite);
    connection.setKey(passphrase.toUtf8());
    for (const QString& sql : statements)
        connection.exec(sql);
}

// The two catalogue CREATE statements, so plain and keyed files can carry tables shaped like the
// ones the application expects.
QStringList ourTables()
{
    return {QString::fromLatin1(catalog::kCreateCategorySql), QString::fromLatin1(catalog::kCreateSessionSql)};
}

// A catalogue with a folder and sessions, encrypted as Korvane writes it.
void goodFile(const QString& path, int sessions = 40)
{
    catalog::SessionStore db(kCipher);
    db.setSessionFile(path);
    db.saveFolder(QStringLiteral("f"), QStringLiteral("{\"cid\":\"f\",\"cname\":\"Folder\",\"expand\":\"\"}"));
    // Session ids run "0", "1", and so on; each DATA holds svnm s<i>, host h<i>.invalid and a
    // 200-character pad, so 200 sessions carry over 40000 bytes of DATA.
    for (int i = 0; i < sessions; ++i)
        db.saveSession(QStringLiteral("f"), QString::number(i),
                      QStringLiteral("{\"svnm\":\"s%1\",\"svip\":\"h%1.invalid\",\"pad\":\"%2\"}").arg(i).arg(QString(200, QLatin1Char('p'))));
}

void sessionWithData(const QString& path, const QByteArray& dataSql)
{
    // Starts from a real keyed catalogue with folder f and one session, then adds a row with SID
    // 'odd' whose DATA and NOTE both take the given SQL expression, so the stored value can be
    // NULL, a number, a blob or text.
    goodFile(path, 1);
    // The expression is spliced in unquoted, so callers supply their own quotes, as in "'not json
    // at all'".
    keyedFile(path, kCipher, {QStringLiteral("INSERT INTO SESSION(SID, CID, DATA, NOTE) VALUES ('odd', 'f', %1, %1)").arg(QString::fromLatin1(dataSql))});
}

// Encrypted files get 200 sessions, over 40000 bytes of DATA, so every encrypted cut in the table
// (at most 20000) lands inside the data; plain files get 50 rows of 300 'd' characters, 15000
// bytes, so cuts at 100, 1000 and 5000 do too.
void truncated(const QString& path, bool encrypted, qint64 size)
{
    if (encrypted) {
        goodFile(path, 200);
    } else {
        plainFile(path, ourTables());
        for (int i = 0; i < 50; ++i)
            plainFile(path, {QStringLiteral("INSERT INTO SESSION(SID, CID, DATA) VALUES ('%1', 'f', '%2')").arg(i).arg(QString(300, QLatin1Char('d')))});
    }
    // Cuts the file to size bytes; every page past that point is lost, and a 100-byte cut leaves
    // only part of the first page.
    QFile::resize(path, size);
}

// One row of the table: how to build the file and what the user should see when it is opened.
struct Kind {
    std::function<void(const QString&)> make;
    // "message": refused with a message; "opens": opens, no message; "asks":
    // it might be a file with a master password: the unlock dialog names it,
    // and Cancel leaves it unread, without a message;
    // "converts": a plain file, encrypted in place (a later error may still be reported).
    const char* expected;
    // Set for kinds built with chmod; files() skips them when running as root, whose reads and
    // writes ignore file modes.
    bool unprivilegedOnly = false;
};

const QMap<QString, Kind>& kinds()
{
    // Built once on the first call; being a QMap, rows come out sorted by name. The dangling
    // symlink points at a missing path, so QFileInfo::exists is false for it and its start-up row
    // expects nothing.
    static const QMap<QString, Kind> table = {
        {"folder", {[](const QString& p) { QDir().mkpath(p); }, "message"}},
        {"fifo", {[](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, "message"}},
        {"symlink to a folder", {[](const QString& p) { QFile::link(QDir::tempPath(), p); }, "message"}},
        {"dangling symlink", {[](const QString& p) { QFile::link(p + QStringLiteral(".nowhere"), p); }, "message"}},
        {"random 8 KB", {[](const QString& p) { writeBytes(p, randomBytes(8192)); }, "asks"}},
        {"random 100 bytes", {[](const QString& p) { writeBytes(p, randomBytes(100)); }, "message"}},
        {"random 16 bytes", {[](const QString& p) { writeBytes(p, randomBytes(16)); }, "message"}},
        {"random 7 bytes", {[](const QString& p) { writeBytes(p, randomBytes(7)); }, "message"}},
        {"one byte", {[](const QString& p) { writeBytes(p, "x"); }, "message"}},
        {"text file", {[](const QString& p) { writeBytes(p, "hello, this is not a database\n"); }, "message"}},
        {"PNG picture", {[](const QString& p) { writeBytes(p, QByteArray("\x89PNG\r\n\x1a\n", 8) + randomBytes(500)); }, "message"}},
        {"SQLite header and garbage", {[](const QString& p) { writeBytes(p, QByteArray("SQLite format 3\0", 16) + randomBytes(4096)); }, "message"}},
        {"other key", {[](const QString& p) { keyedFile(p, QStringLiteral("another key"), ourTables()); }, "asks"}},
        {"encrypted cut at 100", {[](const QString& p) { truncated(p, true, 100); }, "message"}},
        {"encrypted cut at 1024", {[](const QString& p) { truncated(p, true, 1024); }, "message"}},
        {"encrypted cut at 1500", {[](const QString& p) { truncated(p, true, 1500); }, "message"}},
        {"encrypted cut at 5000", {[](const QString& p) { truncated(p, true, 5000); }, "message"}},
        {"encrypted cut at 20000", {[](const QString& p) { truncated(p, true, 20000); }, "message"}},
        {"plain cut at 100", {[](const QString& p) { truncated(p, false, 100); }, "message"}},
        {"plain cut at 1000", {[](const QString& p) { truncated(p, false, 1000); }, "message"}},
        {"plain cut at 5000", {[](const QString& p) { truncated(p, false, 5000); }, "message"}},
        {"garbage journal beside", {[](const QString& p) { goodFile(p); writeBytes(p + QStringLiteral("-journal"), randomBytes(3000)); }, "opens"}},
        {"empty file", {[](const QString& p) { writeBytes(p, {}); }, "converts"}},
        {"plain without our tables", {[](const QString& p) { plainFile(p, {QStringLiteral("CREATE TABLE t(x)")}); }, "converts"}},
        {"plain with wrong columns", {[](const QString& p) { plainFile(p, {QStringLiteral("CREATE TABLE CATEGORY(a,b)"), QStringLiteral("CREATE TABLE SESSION(c,d)"), QStringLiteral("INSERT INTO CATEGORY VALUES (1,2)")}); }, "converts"}},
        {"plain with a view for a table", {[](const QString& p) { plainFile(p, {QString::fromLatin1(catalog::kCreateCategorySql), QStringLiteral("CREATE VIEW SESSION AS SELECT 1 AS SID")}); }, "converts"}},
        {"plain in WAL mode", {[](const QString& p) { plainFile(p, QStringList{QStringLiteral("PRAGMA journal_mode=WAL")} + ourTables()); }, "converts"}},
        {"encrypted with wrong columns", {[](const QString& p) { keyedFile(p, kCipher, {QStringLiteral("CREATE TABLE CATEGORY(a,b)"), QStringLiteral("CREATE TABLE SESSION(SID,CID,NOTE)"), QStringLiteral("INSERT INTO CATEGORY VALUES (1,2)")}); }, "message"}},
        {"DATA no JSON", {[](const QString& p) { sessionWithData(p, "'not json at all'"); }, "opens"}},
        {"DATA deep nesting", {[](const QString& p) { sessionWithData(p, "'" + QByteArray(100000, '[') + "'"); }, "opens"}},
        {"DATA 10 MB", {[](const QString& p) { sessionWithData(p, "'{\"svnm\":\"big\",\"x\":\"' || hex(zeroblob(5000000)) || '\"}'"); }, "opens"}},
        {"DATA invalid UTF-8", {[](const QString& p) { sessionWithData(p, "CAST(X'7B2273766E6D223A22FFFE227D' AS TEXT)"); }, "opens"}},
        {"DATA a BLOB", {[](const QString& p) { sessionWithData(p, "X'0001FF'"); }, "opens"}},
        {"DATA NULL", {[](const QString& p) { sessionWithData(p, "NULL"); }, "opens"}},
        {"DATA a number", {[](const QString& p) { sessionWithData(p, "42"); }, "opens"}},
        {"read-only plain", {[](const QString& p) { plainFile(p, ourTables()); ::chmod(QFile::encodeName(p).constData(), 0400); }, "message", true}},
        {"unreadable", {[](const QString& p) { goodFile(p); ::chmod(QFile::encodeName(p).constData(), 0200); }, "message", true}},
    };
    return table;
}

// Folders, fifos, dangling links and unreadable files all give the same marker, so before/after
// comparison still works for them; checking isFile first also keeps a fifo from being opened for
// reading, which would block with no writer.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QByteArray("<not a readable file>");
    return file.readAll();
}

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT

private:
    // Text of every message box shown during the current row, collected by the handler set in
    // init.
    QStringList m_messages;

private Q_SLOTS:
    // Runs before each row: removing the generic config directory drops settings left by earlier
    // rows, so start-up sees only what this row writes; the handler records each message and
    // answers Ok so no box waits for a user.
    void init()
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).removeRecursively();
        m_messages.clear();
        setMessageHandler([this](const MessageRequest& request) {
            m_messages << request.text;
            return QMessageBox::Ok;
        });
    }

    // Clears both handlers after each row so the next one starts with none installed.
    void cleanup()
    {
        setMessageHandler({});
        setFileDialogHandler({});
    }

    // Every kind gives two rows, "<kind> / start-up" and "<kind> / open"; the 37 kinds give 74
    // rows.
    void files_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("atStartUp");
        for (auto it = kinds().constBegin(); it != kinds().constEnd(); ++it) {
            QTest::newRow(qPrintable(it.key() + QStringLiteral(" / start-up"))) << it.key() << true;
            QTest::newRow(qPrintable(it.key() + QStringLiteral(" / open"))) << it.key() << false;
        }
    }

    // Builds the hostile file, snapshots its bytes, opens it by the row's route, checks the
    // outcome its kind expects, then checks the window still answers.
    void files()
    {
        QFETCH(QString, kind);
        QFETCH(bool, atStartUp);
        const Kind& k = kinds()[kind];
        if (k.unprivilegedOnly && ::geteuid() == 0)
            QSKIP("root reads and writes every file");
        // The temporary directory, with hostile.dat in it, is removed when the row ends.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("hostile.dat"));
        k.make(file);
        // Taken before any window exists, so a later difference can only come from the
        // application.
        const QByteArray before = bytesOf(file);
        QString expected = QString::fromLatin1(k.expected);
        // A file the settings name but that does not exist is passed over at start-up.
        if (atStartUp && !QFileInfo::exists(file))
            expected = QStringLiteral("nothing");

        // The unlock dialog, where one comes, is cancelled; its text is kept.
        test::DialogScript script;
        QString unlockText;
        // Handles a dialog named unlockDialog if one appears: keeps the fileLabel text for the
        // check that it names the file, then presses Cancel; script.done() later tells whether it
        // ran.
        script.expect(QStringLiteral("unlockDialog"), [&](QWidget* dialog) {
            unlockText = dialog->findChild<QLabel*>(QStringLiteral("fileLabel"))->text();
            test::DialogScript::click(dialog, QStringLiteral("cancelButton"));
        });
        std::unique_ptr<MainWindow> window;
        // At start-up the path goes under key "db" in the Default profile's ini before the window
        // is built, so its constructor loads it; otherwise the window is built first and the file
        // dialog handler returns the path, so the action opens it with no real dialog.
        if (atStartUp) {
            QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                          QStringLiteral("/Quorlan/Korvane/Default.conf"),
                      QSettings::IniFormat)
                .setValue(QStringLiteral("db"), file);
            window = std::make_unique<MainWindow>(QStringLiteral("Default"));
        } else {
            window = std::make_unique<MainWindow>(QStringLiteral("Default"));
            setFileDialogHandler([&](const FileRequest&) { return file; });
            window->findChild<QAction*>(QStringLiteral("openSessionFileAction"))->trigger();
        }
        window->show();
        // Loading has raised its dialogs and messages by the time the window is exposed; the asks
        // branch still uses QTRY_VERIFY to wait until the script has run.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        if (expected == QLatin1String("asks")) {
            QTRY_VERIFY(script.done());
            QVERIFY2(unlockText.contains(file), qPrintable(unlockText));
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QStringLiteral(" | "))));
            QCOMPARE(bytesOf(file), before);
            QCOMPARE(topRowCount(window->sessionTreePanel()->view()), 0);
        } else if (expected == QLatin1String("message")) {
            // A refused file must not have brought up the unlock dialog, and exactly one message
            // must name the path.
            QVERIFY2(script.done() == false, "asked for a password");
            QVERIFY2(m_messages.size() == 1, qPrintable(m_messages.join(QStringLiteral(" | "))));
            QVERIFY2(m_messages.first().contains(file), qPrintable(m_messages.first()));
            QCOMPARE(bytesOf(file), before);
        } else if (expected == QLatin1String("nothing")) {
            QVERIFY(m_messages.isEmpty());
            // With nothing loaded the title stays the bare application name.
            QCOMPARE(window->windowTitle(), QStringLiteral("Korvane"));
        } else if (expected == QLatin1String("opens")) {
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QStringLiteral(" | "))));
            // At least one top-level row, the folder f that every opening kind's file contains.
            QVERIFY(topRowCount(window->sessionTreePanel()->view()) >= 1);
        } else {
            // Encrypted in place: afterwards no longer a plain file, whatever else is reported.
            QVERIFY(!bytesOf(file).startsWith(QByteArray("SQLite format 3\0", 16)));
            for (const QString& message : std::as_const(m_messages))
                QVERIFY2(message.contains(file), qPrintable(message));
        }
        // Korvane is still there and answers.
        m_messages.clear();
        window->findChild<QAction*>(QStringLiteral("aboutAction"))->trigger();
        QCOMPARE(m_messages.size(), 1);
    }
};

QTEST_MAIN(TestHostileFiles)
#include "tst_hostileFiles.moc"
