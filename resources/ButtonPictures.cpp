#include "resources/ButtonPictures.h"

#include "resources/ResourcePicture.h"

#include <QPixmapCache>

namespace korvane {

namespace {

// Kept in the pixmap cache, as a picture loaded by its file name is: every
// session window shows the same few.
QPixmap cachedPicture(const QString& path)
{
    const QString key = QStringLiteral("korvane-button:") + path;
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = QPixmap::fromImage(readResourcePicture(path));
    if (!picture.isNull())
        QPixmapCache::insert(key, picture);
    return picture;
}

} // namespace

QPixmap buttonPicture(const QString& name)
{
    return cachedPicture(QStringLiteral(":/buttons/") + name + QStringLiteral(".png"));
}

QPixmap disabledButtonPicture(const QString& name)
{
    return cachedPicture(QStringLiteral(":/buttons/") + name + QStringLiteral("_disable.png"));
}

} // namespace korvane
