#pragma once

// The pictures of the session tree's rows.

#include <QIcon>

namespace korvane {

// Indexes of the pictures.
enum TreeIcon : int {
    imgFolderClosed = 0,
    imgSSH = 3,
    imgRDP = 4,
    imgSSHAnswered = 5,
    imgRDPAnswered = 6,
    imgFolderOpen = 7,
};

// The picture of an index (18 x 18), drawn once; a null icon for any other.
QIcon TreeImage(int index);

} // namespace korvane
