#pragma once

// What the session windows (SSH, Remote Desktop) and the notes window need
// from the main window. The main window implements it; the windows' libraries
// depend on this interface only, never on the main window itself.

#include "catalog/SessionRecord.h"
#include "dialogs/DialogHost.h"

#include <QString>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace korvane {

class HostedSessionWindow;

class SessionHost : public DialogHost {
public:
    // "web01 [3]": the server name and a counter that only ever goes up.
    virtual QString makeSessionTitle(const QString& serverName) = 0;
    // A live session window is about to close (its tab, its own close button,
    // Ctrl+W): false keeps it open. The main window asks the user.
    virtual bool mayCloseSession(HostedSessionWindow& window) = 0;
    // Registers a child window: one entry in the open-sessions list and one tab.
    virtual void addOpenItem(const QString& title, const QString& serverName, QMdiSubWindow* form) = 0;
    // The window's session got another name (saved into the catalogue): its
    // entry and its tab read title from now on.
    virtual void retitleOpenItem(QMdiSubWindow* form, const QString& title, const QString& serverName) = 0;
    // Every child window calls this while it is destroyed, also while the
    // main window itself goes (its lists may be gone by then): it must cope
    // with that, and never throw, as it runs in a destructor.
    virtual void removeOpenItem(QMdiSubWindow* form) = 0;
    // Makes the tab of a window the active tab.
    virtual void selectTabOf(QMdiSubWindow* form) = 0;
    // The area that holds the child windows.
    virtual QMdiArea* clientArea() const = 0;
    // Lays a child window over the free area of the client area; it stays
    // fitted when the area changes size, until it is moved or sized otherwise.
    virtual void fitToFreeArea(QMdiSubWindow* form) = 0;

    // Opening from a session window: another session of the same record,
    // the SFTP client of a record.
    virtual void openSession(const catalog::SessionRecord& record, const QString& folderName) = 0;
    virtual void openSftpClient(const catalog::SessionRecord& record) = 0;
    // "Save to Catalogue…" of a session that is in no catalogue: the session
    // dialog, filled from the window's record; once saved the window calls
    // becomeCatalogued.
    virtual void saveToCatalogue(HostedSessionWindow* window) = 0;

    // While the session file is locked nothing may use a stored secret, and
    // a session window's record holds one (its password): before a window
    // connects again, opens another session or a client with it, or reads
    // the file, it asks here. While the file is locked this asks for the
    // master password; true when the window may go on (nothing is locked, or
    // the file has just been unlocked), false when the file stays locked.
    virtual bool unlockToUseSecrets() = 0;
};

} // namespace korvane
