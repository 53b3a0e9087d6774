#include "config/Config.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace korvane {

namespace {

// Session files made before the passphrase became a setting use this one.
constexpr const char* kDefaultCipherSetting = "zng-chq-387:cssis9596&%Qbyf!";

QString safeFileName(const QString& name)
{
    // Percent-encoding leaves letters, digits and "-._~"; a leading dot is
    // encoded too, so no name can be "..", hidden, or reach another folder.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name));
    if (encoded.startsWith(QLatin1Char('.')))
        encoded.replace(0, 1, QStringLiteral("%2E"));
    return encoded;
}

QString groupFor(const QString& section, const QString& key)
{
    if (section.isEmpty())
        return key;
    // A section is one subkey; a "/" in it must not nest further groups.
    return QString(section).replace(QLatin1Char('/'), QLatin1Char('_')) + QLatin1Char('/') + key;
}

} // namespace

QString parseConfigName(const QStringList& arguments)
{
    QString name = QStringLiteral("Default");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg.size() < 2 || (arg.front() != QLatin1Char('-') && arg.front() != QLatin1Char('/')))
            continue;
        const qsizetype from = arg.startsWith(QLatin1String("--")) ? 2 : 1;
        if (arg.mid(from).compare(QLatin1String("SERVICE"), Qt::CaseInsensitive) != 0)
            continue;
        name.clear();
        if (i + 1 < arguments.size()) {
            const QString& value = arguments.at(i + 1);
            if (!value.startsWith(QLatin1Char('-')) && !value.startsWith(QLatin1Char('/')))
                name = value;
        }
        break;
    }
    return name;
}

QString settingsFilePath(const QString& configName)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (configName.isEmpty())
        return base + QLatin1String("/Quorlan/Korvane.conf");
    return base + QLatin1String("/Quorlan/Korvane/") + safeFileName(configName) + QLatin1String(".conf");
}

Config::Config(const QString& configName) : m_configName(configName) {}

QString Config::setting(const QString& section, const QString& key) const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    return settings.value(groupFor(section, key)).toString();
}

void Config::setSetting(const QString& section, const QString& key, const QString& value) const
{
    setSetting(section, {{key, value}});
}

void Config::setSetting(const QString& section, const QList<QPair<QString, QString>>& keysAndValues) const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    if (!settings.isWritable())
        return;
    for (const auto& [key, value] : keysAndValues)
        settings.setValue(groupFor(section, key), value);
    settings.sync();
    // The settings may hold the session files' passphrase and trusted server
    // keys: readable by their owner only, like the session files.
    QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner);
}

QString Config::builtInCipher()
{
    return QString::fromLatin1(kDefaultCipherSetting);
}

QString Config::cipherSetting() const
{
    const QString value = setting(QString(), QStringLiteral("db.cipher"));
    return value.isEmpty() ? QString::fromLatin1(kDefaultCipherSetting) : value;
}

} // namespace korvane
