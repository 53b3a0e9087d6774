/*
 * Converts a session record to and from its JSON text. Both fromJson overloads end in
 * setStoredTexts, which parses port, type and key type into typed fields and keeps their stored
 * spelling. storedTexts, used by toJson, writes that spelling back whenever it still means the
 * current value, so an unchanged record keeps its text. Members beyond the ten known ones are
 * carried in extra.
 */
#include "catalog/SessionRecord.h"

namespace korvane::catalog {

namespace {

// How a stored type and key type read. Only the values Korvane writes count:
// anything else is an SSH session with a password, as it always has been.
Protocol storedProtocol(const QString& type)
{
    // Only the exact text "rdp" reads as RDP; an empty or unknown type such as "xyz" reads as SSH.
    return type == protocolName(Protocol::Rdp) ? Protocol::Rdp : Protocol::Ssh;
}

SessionRecord::Login storedLogin(const QString& keyType)
{
    return keyType == SessionRecord::kKeyTypeKeyFile ? SessionRecord::Login::KeyFile : SessionRecord::Login::Password;
}

} // namespace

SessionRecord SessionRecord::fromJson(const QString& text)
{
    SessionRecord record;
    const std::optional<QJsonObject> object = parseRecord(text);
    // Text that is no JSON object gives an empty record with no stored spelling.
    if (!object)
        return record;
    const auto value = [&object](QLatin1StringView name) { return jsonValueText(object->value(name)); };
    record.key = value(kKey);
    record.folderKey = value(kFolderKey);
    record.name = value(kName);
    record.address = value(kAddress);
    record.user = value(kUser);
    record.script = value(kScript);
    record.setStoredTexts({value(kPort), value(kSecret), value(kType), value(kKeyType)});
    record.extra =
        extraMembersOf(*object, {kFolderKey, kKey, kName, kAddress, kPort, kUser, kSecret, kScript, kType, kKeyType});
    return record;
}

SessionRecord SessionRecord::fromJson(QByteArrayView utf8)
{
    // The usual record, only string members Korvane knows, each once, is read
    // in one pass over its bytes; any other goes the general way.
    SessionRecord record;
    StoredTexts stored;
    // One bit per entry of members marks the names already read; a second occurrence returns null,
    // sending the text down the general path.
    unsigned seen = 0;
    const std::pair<QLatin1StringView, QString*> members[] = {
        {kFolderKey, &record.folderKey}, {kKey, &record.key},       {kName, &record.name},
        {kAddress, &record.address},     {kPort, &stored.port},     {kUser, &record.user},
        {kSecret, &stored.secret},       {kScript, &record.script}, {kType, &stored.type},
        {kKeyType, &stored.keyType},
    };
    const bool usual = readStringMembers(utf8, [&](QLatin1StringView name) -> QString* {
        for (unsigned i = 0; i < std::size(members); ++i) {
            if (members[i].first == name) {
                if (seen & (1u << i))
                    return nullptr;
                seen |= 1u << i;
                return members[i].second;
            }
        }
        return nullptr;
    });
    // Unknown members also land here, so the general path can collect them into extra; the fast
    // path leaves extra empty.
    if (!usual)
        return fromJson(QString::fromUtf8(utf8));
    record.setStoredTexts(stored);
    return record;
}

QString SessionRecord::toJson() const
{
    const StoredTexts stored = storedTexts();
    QList<JsonMember> members = {
        {kFolderKey, folderKey},  {kKey, key},          {kName, name},
        {kAddress, address},      {kPort, stored.port}, {kUser, user},
        {kSecret, stored.secret}, {kScript, script},
    };
    // A record without a type or key type keeps going without one.
    if (!stored.type.isEmpty())
        members.append({kType, stored.type});
    if (!stored.keyType.isEmpty())
        members.append({kKeyType, stored.keyType});
    return writeRecord(members, extra);
}

SessionRecord::StoredTexts SessionRecord::storedTexts() const
{
    StoredTexts texts;
    texts.port = port != 0 ? QString::number(port) : QString();
    texts.type = protocolName(protocol);
    texts.keyType = login == Login::KeyFile ? kKeyTypeKeyFile : kKeyTypePassword;
    texts.secret = login == Login::KeyFile ? keyFile : password;
    // Stored text wins when it reads as the current value: a stored port "022" is written back as
    // "022" while port stays 22, but as "2222" once port becomes 2222.
    if (m_spelling) {
        const std::optional<quint16> storedPort = parsePort(m_spelling->port);
        if (storedPort.value_or(0) == port)
            texts.port = m_spelling->port;
        // Likewise an absent type reads as SSH, so an SSH record stored without one keeps an empty
        // type, which toJson leaves out.
        if (storedProtocol(m_spelling->type) == protocol)
            texts.type = m_spelling->type;
        if (storedLogin(m_spelling->keyType) == login)
            texts.keyType = m_spelling->keyType;
    }
    return texts;
}

void SessionRecord::setStoredTexts(const StoredTexts& texts)
{
    m_spelling = Spelling{texts.port, texts.type, texts.keyType};
    port = parsePort(texts.port).value_or(0);
    protocol = storedProtocol(texts.type);
    login = storedLogin(texts.keyType);
    // Both secrets are cleared first, so only the field the key type selects holds the stored
    // secret.
    password.clear();
    keyFile.clear();
    (login == Login::KeyFile ? keyFile : password) = texts.secret;
}

QString SessionRecord::invalidPortText() const
{
    // Only a stored port that failed to parse is returned: "abc" gives "abc", while blank text
    // parses to 0 and gives empty.
    return port == 0 && m_spelling && !parsePort(m_spelling->port) ? m_spelling->port : QString();
}

} // namespace korvane::catalog
