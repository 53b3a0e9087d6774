/*
 * Turns the command line into a configuration name and a name into its settings file path under
 * the generic config folder. The name is percent-encoded so that it stays one file inside
 * Quorlan/Korvane.
 */
#include "config/ConfigName.h"

#include <QStandardPaths>
#include <QUrl>

namespace korvane {

namespace {

QString safeFileName(const QString& name)
{
    // Percent-encoding leaves letters, digits and "-._~"; a leading dot is
    // encoded too, so no name can be "..", hidden, or reach another folder.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name));
    // For example ".hidden" becomes "%2Ehidden"; a name like "a b" was already encoded as "a%20b".
    if (encoded.startsWith(QLatin1Char('.')))
        encoded.replace(0, 1, QStringLiteral("%2E"));
    return encoded;
}

} // namespace

QString parseConfigName(const QStringList& arguments)
{
    QString name = QStringLiteral("Default");
    // Index 0 is skipped as the program itself, and the loop stops at the first matching switch.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg.size() < 2 || (arg.front() != QLatin1Char('-') && arg.front() != QLatin1Char('/')))
            continue;
        const qsizetype from = arg.startsWith(QLatin1String("--")) ? 2 : 1;
        if (arg.mid(from).compare(QLatin1String("SERVICE"), Qt::CaseInsensitive) != 0)
            continue;
        // Once the switch is found, a missing value or a following switch leaves the name empty
        // rather than "Default": ["app", "/service"] gives "".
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
    // The empty name maps to Korvane.conf beside the Korvane folder, not inside it.
    if (configName.isEmpty())
        return base + QLatin1String("/Quorlan/Korvane.conf");
    return base + QLatin1String("/Quorlan/Korvane/") + safeFileName(configName) + QLatin1String(".conf");
}

} // namespace korvane
