#pragma once

// Outside tools the main window starts: the Tools menu and the SFTP clients
// of a session.

#include "catalog/SessionRecord.h"

#include <QString>
#include <QStringList>

namespace korvane {

// The FileZilla program: the one on the search path, else "FileZilla/filezilla"
// beside Korvane (returned whether it exists or not).
QString fileZillaPath();

// What an SFTP client gets for a session record.
struct SftpStart {
    QString client;     // "FileZilla" or "WinSCP", for messages
    QString program;    // empty: not found
    QStringList arguments;
    QString error;      // not empty: the record cannot be passed safely
};

// client: "Auto", "FileZilla" or "WinSCP"; sessionFile: the current session file
// (key files named without a folder live in the key folder beside it).
SftpStart makeSftpStart(const catalog::SessionRecord& record, const QString& sessionFile, const QString& client);

} // namespace korvane
