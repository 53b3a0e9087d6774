#include "catalog/FolderRecord.h"

namespace korvane::catalog {

FolderRecord FolderRecord::fromJson(const QString& text)
{
    FolderRecord record;
    const std::optional<QJsonObject> object = ParseRecord(text);
    if (!object)
        return record;
    record.key = JSONValueText(object->value(kKey));
    record.name = JSONValueText(object->value(kName));
    record.expand = JSONValueText(object->value(kExpand));
    record.extra = ExtraMembersOf(*object, {kKey, kName, kExpand});
    return record;
}

FolderRecord FolderRecord::fromJson(QByteArrayView utf8)
{
    FolderRecord record;
    unsigned seen = 0;
    const std::pair<QLatin1StringView, QString FolderRecord::*> members[] = {
        {kKey, &FolderRecord::key}, {kName, &FolderRecord::name}, {kExpand, &FolderRecord::expand}};
    const bool usual = ReadStringMembers(utf8, [&](QLatin1StringView name) -> QString* {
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

QString FolderRecord::toJson() const
{
    return WriteRecord({{kKey, key}, {kName, name}, {kExpand, expand}}, extra);
}

} // namespace korvane::catalog
