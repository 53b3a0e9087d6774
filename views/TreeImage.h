#pragma once

// The pictures of the session tree's rows.

#include <QIcon>

namespace korvane {

// Indexes of the pictures.
enum TreeIcon : int {
    FolderClosedIcon = 0,
    SshIcon = 3,
    RdpIcon = 4,
    SshAnsweredIcon = 5,
    RdpAnsweredIcon = 6,
    FolderOpenIcon = 7,
};

// The picture of an index (18 x 18), drawn once; a null icon for any other.
QIcon treeImage(int index);

} // namespace korvane
