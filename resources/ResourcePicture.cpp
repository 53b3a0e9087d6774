#include "resources/ResourcePicture.h"

#include <QFile>
#include <QImageReader>

namespace korvane {

QImage readResourcePicture(const QString& path)
{
    // Asked for pictures that may not be there (a button without a disabled
    // look): the reader would complain about a file it cannot open.
    if (!QFile::exists(path))
        return {};
    QImageReader reader(path, "PNG");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace korvane
