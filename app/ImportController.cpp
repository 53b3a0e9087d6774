#include "app/ImportController.h"

#include "app/FileDialogs.h"
#include "catalog/Catalog.h"
#include "catalog/RecordJson.h"
#include "dialogs/DialogHost.h"
#include "dialogs/ImportDialog.h"
#include "dialogs/MessageBoxes.h"
#include "import/CsvSessions.h"
#include "import/ImportFormats.h"
#include "import/ImportPlan.h"
#include "import/PuttySessions.h"
#include "import/RemminaProfiles.h"
#include "sessions/ProgramLauncher.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

namespace korvane {

namespace {

// Imports of this many sessions or more show a progress dialog while they are added.
constexpr int kProgressFromSessions = 500;
// Reading shows one when it takes longer than this.
constexpr int kProgressAfterMs = 400;

// A busy progress dialog, shown at once (no cancel: the work cannot be broken off half-way).
std::unique_ptr<QProgressDialog> busyDialog(QWidget* owner, const QString& text)
{
    auto dialog = std::make_unique<QProgressDialog>(text, QString(), 0, 0, owner);
    dialog->setObjectName(QStringLiteral("importProgressDialog"));
    dialog->setWindowTitle(QStringLiteral("Korvane"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setCancelButton(nullptr);
    dialog->setMinimumDuration(0);
    return dialog;
}

// Shows the dialog and waits until it is on the screen with its text, for
// work that holds up the event loop next.
void showPainted(QWidget* dialog)
{
    dialog->show();
    QElapsedTimer waited;
    waited.start();
    while (!(dialog->windowHandle() && dialog->windowHandle()->isExposed()) && waited.elapsed() < 500)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    dialog->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Asks for a password or passphrase that opens something the user brought
// (a protected file, an encrypted key). problem: why it is asked again.
// False when the user cancels. The field is emptied when the dialog closes.
bool askImportSecret(QWidget* owner, const QString& text, const QString& problem, QString* secret)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("importPasswordDialog"));
    dialog.setWindowTitle(QStringLiteral("Korvane"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(text, &dialog);
    label->setObjectName(QStringLiteral("promptLabel"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("passwordEdit"));
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    if (!problem.isEmpty()) {
        auto* error = new QLabel(problem, &dialog);
        error->setObjectName(QStringLiteral("errorLabel"));
        error->setWordWrap(true);
        error->setTextFormat(Qt::PlainText);
        error->setStyleSheet(QStringLiteral("color: #b00020"));
        layout->addWidget(error);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(420);
    edit->setFocus();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted)
        *secret = edit->text();
    edit->clear();
    return accepted;
}

struct PrivateKeyKind {
    bool openSsh = false;   // an OpenSSH private key puttygen can read
    bool encrypted = false; // under a passphrase
};

// What a key file is, from its text: OpenSSH's own format (the cipher name
// inside says whether it is encrypted) or the older PEM formats.
PrivateKeyKind privateKeyKind(const QString& path)
{
    PrivateKeyKind kind;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kind;
    const QByteArray text = file.read(64 * 1024);
    const QByteArray openSshBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    if (text.trimmed().startsWith(openSshBegin)) {
        const qsizetype start = text.indexOf(openSshBegin) + openSshBegin.size();
        const qsizetype end = text.indexOf("-----END", start);
        const QByteArray body = QByteArray::fromBase64(text.mid(start, end - start).simplified().replace(' ', ""));
        const QByteArray magic("openssh-key-v1\0", 15);
        if (!body.startsWith(magic) || body.size() < magic.size() + 4)
            return kind;
        const auto* length = reinterpret_cast<const uchar*>(body.constData()) + magic.size();
        const int size = (length[0] << 24) | (length[1] << 16) | (length[2] << 8) | length[3];
        kind.openSsh = true;
        kind.encrypted = body.mid(magic.size() + 4, size) != "none";
        return kind;
    }
    for (const char* type : {"RSA", "DSA", "EC"}) {
        if (text.trimmed().startsWith(QByteArray("-----BEGIN ") + type + " PRIVATE KEY-----")) {
            kind.openSsh = true;
            kind.encrypted = text.contains("Proc-Type: 4,ENCRYPTED");
            return kind;
        }
    }
    return kind;
}

// Runs puttygen to write key as a PuTTY key at output, the passphrase (empty
// for a key without one) handed over in a file only the user can read, in a
// private folder, removed as soon as puttygen ends: never on its command line
// or in its environment. The event loop runs meanwhile. False with puttygen's
// words in error.
bool convertKey(const QString& puttygen, const QString& key, const QString& output, QString passphrase, QString* error)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir folder((runtime.isEmpty() ? QDir::tempPath() : QFile::decodeName(runtime)) +
                         QStringLiteral("/korvane-key-XXXXXX"));
    if (!folder.isValid()) {
        *error = folder.errorString();
        return false;
    }
    const QString passphraseFile = folder.filePath(QStringLiteral("passphrase"));
    QByteArray bytes = passphrase.toUtf8();
    passphrase.fill(QLatin1Char(' '));
    const int fd = ::open(QFile::encodeName(passphraseFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    bytes.fill('\0');
    if (fd >= 0)
        ::close(fd);
    if (!written) {
        QFile::remove(passphraseFile);
        *error = QStringLiteral("the passphrase could not be handed to puttygen");
        return false;
    }
    sessions::ProgramStart start;
    start.program = puttygen;
    start.arguments = {key,
                       QStringLiteral("-O"),
                       QStringLiteral("private"),
                       QStringLiteral("-o"),
                       output,
                       QStringLiteral("--old-passphrase"),
                       passphraseFile};
    QProcess* process = sessions::startAttachedProgram(start, nullptr, error);
    if (!process) {
        QFile::remove(passphraseFile);
        return false;
    }
    if (process->state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        // puttygen spends a moment on the key derivation; it never waits for anyone.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    QFile::remove(passphraseFile);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(2000);
    }
    const bool converted =
        process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0 && QFileInfo(output).isFile();
    if (!converted) {
        *error = QString::fromLocal8Bit(process->readAll()).trimmed();
        // puttygen ends its words with a prompt it could not show.
        const qsizetype prompt = error->indexOf(QLatin1String("Enter passphrase"));
        if (prompt >= 0)
            error->truncate(prompt);
        *error = error->trimmed();
        if (error->isEmpty())
            *error = QStringLiteral("puttygen ended with exit code %1").arg(process->exitCode());
    }
    delete process;
    return converted;
}

} // namespace

ImportController::ImportController(DialogHost& host, QObject* parent) : QObject(parent), m_host(host) {}

QWidget* ImportController::owner()
{
    return m_host.hostWindow();
}

void ImportController::importPuttySessions()
{
    const QString folder = import::defaultPuttySessionsFolder();
    const QMessageBox::StandardButton answer = showCenteredChoice(
        owner(),
        tr("Import the sessions PuTTY keeps on this computer (%1), or a registry export (.reg) of PuTTY on "
           "Windows?")
            .arg(QDir::toNativeSeparators(folder)),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        {{QMessageBox::Yes, tr("Sessions Folder…")}, {QMessageBox::No, tr("Registry Export…")}});
    FileRequest request;
    request.defaultSuffix.clear();
    if (answer == QMessageBox::Yes) {
        request.title = tr("Import PuTTY Sessions Folder");
        request.folder = true;
        request.proposedFile = QFileInfo(folder).isDir() ? folder : QDir::homePath();
    } else if (answer == QMessageBox::No) {
        request.title = tr("Import PuTTY Registry Export");
        request.filter = tr("Registry exports (*.reg);;All files (*)");
        request.proposedFile = QDir::homePath();
    } else {
        return;
    }
    const QString path = runFileDialog(owner(), request);
    if (path.isEmpty())
        return;
    readAndImport(import::importFormat(import::ImportFormatId::PuttySessions), {path}, path);
}

void ImportController::importRemminaProfiles()
{
    const import::ImportFormat& format = import::importFormat(import::ImportFormatId::RemminaProfiles);
    FileRequest request;
    request.title = tr("Import %1").arg(format.translatedName());
    request.filter = tr("Remmina profiles (*.remmina);;All files (*)");
    request.multiple = true;
    const QString folder = import::defaultRemminaFolder();
    request.proposedFile = QFileInfo(folder).isDir() ? folder : QDir::homePath();
    // Usually all of them are wanted: all are chosen to begin with.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.remmina")}, QDir::Files, QDir::Name))
        request.proposedFiles << QDir(folder).filePath(name);
    const QStringList files = runFilesDialog(owner(), request);
    if (files.isEmpty())
        return;
    const QString source = files.size() == 1 ? files.constFirst() : QFileInfo(files.constFirst()).absolutePath();
    readAndImport(format, files, source);
}

void ImportController::importMRemoteNgConnections()
{
    const import::ImportFormat& format = import::importFormat(import::ImportFormatId::MRemoteNgConnections);
    FileRequest request;
    request.title = tr("Import %1").arg(format.translatedName());
    request.filter = tr("mRemoteNG connections (*.xml);;All files (*)");
    request.proposedFile = QDir::homePath() + QStringLiteral("/confCons.xml");
    request.defaultSuffix.clear();
    const QString path = runFileDialog(owner(), request);
    if (path.isEmpty())
        return;
    readAndImport(format, {path}, path);
}

void ImportController::readAndImport(const import::ImportFormat& format, const QStringList& paths,
                                     const QString& source)
{
    const auto read = [&format, paths](const QString& password) { return format.read(paths, password); };
    import::ImportResult result;
    result = readWithProgress(source, [&read] { return read(QString()); });
    // Only mRemoteNG's files have a password of their own so far.
    const QString text = tr("%1 is protected by a password of its own. Type it to import the connections.")
                             .arg(QDir::toNativeSeparators(source));
    QString problem;
    while (result.passwordRequired) {
        QString password;
        if (!askImportSecret(owner(), text, problem, &password))
            return;
        if (!password.isEmpty())
            result = readWithProgress(source, [&read, password] { return read(password); });
        password.fill(QLatin1Char(' '));
        problem = tr("That password does not open the file.");
    }
    importFromSource(QDir::toNativeSeparators(source), std::move(result), QString::fromLatin1(format.folderName));
}

void ImportController::importFromSource(const QString& source, import::ImportResult result, const QString& folderName)
{
    if (!result.error.isEmpty()) {
        showCenteredMessage(owner(), QMessageBox::Warning, tr("Nothing was imported.\n\n%1").arg(result.error));
        return;
    }
    offerKeyConversion(&result);
    importSessions(source, std::move(result), folderName);
}

void ImportController::offerKeyConversion(import::ImportResult* result)
{
    QStringList keys;
    QHash<QString, bool> encrypted;
    for (const import::ImportedSession& session : std::as_const(result->sessions)) {
        if (session.record.keyFile.isEmpty() ||
            session.record.keyFile.endsWith(QLatin1String(".ppk"), Qt::CaseInsensitive) ||
            keys.contains(session.record.keyFile))
            continue;
        const PrivateKeyKind kind = privateKeyKind(session.record.keyFile);
        if (!kind.openSsh)
            continue;
        keys << session.record.keyFile;
        encrypted.insert(session.record.keyFile, kind.encrypted);
    }
    const QString puttygen = sessions::findProgram(QStringLiteral("putty"), QStringLiteral("puttygen"));
    if (keys.isEmpty() || puttygen.isEmpty() || m_host.sessionFile().isEmpty())
        return;
    const QString folder = catalog::keyFolder(m_host.sessionFile());
    QStringList shown;
    for (const QString& key : std::as_const(keys))
        shown << QStringLiteral("    ") + QDir::toNativeSeparators(key);
    const QMessageBox::StandardButton answer = showCenteredChoice(
        owner(),
        tr("PuTTY cannot use these OpenSSH private keys as they are:\n\n%1\n\nConvert them with puttygen into PuTTY "
           "keys in the key folder (%2)? A key with a passphrase keeps it. Otherwise the sessions are imported "
           "without their key.")
            .arg(shown.join(QLatin1Char('\n')), QDir::toNativeSeparators(folder)),
        QMessageBox::Yes | QMessageBox::No,
        {{QMessageBox::Yes, tr("Convert")}, {QMessageBox::No, tr("Import Without Keys")}});
    if (answer != QMessageBox::Yes)
        return;
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            result->notices << tr("%1: the key folder could not be made, no key was converted").arg(folder);
            return;
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    for (const QString& key : std::as_const(keys)) {
        // A name of its own in the key folder: an existing key is never overwritten.
        const QString base =
            QFileInfo(key).completeBaseName().isEmpty() ? QStringLiteral("key") : QFileInfo(key).completeBaseName();
        QString name = base + QStringLiteral(".ppk");
        for (int n = 2; QFileInfo::exists(folder + name); ++n)
            name = QStringLiteral("%1-%2.ppk").arg(base).arg(n);
        QString problem;
        bool converted = false;
        for (;;) {
            QString passphrase;
            if (encrypted.value(key) &&
                !askImportSecret(owner(),
                                 tr("The key %1 is protected by a passphrase. Type it to convert the key (the PuTTY "
                                    "key keeps the same passphrase).")
                                     .arg(QDir::toNativeSeparators(key)),
                                 problem, &passphrase))
                break;
            QString error;
            converted = convertKey(puttygen, key, folder + name, passphrase, &error);
            if (converted)
                break;
            if (!encrypted.value(key)) {
                result->notices << tr("%1: the key could not be converted: %2").arg(key, error);
                break;
            }
            // puttygen says "wrong passphrase" or "decryption check failed" for a passphrase that does not fit.
            problem = error.contains(QLatin1String("passphrase")) || error.contains(QLatin1String("decryption"))
                          ? tr("That passphrase does not open the key.")
                          : tr("puttygen could not read the key: %1").arg(error);
        }
        if (!converted)
            continue;
        for (import::ImportedSession& session : result->sessions) {
            if (session.record.keyFile == key)
                session.record.keyFile = name; // a bare name lives in the key folder
        }
        result->notices << tr("%1: converted into the PuTTY key %2").arg(key, folder + name);
    }
}

void ImportController::importOpenSshConfig()
{
    const import::ImportFormat& format = import::importFormat(import::ImportFormatId::OpenSshConfig);
    FileRequest request;
    request.title = tr("Import %1").arg(format.translatedName());
    request.filter = tr("All files (*)");
    request.proposedFile = QDir::homePath() + QStringLiteral("/.ssh/config");
    request.defaultSuffix.clear(); // "config" has none
    const QString path = runFileDialog(owner(), request);
    if (path.isEmpty())
        return;
    readAndImport(format, {path}, path);
}

void ImportController::importCsv()
{
    const import::ImportFormat& format = import::importFormat(import::ImportFormatId::Csv);
    FileRequest request;
    request.title = tr("Import %1").arg(format.translatedName());
    request.filter = tr("CSV files (*.csv);;All files (*)");
    request.proposedFile = QDir::homePath() + QLatin1Char('/'); // the folder, no name chosen yet
    request.defaultSuffix.clear();
    const QString path = runFileDialog(owner(), request);
    if (path.isEmpty())
        return;
    readAndImport(format, {path}, path);
}

import::ImportResult ImportController::readWithProgress(const QString& source,
                                                  const std::function<import::ImportResult()>& read)
{
    import::ImportResult result;
    std::unique_ptr<QThread> thread(QThread::create([&result, read] { result = read(); }));
    thread->start();
    // Most files are read at once: then no event is handled in between.
    if (thread->wait(QDeadlineTimer(kProgressAfterMs)))
        return result;
    const std::unique_ptr<QProgressDialog> progress = busyDialog(owner(), tr("Reading %1…").arg(source));
    progress->show();
    QEventLoop loop;
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    if (!thread->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    return result;
}

void ImportController::importSessions(const QString& source, import::ImportResult result, const QString& folderName)
{
    if (!result.error.isEmpty()) {
        m_host.reportError(result.error);
        return;
    }
    if (result.sessions.isEmpty()) {
        QString text = tr("No session to import was found in %1.").arg(source);
        for (const import::SkippedEntry& entry : std::as_const(result.skipped))
            text += QStringLiteral("\n%1: %2").arg(entry.what, entry.reason);
        showCenteredMessage(owner(), QMessageBox::Information, text);
        return;
    }
    import::leaveOutForeignKeys(&result);
    ImportDialog dialog(m_host.sessionCatalog(), source, result, folderName, owner());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const import::ImportPlan plan = import::planImport(m_host.sessionCatalog(), result, dialog.chosenSessions(),
                                                       dialog.targetFolderKey(), dialog.newFolderName());
    std::unique_ptr<QProgressDialog> progress;
    if (plan.sessions.size() >= kProgressFromSessions) {
        // One transaction, so there is no step to count: the dialog says what is under way.
        progress = busyDialog(owner(), tr("Adding %n session(s)…", nullptr, static_cast<int>(plan.sessions.size())));
        showPainted(progress.get());
    }
    QString error;
    const bool added = m_host.sessionCatalog().addAll(plan.folders, plan.sessions, plan.notes, &error);
    progress.reset();
    if (!added) {
        m_host.reportError(error);
        return;
    }
    Q_EMIT imported(plan.targetKey);
}

void ImportController::exportCsv()
{
    bool withPasswords = false;
    const QString question =
        tr("Export the %n session(s) of the catalogue to a CSV file?", nullptr, m_host.sessionCatalog().sessionCount());
    if (showCenteredQuestion(owner(), question, QMessageBox::Ok | QMessageBox::Cancel, tr("Include passwords"),
                             &withPasswords) != QMessageBox::Ok)
        return;
    if (withPasswords &&
        showCenteredMessage(owner(), QMessageBox::Warning,
                            tr("The file will hold the passwords in the clear: whoever can read it can log in to "
                               "those hosts. It is made readable by you only; keep it so, and delete it when it "
                               "has served.\n\nExport the passwords?"),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    FileRequest request;
    request.save = true;
    request.title = tr("Export CSV");
    request.filter = tr("CSV files (*.csv);;All files (*)");
    request.proposedFile = QDir::homePath() + QStringLiteral("/sessions.csv");
    request.defaultSuffix = QStringLiteral("csv");
    const QString path = runFileDialog(owner(), request);
    if (path.isEmpty())
        return;
    QList<import::ImportedSession> sessions;
    QString error;
    if (!import::catalogSessions(m_host.sessionCatalog(), &sessions, &error) ||
        !import::writeCsvSessions(path, sessions, withPasswords, &error))
        m_host.reportError(error);
}

} // namespace korvane
