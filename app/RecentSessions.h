#pragma once

// File -> Recent: the sessions opened last, newest first. Keys of every
// session file are kept in the settings (a key names one session of one file
// only); the menu shows those of the open file.

#include <QObject>
#include <QStringList>

class QMenu;

namespace korvane {

class Config;

namespace catalog {
class Catalog;
}

class RecentSessions : public QObject {
    Q_OBJECT
public:
    RecentSessions(catalog::Catalog& catalog, Config& config, QMenu* menu, QObject* parent = nullptr);

    // A session opened from the catalogue goes to the front.
    void remember(const QString& key);
    // The menu's sessions, newest first: keys of the open file only.
    QStringList keys() const;
    // While the file is locked the menu shows nothing of it.
    void setLocked(bool locked) { m_locked = locked; }

Q_SIGNALS:
    void openRequested(const QString& key);

private:
    void fillMenu();

    catalog::Catalog& m_catalog;
    Config& m_config;
    QMenu* m_menu;
    bool m_locked = false;
};

} // namespace korvane
