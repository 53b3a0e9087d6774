#include "catalog/SessionRecord.h"

namespace korvane::catalog {

SessionRecord SessionRecord::fromJson(const QString& text)
{
    SessionRecord record;
    const std::optional<QJsonObject> object = parseRecord(text);
    if (!object)
        return record;
    const auto value = [&object](QLatin1StringView name) { return jsonValueText(object->value(name)); };
    record.key = value(kKey);
    record.folderKey = value(kFolderKey);
    record.name = value(kName);
    record.address = value(kAddress);
    record.port = value(kPort);
    record.user = value(kUser);
    record.secret = value(kSecret);
    record.script = value(kScript);
    record.type = value(kType);
    record.keyType = value(kKeyType);
    record.extra =
        extraMembersOf(*object, {kFolderKey, kKey, kName, kAddress, kPort, kUser, kSecret, kScript, kType, kKeyType});
    return record;
}

SessionRecord SessionRecord::fromJson(QByteArrayView utf8)
{
    // The usual record, only string members Korvane knows, each once, is read
    // in one pass over its bytes; any other goes the general way.
    SessionRecord record;
    unsigned seen = 0;
    const std::pair<QLatin1StringView, QString SessionRecord::*> members[] = {
        {kFolderKey, &SessionRecord::folderKey}, {kKey, &SessionRecord::key},
        {kName, &SessionRecord::name},           {kAddress, &SessionRecord::address},
        {kPort, &SessionRecord::port},           {kUser, &SessionRecord::user},
        {kSecret, &SessionRecord::secret},       {kScript, &SessionRecord::script},
        {kType, &SessionRecord::type},           {kKeyType, &SessionRecord::keyType},
    };
    const bool usual = readStringMembers(utf8, [&](QLatin1StringView name) -> QString* {
        for (unsigned i = 0; i < std::size(members); ++i) {
            if (members[i].first == name) {
                if (seen & (1u << i))
                    return nullptr;
                seen |= 1u << i;
                return &(record.*members[i].second);
            }
        }
        return nullptr;
    });
    if (usual)
        return record;
    return fromJson(QString::fromUtf8(utf8));
}

QString SessionRecord::toJson() const
{
    QList<JsonMember> members = {
        {kFolderKey, folderKey}, {kKey, key},   {kName, name},     {kAddress, address}, {kPort, port},
        {kUser, user},           {kSecret, secret}, {kScript, script},
    };
    // A record without a type or key type keeps going without one.
    if (!type.isEmpty())
        members.append({kType, type});
    if (!keyType.isEmpty())
        members.append({kKeyType, keyType});
    return writeRecord(members, extra);
}

int SessionRecord::portOr(int defaultPort) const
{
    bool ok = false;
    const int number = port.trimmed().toInt(&ok);
    return ok && number > 0 && number <= 65535 ? number : defaultPort;
}

} // namespace korvane::catalog
