#pragma once

// One session of the catalogue: an SSH or Remote Desktop host with the user's
// credentials, parsed once from its stored JSON text and written back with the
// same writer. Members Korvane does not know are kept and written back after
// its own, so a record written by a newer Korvane loses nothing here.

#include "catalog/Protocol.h"
#include "catalog/RecordJson.h"

#include <QString>

#include <optional>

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

    // The stored values of kKeyType.
    static constexpr QLatin1StringView kKeyTypePassword{"password"};
    static constexpr QLatin1StringView kKeyTypeKeyFile{"ppk"};

    enum class Login : quint8 {
        Password, // the password, when there is one, or the program asks
        KeyFile,  // a private key file
    };

    // Reads a stored text. An unreadable text gives a record with every value
    // empty (an SSH session with a password), as it always has.
    static SessionRecord fromJson(const QString& text);
    // The same from the text's UTF-8 bytes, as the session file holds them.
    static SessionRecord fromJson(QByteArrayView utf8);
    // The stored text: Korvane's members in their usual order, then the rest.
    QString toJson() const;

    // The members the file keeps as text although they have a type here, as
    // the file spells them. The JSON reader and writer and the packed table go
    // through these: a record read and written unchanged is stored as it was,
    // byte for byte ("022" stays "022", a record without a type stays without).
    struct StoredTexts {
        QString port;
        QString secret; // the password, or the key file of a key-file login
        QString type;
        QString keyType;
    };
    StoredTexts storedTexts() const;
    void setStoredTexts(const StoredTexts& texts);

    QString key;       // the session's key (the row's SID)
    QString folderKey; // the key of its folder
    QString name;
    QString address;
    quint16 port = 0; // 0: the protocol's default
    QString user;
    Login login = Login::Password;
    QString password; // for a password login
    QString keyFile;  // for a key-file login: as the user gave it (see resolveKeyFile)
    QString script;   // lines separated by CR LF
    Protocol protocol = Protocol::Ssh;
    ExtraMembers extra;

    bool isRdp() const { return protocol == Protocol::Rdp; }
    bool usesKeyFile() const { return login == Login::KeyFile; }
    // The port to connect to: the one set, else the protocol's default.
    quint16 effectivePort() const { return port != 0 ? port : defaultPort(protocol); }
    // The stored port when it is not a port number (a file edited by hand or
    // by another tool), for the launchers to refuse; empty otherwise.
    QString invalidPortText() const;

private:
    // How the file spelled port, type and key type; written back while they
    // still say what the typed members say. A record made here, not read,
    // writes them in Korvane's own form.
    struct Spelling {
        QString port;
        QString type;
        QString keyType;
    };
    std::optional<Spelling> m_spelling;
};

} // namespace korvane::catalog
