#pragma once

// What an importer found in another tool's files: sessions to add, and what
// it passed over with the reason, for the user to read before anything is
// added. Qt Core only.

#include "catalog/SessionRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvane::import {

struct ImportedSession {
    // Name, protocol, address, port, user, and a password or a key file
    // (expanded) when the source held one; no key or folder yet: the import
    // plan gives them. A key file makes it a key-file login.
    catalog::SessionRecord record;
    QStringList folderPath; // nested folder names, outermost first; empty: the importer's own folder
    QString note;           // what the session cannot express, as text for its notes
};

// Takes the port as the source wrote it (empty: the protocol's default).
// Otherwise the reason the session is skipped.
inline QString takePort(ImportedSession* session, const QString& text)
{
    const std::optional<quint16> port = catalog::parsePort(text);
    if (!port)
        return QStringLiteral("port \"%1\" is not a number from 1 to 65535").arg(text.trimmed());
    session->record.port = *port;
    return {};
}

struct SkippedEntry {
    QString what;   // e.g. "Host *.example.invalid" or a file name
    QString reason;
};

struct ImportResult {
    QList<ImportedSession> sessions;
    QList<SkippedEntry> skipped;
    // Things the user should know about sessions that were imported (a key
    // left out, a proxy put into the notes).
    QStringList notices;
    // Set when the source cannot be read as a whole (unreadable, malformed):
    // names the file and the line or element. Nothing is imported then.
    QString error;
    // The source is protected by a password that was not given or does not
    // fit; the caller asks the user and reads it again.
    bool passwordRequired = false;
};

} // namespace korvane::import
