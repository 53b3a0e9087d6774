#pragma once

// One session of the catalogue: an SSH or Remote Desktop host with the user's
// credentials, parsed once from its stored JSON text and written back with the
// same writer. Members Korvane does not know are kept and written back after
// its own, so a record written by a newer Korvane loses nothing here.

#include "catalog/RecordJson.h"

#include <QString>

namespace korvane::catalog {

class SessionRecord {
public:
    // The stored member names.
    static constexpr QLatin1StringView kFolderKey{"cid"};
    static constexpr QLatin1StringView kKey{"sid"};
    static constexpr QLatin1StringView kName{"svnm"};
    static constexpr QLatin1StringView kAddress{"svip"};
    static constexpr QLatin1StringView kPort{"svport"};
    static constexpr QLatin1StringView kUser{"userid"};
    static constexpr QLatin1StringView kSecret{"password"};
    static constexpr QLatin1StringView kScript{"script"};
    static constexpr QLatin1StringView kType{"stype"};
    static constexpr QLatin1StringView kKeyType{"keytype"};

    // The values of kType and kKeyType.
    static constexpr QLatin1StringView kTypeSsh{"ssh"};
    static constexpr QLatin1StringView kTypeRdp{"rdp"};
    static constexpr QLatin1StringView kKeyTypePassword{"password"};
    static constexpr QLatin1StringView kKeyTypeKeyFile{"ppk"};

    // Reads a stored text. An unreadable text gives a record with every value
    // empty (an SSH session with a password), as it always has.
    static SessionRecord fromJson(const QString& text);
    // The same from the text's UTF-8 bytes, as the session file holds them.
    static SessionRecord fromJson(QByteArrayView utf8);
    // The stored text: Korvane's members in their usual order, then the rest.
    QString toJson() const;

    QString key;       // the session's key (the row's SID)
    QString folderKey; // the key of its folder
    QString name;
    QString address;
    QString port;      // as typed; empty means the protocol's default
    QString user;
    QString secret;    // the password, or the private key file for a key-file login
    QString script;    // lines separated by CR LF
    QString type;      // kTypeSsh or kTypeRdp; anything else reads as SSH
    QString keyType;   // kKeyTypePassword or kKeyTypeKeyFile; anything else reads as a password
    ExtraMembers extra;

    bool isRdp() const { return type == kTypeRdp; }
    bool usesKeyFile() const { return keyType == kKeyTypeKeyFile; }
    // The port to connect to: the stored one, else the protocol's default.
    int portOr(int defaultPort) const;
};

} // namespace korvane::catalog
