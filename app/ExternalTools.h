#pragma once

// Outside programs Korvane starts beside its sessions: the Tools menu (PuTTY,
// the key generator, FileZilla, WinSCP, a Remote Desktop client) and the SFTP
// clients of a session. A tool that is missing or does not start is reported
// through the host with what to install.

#include "catalog/SessionRecord.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QMenu;

namespace korvane {

class DialogHost;

class ExternalTools : public QObject {
    Q_OBJECT
public:
    explicit ExternalTools(DialogHost& host, QObject* parent = nullptr);

    // The Tools menu's programs, added at its end.
    void addActions(QMenu* menu);
    // client: "Auto", "FileZilla" or "WinSCP".
    void openSftpClient(const catalog::SessionRecord& record, const QString& client);

private:
    DialogHost& m_host;
};

// The FileZilla program: the one on the search path, else "FileZilla/filezilla"
// beside Korvane (returned whether it exists or not).
QString fileZillaPath();

// What an SFTP client gets for a session record.
struct SftpStart {
    QString client;  // "FileZilla" or "WinSCP", for messages
    QString program; // empty: not found
    QStringList arguments;
    QString error; // not empty: the record cannot be passed safely
};

// client: "Auto", "FileZilla" or "WinSCP"; sessionFile: the current session file
// (key files named without a folder live in the key folder beside it).
SftpStart makeSftpStart(const catalog::SessionRecord& record, const QString& sessionFile, const QString& client);

} // namespace korvane
