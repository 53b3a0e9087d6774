#include "resources/ResourcePicture.h"

#include <QImageReader>

namespace korvane {

QImage readResourcePicture(const QString& path)
{
    QImageReader reader(path, "PNG");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace korvane
