#pragma once

// The caption of a session window: "Web / web01 [3] / 10.0.0.5".

#include "catalog/SessionRecord.h"

#include <QString>

namespace korvane {

// title is the window's "name [n]"; an empty folderName leaves the folder out.
QString makeSessionCaption(const catalog::SessionRecord& record, const QString& folderName, const QString& title);

} // namespace korvane
