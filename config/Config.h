#pragma once

// Korvane's own settings: string values in the settings key of one
// configuration name, or in a subkey of it named by a section (a folder key).
// On Linux the key is an INI-style file under the XDG config folder:
// Quorlan/Korvane/<configuration name>.conf.

#include <QPair>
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

// "0": closing the open sessions (Close All, Exit) asks no more; anything
// else, absent included: it asks once when sessions are open.
inline constexpr const char* kConfirmCloseSessionsKey = "confirm.close.sessions";

// "1": every session window is fitted to the free area (View -> Sessions Fill
// the Area); anything else, absent included: session windows float.
inline constexpr const char* kSessionsFillAreaKey = "sessions.fill.area";
// The keys of the sessions opened last, newest first, one per line (File → Recent).
inline constexpr const char* kRecentSessionsKey = "recent.sessions";
// In the group named by a folder's key: "0" while the folder is collapsed.
inline constexpr const char* kFolderExpandKey = "expand";

class Config {
public:
    explicit Config(const QString& configName);

    QString configName() const { return m_configName; }
    QString filePath() const { return settingsFilePath(m_configName); }

    // The value, or the empty text when it does not exist or cannot be read.
    QString setting(const QString& section, const QString& key) const;
    // Writes the value at once; does nothing when the settings cannot be written.
    void setSetting(const QString& section, const QString& key, const QString& value) const;
    // Several values of a section in one write of the file.
    void setSetting(const QString& section, const QList<QPair<QString, QString>>& keysAndValues) const;

    // The passphrase built into Korvane: session files made before "db.cipher" existed, or without it.
    static QString builtInCipher();
    // The passphrase of the session files ("db.cipher"), with its default.
    QString cipherSetting() const;

private:
    QString m_configName;
};

} // namespace korvane
