#pragma once

// What an importer found in another tool's files: sessions to add, and what
// it passed over with the reason, for the user to read before anything is
// added. Qt Core only.

#include <QList>
#include <QString>
#include <QStringList>

namespace korvane::import {

struct ImportedSession {
    QString name;
    QStringList folderPath; // nested folder names, outermost first; empty: the importer's own folder
    QString type;           // "ssh" or "rdp", as stored in a session record
    QString address;
    QString port;           // empty: the protocol's default
    QString user;
    QString password;       // when the source held one
    QString keyFile;        // a private key file, as the source names it (expanded)
    QString note;           // what the session cannot express, as text for its notes
};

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
