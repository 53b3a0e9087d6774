#pragma once

// Korvane's own settings: the one place that names them. Every value lives in
// the settings file of one configuration name, stored as text ("1"/"0" for a
// switch, a decimal number, text as it is), so that files written by any
// version read the same. On Linux the file is INI-style under the XDG config
// folder: Quorlan/Korvane/<configuration name>.conf.
//
// Config is the registry of those values: each Key has its stored name, its
// type and its default in one table (Config.cpp). A keyed entry is one value
// per folder or per server: the caller names which one.

#include "config/ConfigName.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace korvane {

// The settings of one configuration name. The main window owns the one its
// run uses and hands it to the dialogs and session windows; short-lived
// instances (the command line, start-up) read the same file. Reads and writes
// go to the file at once; a file that cannot be read reads as absent, one that
// cannot be written keeps what it had.
class Config : public QObject {
    Q_OBJECT

public:
    enum Key {
        // The session file opened last (text).
        SessionFile,
        // The passphrase of the session files (text; absent: the built-in one).
        SessionCipher,
        // The family and point size of both trees' font (Tools -> Options);
        // absent: the system font at 9 points.
        TreeFontFamily,
        TreeFontSize,
        // Lock the session file after this many minutes without a key or a
        // mouse move in Korvane; 0: never.
        IdleLockMinutes,
        // Which checks the reachability monitor makes: "icmp", "tcp" or "both"
        // (read and written by monitor/ReachChecks.h).
        ReachabilityChecks,
        // Closing the open sessions (Close All, Exit) asks first.
        ConfirmCloseSessions,
        // Closing one live session (its tab, its window, Ctrl+W) asks first.
        ConfirmCloseSession,
        // Every session window is fitted to the free area (View -> Sessions Fill the Area).
        SessionsFillArea,
        // The keys of the sessions opened last, newest first (File -> Recent).
        RecentSessions,
        // The main window was maximised when it closed; otherwise its
        // "left,top,width,height" when it closed.
        WindowMaximized,
        WindowPosition,
        // The widths of the session tree panel and the open-sessions panel
        // (no default: the panels' own size when absent).
        SessionPanelWidth,
        OpenPanelWidth,

        // Keyed entries. One per folder key: the folder is shown open.
        FolderExpanded,
        // One per RDP server ("host:port"): the certificate fingerprint the
        // user accepted.
        RdpCertificate,
    };
    Q_ENUM(Key)

    explicit Config(const QString& configName, QObject* parent = nullptr);
    ~Config() override;

    QString configName() const { return m_configName; }
    QString filePath() const { return settingsFilePath(m_configName); }

    // The value in the key's type (bool, int, QString or QStringList); the
    // default when it is absent, empty or not of its type. `item` names the
    // folder or server of a keyed entry and is ignored otherwise.
    QVariant get(Key key, const QString& item = QString()) const;

    // Writes the value at once, stored as text; emits changed() when the
    // stored text is new. Does nothing when the settings cannot be written.
    void set(Key key, const QVariant& value, const QString& item = QString());
    // Several plain (not keyed) values in one write of the file.
    void set(std::initializer_list<std::pair<Key, QVariant>> values);

    // The passphrase built into Korvane: session files made before SessionCipher existed, or without it.
    static QString builtInCipher();

Q_SIGNALS:
    // A value of this object changed (`item`: the folder or server of a keyed entry).
    void changed(Config::Key key, const QString& item);

private:
    QString m_configName;
};

} // namespace korvane
