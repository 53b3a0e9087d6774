/*
 * Runs the import and export commands without a window. runCommandLine builds a QCoreApplication,
 * refuses to go on when SQLite cannot encrypt, reads the configuration name from the full argument
 * list, drops the configuration switch and hands the rest to runImport or runExport. Both commands
 * check their options against their own allowed list, open the session file through openCatalog
 * (which asks for a master password through readPassword only when the first load needs one), and
 * only then read, plan or write. Messages go through printLine; fail and wrongUsage turn an error
 * into exit code 1 or 2.
 */
#include "app/CommandLine.h"

#include "catalog/Catalog.h"
#include "catalog/SessionStore.h"
#include "catalog/SqlCipher.h"
#include "config/Config.h"
#include "import/CsvSessions.h"
#include "import/ImportFormats.h"
#include "import/ImportPlan.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace korvane {

namespace {

// The process exit codes: 0 on success, 1 for an error once the command line was accepted, 2 when
// the command line itself is wrong.
enum ExitCode { kDone = 0, kFailed = 1, kWrongUsage = 2 };

// Writes in the local 8-bit encoding and ends the line itself, so callers pass text without a
// newline.
void printLine(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

// Prefixes the program name and returns kFailed, so callers can write "return fail(...)".
int fail(const QString& text)
{
    printLine(stderr, QStringLiteral("korvane: %1").arg(text));
    return kFailed;
}

// Like fail, but points to --help and returns kWrongUsage.
int wrongUsage(const QString& text)
{
    printLine(stderr, QStringLiteral("korvane: %1 (see korvane --help)").arg(text));
    return kWrongUsage;
}

// Reads one line, without its line end, byte by byte so that nothing after
// it is taken from the descriptor. False at the end of the input before any
// byte, or on a read error.
bool readLine(int fd, QByteArray* line)
{
    line->clear();
    char c = 0;
    bool any = false;
    for (;;) {
        // One byte per read; a larger read would consume input that later readers of the
        // descriptor expect.
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // End of input or an error: a last line without a newline still counts, so "pw" followed
        // by end of input gives "pw" and true, while an empty input gives false.
        if (n <= 0)
            return any;
        any = true;
        if (c == '\n')
            break;
        line->append(c);
    }
    // Drops the carriage return of a CRLF line end: the bytes "pw\r\n" give "pw".
    if (line->endsWith('\r'))
        line->chop(1);
    return true;
}

// A password from standard input (one line) or from the terminal without
// echo. False with *error when there is none to read.
bool readPassword(bool fromStdin, const QString& prompt, QByteArray* password, QString* error)
{
    if (fromStdin) {
        if (!readLine(STDIN_FILENO, password)) {
            *error = QStringLiteral("no password on standard input");
            return false;
        }
        return true;
    }
    // The terminal device is opened directly, so the prompt works even when standard input and
    // output are redirected; O_NOCTTY keeps it from becoming the controlling terminal.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) {
        *error = QStringLiteral("there is no terminal to ask on; give it with --password-stdin");
        return false;
    }
    termios saved{};
    // When the device is not a terminal, tcgetattr fails and the settings are neither changed nor
    // restored.
    const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        // Echo off but canonical mode on, so the typed line is delivered whole at Enter; TCSAFLUSH
        // drops anything typed before the prompt.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ICANON;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    const QByteArray text = prompt.toLocal8Bit();
    [[maybe_unused]] const ssize_t shown = ::write(tty, text.constData(), static_cast<size_t>(text.size()));
    const bool read = readLine(tty, password);
    // The saved settings come back whether or not a line was read.
    if (isTerminal)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    // The Enter key was not echoed, so the newline is written here to move the cursor on.
    [[maybe_unused]] const ssize_t ended = ::write(tty, "\n", 1);
    ::close(tty);
    if (!read)
        *error = QStringLiteral("no password was typed");
    return read;
}

// Filled by parseOptions; positional holds the command's plain words in order, e.g. the format and
// the path of an import.
struct Options {
    QStringList positional;
    QString folder;
    QString sessionFile;
    bool skipDuplicates = false;
    bool dryRun = false;
    bool passwordStdin = false;
    bool withPasswords = false;
};

// The arguments after the command word, without the configuration switch.
// False with *error on an option it does not know or one missing its value.
bool parseOptions(const QStringList& arguments, const QStringList& allowed, Options* options, QString* error)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // Words without the "--" prefix, single-dash words and a bare "--" are all kept as
        // positional words.
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            options->positional << arg;
            continue;
        }
        // Each command passes its own list, so --folder given to export is an unknown option.
        if (!allowed.contains(arg)) {
            *error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        }
        if (arg == QLatin1String("--folder") || arg == QLatin1String("--session-file")) {
            // The next argument is taken as the value even when it starts with "--": "--folder
            // --dry-run" sets the folder to "--dry-run".
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(arg);
                return false;
            }
            (arg == QLatin1String("--folder") ? options->folder : options->sessionFile) = arguments.at(++i);
        } else if (arg == QLatin1String("--skip-duplicates")) {
            options->skipDuplicates = true;
        } else if (arg == QLatin1String("--dry-run")) {
            options->dryRun = true;
        } else if (arg == QLatin1String("--password-stdin")) {
            options->passwordStdin = true;
        } else if (arg == QLatin1String("--with-passwords")) {
            options->withPasswords = true;
        }
    }
    return true;
}

