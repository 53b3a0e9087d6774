#pragma once

// The PNG pictures compiled into the program (resources/buttons, resources/icons).

#include <QImage>
#include <QString>

namespace korvane {

// The PNG picture at a resource path; null when there is none. Read as PNG
// without asking the image format plugins first: Qt loads every installed
// plugin to ask it whether it reads the format, which the program's own
// pictures never need. May be called on any thread.
QImage readResourcePicture(const QString& path);

} // namespace korvane
