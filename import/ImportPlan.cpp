#include "import/ImportPlan.h"

#include "catalog/NoteCodec.h"

namespace korvane::import {

QString sessionSignature(const catalog::SessionRecord& record)
{
    return catalog::protocolName(record.protocol) + QLatin1Char('\n') + record.address.toLower() + QLatin1Char('\n') +
           QString::number(record.effectivePort()) + QLatin1Char('\n') + record.user;
}

QSet<QString> catalogSignatures(const catalog::Catalog& catalog)
{
    QSet<QString> result;
    for (const catalog::FolderRecord& folder : catalog.folders()) {
        for (const catalog::SessionRecord& existing : catalog.sessionsIn(folder.key))
            result.insert(sessionSignature(existing));
    }
    return result;
}

void leaveOutForeignKeys(ImportResult* result)
{
    for (ImportedSession& session : result->sessions) {
        QString& keyFile = session.record.keyFile;
        if (keyFile.isEmpty() || keyFile.endsWith(QLatin1String(".ppk"), Qt::CaseInsensitive))
            continue;
        const QString line =
            QStringLiteral("Key file %1 (not a PuTTY key: convert it with PuTTYgen to use it)").arg(keyFile);
        session.note = session.note.isEmpty() ? line : session.note + QLatin1Char('\n') + line;
        result->notices
            << QStringLiteral("%1: the key %2 was left out, it is not a PuTTY key").arg(session.record.name, keyFile);
        keyFile.clear();
    }
}

ImportPlan planImport(const catalog::Catalog& catalog, const ImportResult& result, const QList<int>& chosen,
                      const QString& targetFolderKey, const QString& newFolderName)
{
    ImportPlan plan;
    plan.targetKey = targetFolderKey;
    if (plan.targetKey.isEmpty()) {
        catalog::FolderRecord folder;
        folder.key = catalog::createKey();
        folder.name = newFolderName;
        plan.folders.append(folder);
        plan.targetKey = folder.key;
    }
    // Folders inside the target by path; one of the same name already there is used.
    QHash<QString, QString> folderOfPath;
    const auto folderFor = [&](const QStringList& path) {
        QString parent = plan.targetKey;
        QString soFar;
        for (const QString& name : path) {
            soFar += QLatin1Char('/') + name;
            QString& key = folderOfPath[soFar];
            if (key.isEmpty()) {
                for (const catalog::FolderRecord* existing : catalog.foldersIn(parent)) {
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
                plan.folders.append(folder);
                key = folder.key;
            }
            parent = key;
        }
        return parent;
    };
    plan.sessions.reserve(chosen.size());
    for (const int index : chosen) {
        const ImportedSession& found = result.sessions.at(index);
        catalog::SessionRecord record = found.record;
        record.key = catalog::createKey();
        record.folderKey = folderFor(found.folderPath);
        // A key file, when the source named one, is the login; else the password.
        record.login =
            record.keyFile.isEmpty() ? catalog::SessionRecord::Login::Password : catalog::SessionRecord::Login::KeyFile;
        (record.usesKeyFile() ? record.password : record.keyFile).clear();
        if (!found.note.isEmpty())
            plan.notes.insert(record.key, catalog::writeNoteText({{catalog::defaultTabName(), found.note}}));
        plan.sessions.append(std::move(record));
    }
    return plan;
}

bool catalogSessions(catalog::Catalog& catalog, QList<ImportedSession>* sessions, QString* error)
{
    // Depth first from the top level, so that each folder's path is known before what lies in it.
    QList<QPair<QString, QStringList>> pending{{QString(), QStringList()}};
    while (!pending.isEmpty()) {
        const auto [folderKey, path] = pending.takeLast();
        const QList<const catalog::FolderRecord*> inside = catalog.foldersIn(folderKey);
        for (auto it = inside.crbegin(); it != inside.crend(); ++it)
            pending.append({(*it)->key, path + QStringList{(*it)->name}});
        if (folderKey.isEmpty())
            continue;
        for (const catalog::SessionRecord& record : catalog.sessionsIn(folderKey)) {
            ImportedSession session;
            session.record = record;
            session.folderPath = path;
            QString note;
            if (!catalog.note(record.key, &note, error))
                return false;
            session.note = catalog::notePlainText(note);
            sessions->append(std::move(session));
        }
    }
    return true;
}

} // namespace korvane::import