bool isServiceSwitch(const QString& arg)
{
    // Accepts "-SERVICE", "--service" and "/Service" alike, case-insensitively; a lone "-" or "/"
    // is not a switch.
    if (arg.size() < 2 || (arg.front() != QLatin1Char('-') && arg.front() != QLatin1Char('/')))
        return false;
    const qsizetype from = arg.startsWith(QLatin1String("--")) ? 2 : 1;
    return arg.mid(from).compare(QLatin1String("SERVICE"), Qt::CaseInsensitive) == 0;
}

// The arguments without the program, the configuration switch and its value.
QStringList withoutServiceSwitch(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (isServiceSwitch(arg)) {
            // The word after the switch is dropped as its value only when it exists and does not
            // start with '-' or '/': "-service prod import csv x" leaves "import csv x".
            if (i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != '/')
                ++i;
            continue;
        }
        arguments << arg;
    }
    return arguments;
}

// Opens the session file (the configuration's unless one is named), asking
// for its master password when it has one.
// The session file of --session-file, else the one the configuration last
// used, opened (its master password asked for when it has one).
bool openCatalog(catalog::Catalog* catalog, const Config& config, const Options& options, QString* error)
{
    // The built-in cipher is set as the store's fallback before any load is tried.
    catalog->store().setFallbackCipher(Config::builtInCipher());
    // --session-file wins over the file named in the configuration.
    const QString file =
        options.sessionFile.isEmpty() ? config.get(Config::SessionFile).toString() : options.sessionFile;
    const bool passwordStdin = options.passwordStdin;
    if (file.isEmpty()) {
        *error = QStringLiteral("no session file: the configuration names none; give one with --session-file");
        return false;
    }
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("the session file %1 does not exist").arg(file);
        return false;
    }
    // The first load tries without a key; any failure other than a missing password keeps the
    // error load wrote.
    if (catalog->load(file, error))
        return true;
    if (!catalog->lastErrorNeedsPassword())
        return false;
    QByteArray password;
    if (!readPassword(passwordStdin, QStringLiteral("Master password of %1: ").arg(file), &password, error)) {
        *error = QStringLiteral("%1 is protected by a master password: %2").arg(file, *error);
        return false;
    }
    const std::shared_ptr<const catalog::FileKey> key = catalog::SessionStore::unlock(file, password);
    // The password bytes are wiped as soon as unlock has them, whether or not it gave a key.
    catalog::wipeBytes(password);
    if (!key) {
        *error = QStringLiteral("the master password does not open %1").arg(file);
        return false;
    }
    // The second load uses the key unlock derived from the password.
    return catalog->load(file, error, key);
}

QString describe(const import::ImportedSession& session)
{
    const catalog::SessionRecord& record = session.record;
    const QString user = record.user.isEmpty() ? QString() : record.user + QLatin1Char('@');
    return QStringLiteral("%1 (%2 %3%4:%5)")
        .arg(record.name, catalog::protocolName(record.protocol), user, record.address,
             QString::number(record.effectivePort()));
}

