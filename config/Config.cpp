#include "config/Config.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <algorithm>
#include <array>
#include <limits>

namespace korvane {

namespace {

// Session files made before the passphrase became a setting use this one.
constexpr const char* kDefaultCipherSetting = "zng-chq-387:cssis9596&%Qbyf!";

QString groupFor(const QString& section, const QString& key)
{
    if (section.isEmpty())
        return key;
    // A section is one subkey; a "/" in it must not nest further groups.
    return QString(section).replace(QLatin1Char('/'), QLatin1Char('_')) + QLatin1Char('/') + key;
}

void keepPrivate(const QString& path)
{
    // The settings may hold the session files' passphrase and trusted server
    // keys: readable by their owner only, like the session files.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Where a key's value lives in the file.
enum class Place {
    Plain,       // the stored name, outside any group
    ItemGroup,   // the stored name inside the group named by the item (a folder key)
    GroupedItem, // the item's name inside the group of the stored name
};

struct Entry {
    Config::Key key;
    const char* storedName;
    Place place;
    QMetaType::Type type;
    QVariant defaultValue;
    // A number below it reads as the default.
    int minimum = std::numeric_limits<int>::min();
};

// The one table of settings. The stored names are what users' files hold:
// never change them, odd spellings and Windows-era names included.
const std::array<Entry, 16>& entries()
{
    static const std::array<Entry, 16> table{{
        {Config::SessionFile, "db", Place::Plain, QMetaType::QString, QString()},
        {Config::SessionCipher, "db.cipher", Place::Plain, QMetaType::QString, Config::builtInCipher()},
        {Config::TreeFontFamily, "tree.font.name", Place::Plain, QMetaType::QString, QString()},
        {Config::TreeFontSize, "tree.font.size", Place::Plain, QMetaType::Int, 9, 1},
        {Config::IdleLockMinutes, "lock.idle.minutes", Place::Plain, QMetaType::Int, 0, 0},
        {Config::ReachabilityChecks, "monitor.checks", Place::Plain, QMetaType::QString, QStringLiteral("both")},
        {Config::ConfirmCloseSessions, "confirm.close.sessions", Place::Plain, QMetaType::Bool, true},
        {Config::ConfirmCloseSession, "confirm.close.session", Place::Plain, QMetaType::Bool, true},
        {Config::SessionsFillArea, "sessions.fill.area", Place::Plain, QMetaType::Bool, false},
        {Config::RecentSessions, "recent.sessions", Place::Plain, QMetaType::QStringList, QStringList()},
        {Config::WindowMaximized, "Window.Maxmized", Place::Plain, QMetaType::Bool, false},
        {Config::WindowPosition, "Position", Place::Plain, QMetaType::QString, QString()},
        {Config::SessionPanelWidth, "pnlDBMain.Width", Place::Plain, QMetaType::Int, QVariant()},
        {Config::OpenPanelWidth, "pnlOpenMain.Width", Place::Plain, QMetaType::Int, QVariant()},
        {Config::FolderExpanded, "expand", Place::ItemGroup, QMetaType::Bool, true},
        {Config::RdpCertificate, "RDPCertificates", Place::GroupedItem, QMetaType::QString, QString()},
    }};
    return table;
}

const Entry& entry(Config::Key key)
{
    const auto& table = entries();
    const auto found = std::find_if(table.begin(), table.end(), [key](const Entry& e) { return e.key == key; });
    Q_ASSERT(found != table.end());
    return found != table.end() ? *found : table.front();
}

QString storedPath(const Entry& e, const QString& item)
{
    const QString name = QString::fromLatin1(e.storedName);
    switch (e.place) {
    case Place::Plain:
        break;
    case Place::ItemGroup:
        return groupFor(item, name);
    case Place::GroupedItem:
        // The item is one value of the group: a "/" in it must not nest a group either.
        return groupFor(name, QString(item).replace(QLatin1Char('/'), QLatin1Char('_')));
    }
    return name;
}

// The text a value is stored as: "1"/"0", a decimal number, lines, or the text itself.
QString toStoredText(const Entry& e, const QVariant& value)
{
    switch (e.type) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
        return QString::number(value.toInt());
    case QMetaType::QStringList:
        return value.toStringList().join(QLatin1Char('\n'));
    default:
        return value.toString();
    }
}

QVariant fromStoredText(const Entry& e, const QString& text)
{
    if (text.isEmpty())
        return e.defaultValue;
    switch (e.type) {
    case QMetaType::Bool:
        // Only "1" and "0" are a choice; anything else reads as the default.
        if (text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("0"))
            return false;
        return e.defaultValue;
    case QMetaType::Int: {
        bool ok = false;
        const int number = text.toInt(&ok);
        return ok && number >= e.minimum ? QVariant(number) : e.defaultValue;
    }
    case QMetaType::QStringList:
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    default:
        return text;
    }
}

} // namespace

Config::Config(const QString& configName, QObject* parent) : QObject(parent), m_configName(configName) {}

Config::~Config() = default;

QVariant Config::get(Key key, const QString& item) const
{
    const Entry& e = entry(key);
    QSettings settings(filePath(), QSettings::IniFormat);
    return fromStoredText(e, settings.value(storedPath(e, item)).toString());
}

void Config::set(Key key, const QVariant& value, const QString& item)
{
    const Entry& e = entry(key);
    QSettings settings(filePath(), QSettings::IniFormat);
    if (!settings.isWritable())
        return;
    const QString path = storedPath(e, item);
    const QString text = toStoredText(e, value);
    const bool isNew = !settings.contains(path) || settings.value(path).toString() != text;
    settings.setValue(path, text);
    settings.sync();
    keepPrivate(filePath());
    if (isNew)
        Q_EMIT changed(key, item);
}

void Config::set(std::initializer_list<std::pair<Key, QVariant>> values)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    if (!settings.isWritable())
        return;
    QList<Key> changedKeys;
    for (const auto& [key, value] : values) {
        const Entry& e = entry(key);
        Q_ASSERT(e.place == Place::Plain);
        const QString path = storedPath(e, QString());
        const QString text = toStoredText(e, value);
        if (!settings.contains(path) || settings.value(path).toString() != text)
            changedKeys << key;
        settings.setValue(path, text);
    }
    settings.sync();
    keepPrivate(filePath());
    for (Key key : std::as_const(changedKeys))
        Q_EMIT changed(key, QString());
}

QString Config::builtInCipher()
{
    return QString::fromLatin1(kDefaultCipherSetting);
}

} // namespace korvane
