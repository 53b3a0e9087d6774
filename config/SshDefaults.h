#pragma once

#include <QString>

namespace korvane {

// Resets three of PuTTY's default settings in its Unix settings file
// (<home>/.putty/sessions/Default%20Settings): WarnOnClose=0, Beep=0,
// FontQuality=3. Every other line of the file is kept. Returns false when the
// file cannot be written; nothing is reported to the user.
bool setSshClientDefaults(const QString& homeDir);

} // namespace korvane
