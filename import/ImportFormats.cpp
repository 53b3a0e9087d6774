#include "import/ImportFormats.h"

#include "import/CsvSessions.h"
#include "import/MRemoteNgConnections.h"
#include "import/OpenSshConfig.h"
#include "import/PuttySessions.h"
#include "import/RemminaProfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <iterator>

namespace korvane::import {

namespace {

constexpr const char* kContext = "korvane::import::ImportFormat";

// Remmina keeps one file per profile: a folder stands for the profiles in it.
ImportResult readRemmina(const QStringList& paths, const QString&)
{
    QStringList files;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        const QDir folder(path);
        for (const QString& name : folder.entryList({QStringLiteral("*.remmina")}, QDir::Files, QDir::Name))
            files << folder.filePath(name);
    }
    return readRemminaProfiles(files, defaultRemminaPref());
}

// In the order of ImportFormatId, which is the order `korvane import` names them in.
constexpr ImportFormat kImportFormats[] = {
    {ImportFormatId::OpenSshConfig, "ssh-config",
     QT_TRANSLATE_NOOP("korvane::import::ImportFormat", "OpenSSH Configuration"), "OpenSSH",
     [](const QStringList& paths, const QString&) {
         return readOpenSshConfig(paths.value(0), OpenSshEnvironment::current());
     }},
    {ImportFormatId::PuttySessions, "putty", QT_TRANSLATE_NOOP("korvane::import::ImportFormat", "PuTTY Sessions"),
     "PuTTY", [](const QStringList& paths, const QString&) { return readPuttySessions(paths.value(0)); }},
    {ImportFormatId::RemminaProfiles, "remmina", QT_TRANSLATE_NOOP("korvane::import::ImportFormat", "Remmina Profiles"),
     "Remmina", readRemmina},
    {ImportFormatId::MRemoteNgConnections, "mremoteng",
     QT_TRANSLATE_NOOP("korvane::import::ImportFormat", "mRemoteNG Connections"), "mRemoteNG",
     [](const QStringList& paths, const QString& password) {
         return readMRemoteNgConnections(paths.value(0), password);
     }},
    {ImportFormatId::Csv, "csv", QT_TRANSLATE_NOOP("korvane::import::ImportFormat", "CSV"), "CSV",
     [](const QStringList& paths, const QString&) { return readCsvSessions(paths.value(0)); }},
};

constexpr bool inIdOrder()
{
    for (std::size_t i = 0; i < std::size(kImportFormats); ++i) {
        if (static_cast<std::size_t>(kImportFormats[i].id) != i)
            return false;
    }
    return true;
}
static_assert(inIdOrder(), "importFormat() finds a format by its id as the index");

} // namespace

QString ImportFormat::translatedName() const
{
    return QCoreApplication::translate(kContext, displayName);
}

std::span<const ImportFormat> importFormats()
{
    return kImportFormats;
}

const ImportFormat& importFormat(ImportFormatId id)
{
    return kImportFormats[static_cast<std::size_t>(id)];
}

const ImportFormat* findImportFormat(const QString& name)
{
    for (const ImportFormat& format : kImportFormats) {
        if (name == QLatin1String(format.name))
            return &format;
    }
    return nullptr;
}

} // namespace korvane::import
