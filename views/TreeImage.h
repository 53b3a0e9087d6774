#pragma once

// The pictures of the session tree's rows.

#include <QIcon>

namespace korvane {

// Indexes of the pictures. A session's picture tells what the reachability
// monitor found: not checked yet (the bare picture), its service answers
// (green mark), the host answers ping but the port does not (amber), nothing
// answers (red).
enum TreeIcon : int {
    FolderClosedIcon = 0,
    SshIcon = 3,
    RdpIcon = 4,
    SshAnsweredIcon = 5,
    RdpAnsweredIcon = 6,
    FolderOpenIcon = 7,
    SshPortSilentIcon = 8,
    RdpPortSilentIcon = 9,
    SshDownIcon = 10,
    RdpDownIcon = 11,
    // A folder holding a session whose host answers but whose port does not
    // (amber), or one where nothing answers (red).
    FolderClosedPortSilentIcon = 12,
    FolderOpenPortSilentIcon = 13,
    FolderClosedDownIcon = 14,
    FolderOpenDownIcon = 15,
};

// The picture of a folder (FolderClosedIcon or FolderOpenIcon) holding
// sessions with these pictures: marked as the worst of them.
int folderIconWith(int folderIcon, const QList<int>& sessionIcons);

// The picture of the same state for a session of the other kind: a session
// that becomes a Remote Desktop session keeps what was found for it.
int sessionIconFor(bool rdp, int icon);

// The picture of an index (18 x 18), drawn once; a null icon for any other.
QIcon treeImage(int index);

} // namespace korvane
