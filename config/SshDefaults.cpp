#include "config/SshDefaults.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <utility>

namespace korvane {

bool setSshClientDefaults(const QString& homeDir)
{
    const QString folder = homeDir + QLatin1String("/.putty/sessions");
    const QString path = folder + QLatin1String("/Default%20Settings");
    if (!QDir().mkpath(folder))
        return false;

    QList<QByteArray> lines;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        lines = existing.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }

    const std::pair<QByteArray, QByteArray> wanted[] = {
        {"WarnOnClose", "0"}, {"Beep", "0"}, {"FontQuality", "3"}};
    for (const auto& [key, value] : wanted) {
        bool found = false;
        for (QByteArray& line : lines) {
            if (line.startsWith(key + '=')) {
                line = key + '=' + value;
                found = true;
            }
        }
        if (!found)
            lines.append(key + '=' + value);
    }

    // Written whole or not at all: PuTTY reads this file at every start.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray& line : std::as_const(lines))
        file.write(line + '\n');
    return file.commit();
}

} // namespace korvane
