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
    QByteArray before;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        before = existing.readAll();
        lines = before.split('\n');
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

    QByteArray after;
    for (const QByteArray& line : std::as_const(lines))
        after += line + '\n';
    // Korvane sets them at every start: a file that already says so is left
    // alone rather than written and synced to disk again.
    if (after == before)
        return true;
    // Written whole or not at all: PuTTY reads this file at every start.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(after);
    return file.commit();
}

} // namespace korvane
