#pragma once

// From what an importer found to what the catalogue adds: the folders to make
// inside the target folder (by path; one of the same name already there is
// used), the session records and their notes, ready for Catalog::addAll in one
// transaction. The main window's preview and the command line both go through
// here, as does the way back (the catalogue's sessions as an export sees them).
// Qt Core only.

#include "catalog/Catalog.h"
#include "import/ImportedSession.h"

#include <QHash>
#include <QSet>

namespace korvane::import {

// Sessions count as the same when protocol, host (any case), port (the
// protocol's default when none is set) and user are.
QString sessionSignature(const catalog::SessionRecord& record);
// The signatures of the catalogue's sessions.
QSet<QString> catalogSignatures(const catalog::Catalog& catalog);

// PuTTY takes its own key files (.ppk) only: another key is left out of its
// session and named in the note, with a notice for the user.
void leaveOutForeignKeys(ImportResult* result);

struct ImportPlan {
    QList<catalog::FolderRecord> folders; // parents before what lies in them
    QList<catalog::SessionRecord> sessions;
    QHash<QString, QString> notes; // session key: stored note text
    QString targetKey;             // the folder the import goes into
};

// The chosen sessions of result (indexes into result.sessions) filed under
// targetFolderKey, or under a new top-level folder newFolderName when that is
// empty.
ImportPlan planImport(const catalog::Catalog& catalog, const ImportResult& result, const QList<int>& chosen,
                      const QString& targetFolderKey, const QString& newFolderName);

// Every session of the catalogue with its folder path from the top level and
// its note as text (the tabs' texts, each after its name when there are
// several), in the order of the tree's folders. False with *error when a note
// cannot be read.
bool catalogSessions(catalog::Catalog& catalog, QList<ImportedSession>* sessions, QString* error);

} // namespace korvane::import
