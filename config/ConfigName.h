#pragma once

// Which configuration a run of Korvane uses and where its settings file lies.
// Qt Core only, apart from the settings themselves (Config).

#include <QString>
#include <QStringList>

namespace korvane {

// The configuration name chosen on the command line: "Default", or the value
// of the switch -SERVICE, --SERVICE or /SERVICE (any case); empty when the switch has no
// value or its value begins with "-" or "/".
QString parseConfigName(const QStringList& arguments);

// The file the settings of a configuration name live in. Any name is made safe
// for a file name; the empty name is the settings key itself.
QString settingsFilePath(const QString& configName);

} // namespace korvane
