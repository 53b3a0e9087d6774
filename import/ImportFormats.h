#pragma once

// The formats Korvane imports, in one table that File → Import and
// `korvane import` both read: the name the command line takes, the name the
// menu gives it, the folder an import goes into by default and the reader.
// What becomes of a reader's findings is shared as well (ImportPlan).

#include "import/ImportedSession.h"

#include <QString>
#include <QStringList>

#include <span>

namespace korvane::import {

enum class ImportFormatId { OpenSshConfig, PuttySessions, RemminaProfiles, MRemoteNgConnections, Csv };

struct ImportFormat {
    ImportFormatId id;
    const char* name;        // FORMAT of `korvane import`: "ssh-config"
    const char* displayName; // File → Import's name for it, in English (translatedName() for the user)
    const char* folderName;  // the new folder an import goes into by default: "OpenSSH"
    // Reads what the user chose: a file or folder; for Remmina several
    // profiles, where a folder stands for the profiles in it (the other
    // formats read the first path only). filePassword: the source's own
    // password, once it said it wants one (ImportResult::passwordRequired).
    ImportResult (*read)(const QStringList& paths, const QString& filePassword);

    QString translatedName() const;
};

// Every format, in the order `korvane import` names them.
std::span<const ImportFormat> importFormats();
const ImportFormat& importFormat(ImportFormatId id);
// The format `korvane import` calls name; null for none.
const ImportFormat* findImportFormat(const QString& name);

} // namespace korvane::import
