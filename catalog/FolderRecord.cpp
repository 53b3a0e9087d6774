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

QString FolderRecord::toJson() const
{
    return WriteRecord({{kKey, key}, {kName, name}, {kExpand, expand}}, extra);
}

} // namespace korvane::catalog