int runImport(const QString& configName, const QStringList& arguments)
{
    Options options;
    QString error;
    if (!parseOptions(arguments,
                      {QStringLiteral("--folder"), QStringLiteral("--session-file"),
                       QStringLiteral("--skip-duplicates"), QStringLiteral("--dry-run"),
                       QStringLiteral("--password-stdin")},
                      &options, &error))
        return wrongUsage(error);
    // Exactly two plain words: the format name and the path.
    if (options.positional.size() != 2)
        return wrongUsage(QStringLiteral("import takes a format and a path"));
    const QString formatName = options.positional.at(0);
    const QString path = options.positional.at(1);
    const import::ImportFormat* format = import::findImportFormat(formatName);
    if (!format) {
        QStringList names;
        // The error lists every known format name, joined by commas.
        for (const import::ImportFormat& known : import::importFormats())
            names << QString::fromLatin1(known.name);
        return wrongUsage(
            QStringLiteral("unknown format %1 (one of %2)").arg(formatName, names.join(QLatin1String(", "))));
    }

    const Config config(configName);
    catalog::Catalog catalog(config.get(Config::SessionCipher).toString());
    if (!openCatalog(&catalog, config, options, &error))
        return fail(error);

    // Some readers list a source they cannot read as skipped; for a script it is an error.
    if (!QFileInfo(path).isReadable())
        return fail(QStringLiteral("cannot read %1").arg(path));
    import::ImportResult result = format->read({path}, QString());
    // A protected source is read a second time with the password; asking for one again after that
    // means the password was wrong.
    if (result.passwordRequired) {
        QByteArray password;
        if (!readPassword(options.passwordStdin, QStringLiteral("Password of %1: ").arg(path), &password, &error))
            return fail(QStringLiteral("%1 is protected by a password: %2").arg(path, error));
        // The password bytes are taken as UTF-8.
        result = format->read({path}, QString::fromUtf8(password));
        catalog::wipeBytes(password);
        if (result.passwordRequired)
            return fail(QStringLiteral("the password does not open %1").arg(path));
    }
    if (!result.error.isEmpty())
        return fail(result.error);
    import::leaveOutForeignKeys(&result);

    QString targetKey;
    // Without --folder, the format's own folder name is the target; with it, only top-level
    // folders are matched by exact name, and without a match targetKey stays empty and only
    // targetName goes to planImport.
    QString targetName = QString::fromLatin1(format->folderName);
    if (!options.folder.isEmpty()) {
        targetName = options.folder;
        for (const catalog::FolderRecord* folder : catalog.foldersIn(QString())) {
            if (folder->name == options.folder) {
                targetKey = folder->key;
                break;
            }
        }
    }
    const QSet<QString> known = import::catalogSignatures(catalog);
    QList<int> chosen;
    for (int i = 0; i < result.sessions.size(); ++i) {
        const import::ImportedSession& session = result.sessions.at(i);
        // A session already in the catalogue by signature goes to result.skipped, so it is printed
        // and counted with the reader's own skipped entries.
        if (options.skipDuplicates && known.contains(import::sessionSignature(session.record))) {
            result.skipped.append({session.record.name, QStringLiteral("already in the catalogue")});
            continue;
        }
        chosen << i;
    }
    // The printing loop below pairs plan.sessions.at(i) with chosen.at(i), so it depends on the
    // plan keeping the order of chosen.
    const import::ImportPlan plan = import::planImport(catalog, result, chosen, targetKey, targetName);
    // Each session's folder from the top level, for the lines printed: new folders and existing ones.
    QHash<QString, const catalog::FolderRecord*> newFolders;
    for (const catalog::FolderRecord& folder : plan.folders)
        newFolders.insert(folder.key, &folder);
    // Walks parent keys up to the top level, looking first among the plan's new folders, then in
    // the catalogue; a new "prod" inside an existing "Imports" gives "Imports/prod". The name
    // count bound ends the walk if parent keys ever form a loop, and an unknown key ends it early.
    const auto pathOf = [&](QString key) {
        QStringList names;
        while (!key.isEmpty() && names.size() <= catalog.folders().size() + plan.folders.size()) {
            if (const catalog::FolderRecord* folder = newFolders.value(key)) {
                names.prepend(folder->name);
                key = folder->parentKey;
            } else if (const catalog::FolderRecord* existing = catalog.folder(key)) {
                names.prepend(existing->name);
                key = catalog.parentOf(key);
            } else {
                break;
            }
        }
        return names.join(QLatin1Char('/'));
    };
    const QString verb = options.dryRun ? QStringLiteral("would import") : QStringLiteral("imported");
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        printLine(stdout,
                  QStringLiteral("%1: %2 into %3")
                      .arg(verb, describe(result.sessions.at(chosen.at(i))), pathOf(plan.sessions.at(i).folderKey)));
    }
    for (const import::SkippedEntry& entry : std::as_const(result.skipped))
        printLine(stdout, QStringLiteral("skipped: %1: %2").arg(entry.what, entry.reason));
    for (const QString& notice : std::as_const(result.notices))
        printLine(stdout, QStringLiteral("note: %1").arg(notice));

    // Nothing is written on a dry run or when no session was chosen; otherwise folders, sessions
    // and notes go to addAll in one call.
    if (!options.dryRun && !plan.sessions.isEmpty() && !catalog.addAll(plan.folders, plan.sessions, plan.notes, &error))
        return fail(error);
    // E.g. "Imported 3 session(s) into "Imports" in FILE, 1 skipped." with FILE the catalogue's
    // file name.
    printLine(stdout, QStringLiteral("%1 %2 session(s) into \"%3\" in %4, %5 skipped%6")
                          .arg(options.dryRun ? QStringLiteral("Would import") : QStringLiteral("Imported"))
                          .arg(plan.sessions.size())
                          .arg(targetName, catalog.fileName())
                          .arg(result.skipped.size())
                          .arg(options.dryRun ? QStringLiteral("; nothing was written.") : QStringLiteral(".")));
    return kDone;
}

