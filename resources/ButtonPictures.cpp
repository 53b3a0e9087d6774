#include "resources/ButtonPictures.h"

namespace korvane {

QPixmap buttonPicture(const QString& name)
{
    return QPixmap(QStringLiteral(":/buttons/") + name + QStringLiteral(".png"));
}

QPixmap disabledButtonPicture(const QString& name)
{
    return QPixmap(QStringLiteral(":/buttons/") + name + QStringLiteral("_disable.png"));
}

} // namespace korvane
