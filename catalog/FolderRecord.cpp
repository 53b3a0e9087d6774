/*
 * Reads a folder's stored JSON into a FolderRecord and writes it back. The UTF-8 overload first
 * tries readStringMembers, filling the four known members directly. When that returns false, it
 * falls back to the full parse of the QString overload. The full parse keeps every unknown member
 * in extra, so toJson writes it back unchanged.
 */
#include "catalog/FolderRecord.h"

namespace korvane::catalog {

FolderRecord FolderRecord::fromJson(const QString& text)
{
    FolderRecord record;
    const std::optional<QJsonObject> object = parseRecord(text);
    // Text that does not parse as a record yields an empty record, not an error.
    if (!object)
        return record;
    record.key = jsonValueText(object->value(kKey));
    record.name = jsonValueText(object->value(kName));
    record.expand = jsonValueText(object->value(kExpand));
    record.parentKey = jsonValueText(object->value(kParent));
    // Every member other than the four known ones is collected so that toJson can write it back.
    record.extra = extraMembersOf(*object, {kKey, kName, kExpand, kParent});
    return record;
}

FolderRecord FolderRecord::fromJson(QByteArrayView utf8)
{
    FolderRecord record;
    // Bit i records that members[i] has already been given a value.
    unsigned seen = 0;
    const std::pair<QLatin1StringView, QString FolderRecord::*> members[] = {
        {kKey, &FolderRecord::key},
        {kName, &FolderRecord::name},
        {kExpand, &FolderRecord::expand},
        {kParent, &FolderRecord::parentKey},
    };
    const bool usual = readStringMembers(utf8, [&](QLatin1StringView name) -> QString* {
        for (unsigned i = 0; i < std::size(members); ++i) {
            if (members[i].first == name) {
                // A known name met a second time is given no target (null), the same answer as for
                // an unknown name.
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
    // The fallback parses the whole text again into a fresh record, discarding whatever the fast
    // reader had filled.
    return fromJson(QString::fromUtf8(utf8));
}

QString FolderRecord::toJson() const
{
    QList<JsonMember> members = {{kKey, key}, {kName, name}, {kExpand, expand}};
    // The parent is written only when set, so a top-level folder's text holds just key, name and
    // expand, in that order.
    if (!parentKey.isEmpty())
        members.append({kParent, parentKey});
    return writeRecord(members, extra);
}

} // namespace korvane::catalog
