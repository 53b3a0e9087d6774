// Session and folder records come from files anyone may hand the user: reading
// one must never crash, and whatever is read must write back and read the same.

#include "catalog/SessionRecord.h"

#include <QJsonObject>

#include <algorithm>

using namespace korvane::catalog;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)jsonValue(text, QStringLiteral("svnm"));
    const std::optional<QJsonObject> object = parseRecord(text);
    // A session record read and written back reads as the same record.
    const SessionRecord record = SessionRecord::fromJson(text);
    const QString written = record.toJson();
    const SessionRecord again = SessionRecord::fromJson(written);
    if (!parseRecord(written) || again.name != record.name || again.address != record.address ||
        again.password != record.password || again.keyFile != record.keyFile || again.port != record.port ||
        again.protocol != record.protocol || again.login != record.login || again.extra.size() != record.extra.size())
        __builtin_trap();
    if (!object)
        return 0;
    // Members are compared as sorted lists rather than looked up by name: Qt
    // 6.4 orders keys inconsistently when they mix surrogate pairs with
    // characters above U+E000, so such a name may not be found in an object
    // that holds it, and the object's order depends on the text's. Korvane
    // only looks up its own ASCII names.
    const auto membersOf = [](const QJsonObject& object) {
        QList<JsonMember> members;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            members.append({it.key(), jsonValueText(it.value())});
        std::sort(members.begin(), members.end());
        return members;
    };
    const QList<JsonMember> members = membersOf(*object);
    const std::optional<QJsonObject> reread = parseRecord(writeJsonRecord(members));
    if (!reread)
        __builtin_trap(); // what we write must be readable
    if (membersOf(*reread) != members)
        __builtin_trap();
    return 0;
}
