/*
 * Builds a session window's caption by joining an optional folder prefix, the window title and the
 * record's address.
 */
#include "sessions/SessionCaption.h"

namespace korvane {

QString makeSessionCaption(const catalog::SessionRecord& record, const QString& folderName, const QString& title)
{
    const QString folder = folderName.isEmpty() ? QString() : folderName + QStringLiteral(" / ");
    return folder + title + QStringLiteral(" / ") + record.address;
}

} // namespace korvane
