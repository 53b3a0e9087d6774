#pragma once

// One folder of the catalogue, parsed once from its stored JSON text and
// written back with the same writer; members Korvane does not know are kept.

#include "catalog/RecordJson.h"

#include <QString>

namespace korvane::catalog {

class FolderRecord {
public:
    // The stored member names.
    static constexpr QLatin1StringView kKey{"cid"};
    static constexpr QLatin1StringView kName{"cname"};
    static constexpr QLatin1StringView kExpand{"expand"};
    // The folder it lies in. A top-level folder has none, so its record reads
    // and writes as it always did.
    static constexpr QLatin1StringView kParent{"pcid"};

    static FolderRecord fromJson(const QString& text);
    // The same from the text's UTF-8 bytes, as the session file holds them.
    static FolderRecord fromJson(QByteArrayView utf8);
    QString toJson() const;

    QString key;    // the folder's key (the row's CID)
    QString name;
    QString expand; // kept as stored; the tree remembers expansion in the settings
    QString parentKey; // empty at the top level
    ExtraMembers extra;
};

} // namespace korvane::catalog
