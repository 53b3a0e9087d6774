#pragma once

// The text form of folder and session records: the JSON objects kept in
// CATEGORY.DATA and SESSION.DATA, read leniently and written with the escapes
// every session file has always had; the keys that name folders and sessions;
// where private key files live. Qt Core only.

#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace korvane::catalog {

// A new folder or session key: a GUID in lower case without braces, 36 characters.
QString createKey();

// The value of a member of a record text; empty when the text is no JSON
// object or the member is missing. Strings read unescaped, numbers as their
// decimal text.
QString jsonValue(const QString& jsonText, const QString& pairName);

// The value text of a parsed member, by the same rule as jsonValue.
QString jsonValueText(const QJsonValue& value);

// One member of a record: name and string value, in the order they are written.
using JsonMember = QPair<QString, QString>;

// Writes a record: one JSON object of string members, compact, members in the
// given order. Non-ASCII letters stay literal; "/" is written as "\/".
QString writeJsonRecord(const QList<JsonMember>& members);

// A record text parsed, or nothing when it is no JSON object.
std::optional<QJsonObject> parseRecord(const QString& text);
std::optional<QJsonObject> parseRecord(QByteArrayView utf8);

// Reads a record text of the shape Korvane writes, one JSON object whose
// members all have string values, straight from its UTF-8 bytes: slotFor names
// the string each member goes to. False, with the slots in any state, for
// every other text (other value types, escapes in a name, invalid UTF-8, a
// member slotFor has no place for): the general parser then decides.
bool readStringMembers(QByteArrayView utf8, const std::function<QString*(QLatin1StringView name)>& slotFor);

// Members a record has beyond the ones Korvane reads, with their stored
// values, in the order of their names: written back as they came.
using ExtraMembers = QList<QPair<QString, QJsonValue>>;

// Writes the members of a record: string members as writeJsonRecord does,
// then the extra members with values of any JSON type.
QString writeRecord(const QList<JsonMember>& members, const ExtraMembers& extra);

// The members of object not named in known, in the order of their names.
ExtraMembers extraMembersOf(const QJsonObject& object, std::initializer_list<QLatin1StringView> known);

// Private key files named without a folder live in the folder "key" beside the session file.
QString keyFolder(const QString& sessionFile);
// Full path of the private key file a session's "password" member names (key type "ppk").
QString resolveKeyFile(const QString& sessionFile, const QString& value);

} // namespace korvane::catalog
