/*
 * Keeps the recent-session keys in the settings and rebuilds the menu from them each time it is
 * about to show. remember() moves a key to the front and caps the stored list at ten. keys() shows
 * only keys the open catalogue still has, each once. Choosing an entry emits openRequested with
 * its key.
 */
#include "app/RecentSessions.h"

#include "catalog/Catalog.h"
#include "catalog/SessionLookup.h"
#include "config/Config.h"

#include <QAction>
#include <QMenu>

namespace korvane {

namespace {

// How many sessions the menu keeps.
constexpr qsizetype kRecentCount = 10;

// Example: "R&D" becomes "R&&D", which the menu shows as "R&D".
QString menuText(QString text)
{
    // "&" would mark a shortcut letter.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

RecentSessions::RecentSessions(catalog::Catalog& catalog, Config& config, QMenu* menu, QObject* parent)
    : QObject(parent), m_catalog(catalog), m_config(config), m_menu(menu)
{
    connect(m_menu, &QMenu::aboutToShow, this, &RecentSessions::fillMenu);
    fillMenu();
}

void RecentSessions::remember(const QString& key)
{
    if (key.isEmpty())
        return;
    // Example: stored [b, a, c] and remember(a) give [a, b, c]; a new key pushes out the eleventh.
    QStringList keys = m_config.get(Config::RecentSessions).toStringList();
    keys.removeAll(key);
    keys.prepend(key);
    m_config.set(Config::RecentSessions, keys.mid(0, kRecentCount));
}

QStringList RecentSessions::keys() const
{
    QStringList shown;
    const QStringList keys = m_config.get(Config::RecentSessions).toStringList();
    for (const QString& key : keys) {
        // Keys the catalogue lacks are only skipped here, not removed from the settings.
        if (m_catalog.session(key) && !shown.contains(key))
            shown << key;
    }
    return shown.mid(0, kRecentCount);
}

void RecentSessions::fillMenu()
{
    m_menu->clear();
    // A locked file yields no keys, leaving only the disabled placeholder.
    const QStringList shown = m_locked ? QStringList() : keys();
    for (const QString& key : shown) {
        const std::optional<catalog::SessionRecord> record = m_catalog.session(key);
        // The record is not checked: keys() kept only keys for which the catalogue returns a
        // session.
        QAction* action = m_menu->addAction(
            menuText(QStringLiteral("%1   %2").arg(catalog::sessionPath(m_catalog, key), record->address)));
        action->setData(key);
        action->setObjectName(QStringLiteral("recentSessionAction"));
        connect(action, &QAction::triggered, this, [this, key] { Q_EMIT openRequested(key); });
    }
    if (shown.isEmpty()) {
        QAction* none = m_menu->addAction(tr("No sessions opened yet"));
        none->setEnabled(false);
    }
}

} // namespace korvane
