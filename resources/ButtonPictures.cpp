#include "resources/ButtonPictures.h"

namespace korvane {

QPixmap ButtonPicture(const QString& name)
{
    return QPixmap(QStringLiteral(":/buttons/") + name + QStringLiteral(".png"));
}

QPixmap ButtonPictureDisable(const QString& name)
{
    return QPixmap(QStringLiteral(":/buttons/") + name + QStringLiteral("_disable.png"));
}

} // namespace korvane
