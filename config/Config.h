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
// of the switch -SERVICE or /SERVICE (any case); empty when the switch has no
// value or its value begins with "-" or "/".
QString ParseConfigName(const QStringList& arguments);

// The file the settings of a configuration name live in. Any name is made safe
// for a file name; the empty name is the settings key itself.
QString SettingsFilePath(const QString& configName);

// "0": closing the open sessions (Close All, Exit) asks no more; anything
// else, absent included: it asks once when sessions are open.
inline constexpr const char* kConfirmCloseSessionsKey = "confirm.close.sessions";

// "1": every session window is fitted to the free area (View -> Sessions Fill
// the Area); anything else, absent included: session windows float.
inline constexpr const char* kSessionsFillAreaKey = "sessions.fill.area";
// In the group named by a folder's key: "0" while the folder is collapsed.
inline constexpr const char* kFolderExpandKey = "expand";

class Config {
public:
    explicit Config(const QString& configName);

    QString ConfigName() const { return FConfigName; }
    QString FilePath() const { return SettingsFilePath(FConfigName); }

    // The value, or the empty text when it does not exist or cannot be read.
    QString GetConfig(const QString& Section, const QString& Key) const;
    // Writes the value at once; does nothing when the settings cannot be written.
    void PutConfig(const QString& Section, const QString& Key, const QString& Value) const;
    // Several values of a section in one write of the file.
    void PutConfig(const QString& Section, const QList<QPair<QString, QString>>& KeysAndValues) const;

    // The passphrase of the session files ("db.cipher"), with its default.
    QString CipherSetting() const;

private:
    QString FConfigName;
};

} // namespace korvane
