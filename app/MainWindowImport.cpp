// The main window's imports: another tool's host list read by an importer,
// shown in the preview, and what the user ticked added to the catalogue in
// one transaction.

#include "app/MainWindow.h"

#include "app/FileDialogs.h"
#include "dialogs/ImportDialog.h"
#include "dialogs/MessageBoxes.h"
#include "import/OpenSshConfig.h"
#include "notes/NoteCodec.h"

#include <QDir>

namespace korvane {

void MainWindow::importOpenSshConfig()
{
    if (!hasSessionFileOrSaySo())
        return;
    FileRequest request;
    request.title = tr("Import OpenSSH Configuration");
    request.filter = tr("All files (*)");
    request.proposedFile = QDir::homePath() + QStringLiteral("/.ssh/config");
    request.defaultSuffix.clear(); // "config" has none
    const QString path = runFileDialog(this, request);
    if (path.isEmpty())
        return;
    importSessions(path, import::readOpenSshConfig(path, import::OpenSshEnvironment::current()),
                   QStringLiteral("OpenSSH"));
}

void MainWindow::importSessions(const QString& source, import::ImportResult result, const QString& folderName)
{
    if (result.sessions.isEmpty()) {
        QString text = tr("No session to import was found in %1.").arg(source);
        for (const import::SkippedEntry& entry : std::as_const(result.skipped))
            text += QStringLiteral("\n%1: %2").arg(entry.what, entry.reason);
        showCenteredMessage(this, QMessageBox::Information, text);
        return;
    }
    // PuTTY takes its own key files only: another key stays out of the
    // session, named in its note.
    for (import::ImportedSession& session : result.sessions) {
        if (session.keyFile.isEmpty() || session.keyFile.endsWith(QLatin1String(".ppk"), Qt::CaseInsensitive))
            continue;
        const QString line = tr("Key file %1 (not a PuTTY key: convert it with PuTTYgen to use it)").arg(session.keyFile);
        session.note = session.note.isEmpty() ? line : session.note + QLatin1Char('\n') + line;
        result.notices << tr("%1: the key %2 was left out, it is not a PuTTY key").arg(session.name, session.keyFile);
        session.keyFile.clear();
    }
    ImportDialog dialog(*m_catalog, source, result, folderName, this);
    if (dialog.exec() != QDialog::Accepted)
        return;

    QList<catalog::FolderRecord> folders;
    QString target = dialog.targetFolderKey();
    if (target.isEmpty()) {
        catalog::FolderRecord folder;
        folder.key = catalog::createKey();
        folder.name = dialog.newFolderName();
        folders.append(folder);
        target = folder.key;
    }
    // Folders inside the target by path; one of the same name already there is used.
    QHash<QString, QString> folderOfPath;
    const auto folderFor = [&](const QStringList& path) {
        QString parent = target;
        QString soFar;
        for (const QString& name : path) {
            soFar += QLatin1Char('/') + name;
            QString& key = folderOfPath[soFar];
            if (key.isEmpty()) {
                for (const catalog::FolderRecord* existing : m_catalog->foldersIn(parent)) {
                    if (existing->name == name) {
                        key = existing->key;
                        break;
                    }
                }
            }
            if (key.isEmpty()) {
                catalog::FolderRecord folder;
                folder.key = catalog::createKey();
                folder.name = name;
                folder.parentKey = parent;
                folders.append(folder);
                key = folder.key;
            }
            parent = key;
        }
        return parent;
    };
    QList<catalog::SessionRecord> sessions;
    QHash<QString, QString> notes;
    for (const int index : dialog.chosenSessions()) {
        const import::ImportedSession& found = result.sessions.at(index);
        catalog::SessionRecord record;
        record.key = catalog::createKey();
        record.folderKey = folderFor(found.folderPath);
        record.name = found.name;
        record.address = found.address;
        record.port = found.port;
        record.user = found.user;
        record.type = found.type == QLatin1String("rdp") ? QString(catalog::SessionRecord::kTypeRdp)
                                                          : QString(catalog::SessionRecord::kTypeSsh);
        if (!found.keyFile.isEmpty()) {
            record.keyType = QString(catalog::SessionRecord::kKeyTypeKeyFile);
            record.secret = found.keyFile;
        } else {
            record.keyType = QString(catalog::SessionRecord::kKeyTypePassword);
            record.secret = found.password;
        }
        if (!found.note.isEmpty())
            notes.insert(record.key, notes::writeNoteText({{notes::defaultTabName(), found.note}}));
        sessions.append(record);
    }
    QString error;
    if (!m_catalog->addAll(folders, sessions, notes, &error)) {
        reportError(error);
        return;
    }
    selectTreeNode(target);
}

} // namespace korvane