int runExport(const QString& configName, const QStringList& arguments)
{
    Options options;
    QString error;
    if (!parseOptions(
            arguments,
            {QStringLiteral("--session-file"), QStringLiteral("--with-passwords"), QStringLiteral("--password-stdin")},
            &options, &error))
        return wrongUsage(error);
    // csv is the only export format; any other word is a usage error.
    if (options.positional.size() != 2 || options.positional.at(0) != QLatin1String("csv"))
        return wrongUsage(QStringLiteral("export takes the format csv and a path"));
    const QString path = options.positional.at(1);

    const Config config(configName);
    catalog::Catalog catalog(config.get(Config::SessionCipher).toString());
    if (!openCatalog(&catalog, config, options, &error))
        return fail(error);
    QList<import::ImportedSession> sessions;
    // Passwords reach the CSV file only with --with-passwords.
    if (!import::catalogSessions(catalog, &sessions, &error) ||
        !import::writeCsvSessions(path, sessions, options.withPasswords, &error))
        return fail(error);
    printLine(stdout, QStringLiteral("Exported %1 session(s) to %2%3")
                          .arg(sessions.size())
                          .arg(path, options.withPasswords ? QStringLiteral(" with their passwords (the file is "
                                                                            "readable by you only)")
                                                           : QStringLiteral(" without passwords")));
    return kDone;
}

} // namespace

bool isCommandLineCommand(int argc, char* argv[])
{
    const QStringList arguments = withoutServiceSwitch(argc, argv);
    // True only when the first word left after dropping the configuration switch is exactly
    // "import" or "export".
    return !arguments.isEmpty() &&
           (arguments.constFirst() == QLatin1String("import") || arguments.constFirst() == QLatin1String("export"));
}

int runCommandLine(int argc, char* argv[])
{
    // No window and no display: a core application only.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    // Checked before the arguments are parsed, so nothing is read or written with an SQLite that
    // cannot encrypt.
    if (catalog::cipherVersion().isEmpty())
        return fail(QStringLiteral("the SQLite library in use cannot encrypt session files "
                                   "(PRAGMA cipher_version answers nothing)"));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // parseConfigName gets the full list, program name included; an empty result is treated as a
    // switch without its name.
    const QString configName = parseConfigName(arguments);
    if (configName.isEmpty())
        return wrongUsage(QStringLiteral("the configuration switch needs a name"));
    // takeFirst needs a non-empty list, so this runs only after isCommandLineCommand returned
    // true; any word other than "import" runs export.
    QStringList command = withoutServiceSwitch(argc, argv);
    const QString word = command.takeFirst();
    return word == QLatin1String("import") ? runImport(configName, command) : runExport(configName, command);
}

} // namespace korvane
