// Session and folder records come from files anyone may hand the user: reading
// one must never crash, and whatever is read must write back and read the same.

#include "store/untItemClass.h"

#include <QJsonObject>

using namespace korvane::store;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TSessionRecord record;
    record.SetData(text);
    (void)GetJSONValue(text, QStringLiteral("svnm"));
    if (!record.Json())
        return 0;
    QList<TJSONMember> members;
    for (auto it = record.Json()->constBegin(); it != record.Json()->constEnd(); ++it)
        members.append({it.key(), record.GetString(it.key())});
    const QString written = WriteJSONRecord(members);
    TSessionRecord again;
    again.SetData(written);
    if (!again.Json())
        __builtin_trap(); // what we write must be readable
    for (const auto& [name, value] : members) {
        if (again.GetString(name) != value)
            __builtin_trap();
    }
    return 0;
}
