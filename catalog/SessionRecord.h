#pragma once

// Folder and session records: the JSON object texts kept in CATEGORY.DATA and
// SESSION.DATA, the keys that name folders and sessions, and the record part of
// a session tree node. Nothing here needs widgets; the tree's item class adds
// itself on top of SessionRecord.

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvane::catalog {

// A new folder or session key: a GUID in lower case without braces, 36 characters.
QString CreateKey();

// The value of a member of a record text; empty when the text is no JSON
// object or the member is missing. Strings read unescaped, numbers as their
// decimal text.
QString GetJSONValue(const QString& jsonText, const QString& pairName);

// The value text of a parsed member, by the same rule as GetJSONValue.
QString JSONValueText(const QJsonValue& value);

// One member of a record: name and string value, in the order they are written.
using JsonMember = QPair<QString, QString>;

// Writes a record: one JSON object of string members, compact, members in the
// given order. Non-ASCII letters stay literal; "/" is written as "\/".
QString WriteJSONRecord(const QList<JsonMember>& members);

// Private key files named without a folder live in the folder "key" beside the session file.
QString KeyFolder(const QString& dbFile);
// Full path of the private key file a session's "password" member names (key type "ppk").
QString ResolveKeyFile(const QString& dbFile, const QString& value);

enum class RecordKind { stGroup, stSession };

// The record part of a session tree node: its key, its record text and the
// record parsed once when the text is assigned.
class SessionRecord {
public:
    SessionRecord() = default;
    virtual ~SessionRecord() = default;

    QString Key;
    RecordKind SessionType = RecordKind::stSession;

    const QString& Data() const { return m_data; }
    // Stores the text and parses it; an unreadable text leaves Json() empty.
    void SetData(const QString& data);
    const std::optional<QJsonObject>& Json() const { return m_json; }

    // The member's value text; empty when there is no parsed record or no such member.
    QString GetString(const QString& PairName) const;

    // How the record's values are read.
    bool IsRDP() const;        // "stype" is "rdp"; anything else is SSH
    bool UsesKeyFile() const;  // "keytype" is "ppk"; anything else is a password

private:
    QString m_data;
    std::optional<QJsonObject> m_json;
};

} // namespace korvane::catalog
