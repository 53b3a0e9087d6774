#pragma once

// The session tree's panel on the left of the main window: its header (with
// Add Folder and Add Session), the find box, the tree of the catalogue's
// folders and sessions, what shows instead while there is nothing to show,
// and the tree's context menus with the commands on what is selected (open,
// modify, delete, move, duplicate, notes, SFTP).
//
// It works on the host's catalogue and opens sessions through the host; the
// notes and SFTP clients of a session are asked for by signals. While the
// find box holds a text the tree shows only what is found, every folder of it
// open, and the session found best (SessionFilterModel's FindRank) is the
// current row, scrolled into view: what Enter in the box opens. A server
// typed to connect to (user@host:port, an address) that no session has gets
// a line under the box, "Connect to ...": Enter takes it when no session is
// found by more than its notes, and Up from the first session reaches it. A
// plain word is a host name too, but one typed to find something: it gets
// the line only when nothing is found. Emptied, the tree is opened and closed as it was before, on
// the session chosen while finding. Folders the user opens or closes are
// remembered in the settings.

#include "catalog/Catalog.h"

#include <QPersistentModelIndex>
#include <QWidget>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QMouseEvent;
class QPushButton;
class QTreeView;

namespace korvane {

class ConnectLine;
class FindBox;
class ImageButton;
class SessionFilterModel;
class SessionHost;
class SessionTreeModel;

class SessionTreePanel : public QWidget {
    Q_OBJECT
public:
    explicit SessionTreePanel(SessionHost& host, QWidget* parent = nullptr);

    // The tree's view (its model is the filter over model()).
    QTreeView* view() const { return m_tree; }
    SessionTreeModel* model() const { return m_model; }
    SessionFilterModel* filter() const { return m_filter; }
    FindBox* findBox() const { return m_findBox; }
    // The line under the find box that offers to connect to the server typed.
    ConnectLine* connectLine() const { return m_connectLine; }

    // The panel's width until the user gives it one.
    int defaultWidth() const;
    // The file is still to be read: the tree says nothing about it yet.
    void setStartFilePending(bool pending);
    // The locked file (empty: none): the tree says how to unlock it.
    void setLockedFile(const QString& file);
    // Whether opening and closing folders is remembered now (not while the tree is rebuilt).
    bool remembersExpansion() const { return m_remembersExpansion; }

    // Selects the row of a folder or session key, opening its folder.
    void selectKey(const QString& key);
    // The folder a new session saved from a session window goes into: the one
    // chosen in the tree (that of a chosen session); empty for none.
    QString chosenFolderKey() const;
    // False, after saying how to make one, while no session file is open.
    bool hasSessionFileOrSaySo();
    // The tree's font for both the tree and the rows' height.
    void setTreeFont(const QFont& font);
    // Edit -> Find: the find box gets the keyboard, its text selected.
    void focusFindBox();
    void clearFind();

public Q_SLOTS:
    void addFolder();
    void addSessionToSelectedFolder();
    void modifySelectedFolder();
    void modifySelectedSession();
    void openSelectedSession();
    // The selected rows: every session chosen (SSH and Remote Desktop).
    void openSelectedSessions();
    // Every SSH session in the selected folder and the folders in it.
    void openAllSessionsOfFolder();
    // Deletes the selected folders (with everything in them) and sessions
    // after one confirmation that says what goes.
    void deleteSelection();
    // Moves the selection into a folder chosen in a dialog.
    void moveSelection();
    // Copies the selected sessions; one copy opens in the session dialog.
    void duplicateSelection();
    void openSelectedNotes();

Q_SIGNALS:
    void newFileRequested();
    void openFileRequested();
    void unlockRequested();
    // A server typed into the find box and Ctrl+Enter (or Enter on the
    // connect line, or a click on it): a session in no catalogue.
    void quickConnectRequested(const QString& text);
    void notesRequested(const catalog::SessionRecord& record);
    // client: "Auto", "FileZilla" or "WinSCP".
    void sftpRequested(const catalog::SessionRecord& record, const QString& client);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* createHeader();
    void createTree();
    QWidget* createFindBox();
    QWidget* createEmptyTreePanel();
    void createMenus();
    // An empty tree says what to do next: make or open a session file, or add a folder.
    void updateEmptyTree();
    void updateAddSessionButton();

    // The model follows the catalogue row by row; the panel opens the
    // folders the settings remember open: all of them after a reset, a new
    // one when it is added.
    void modelReset();
    void expandRememberedFolder(const QModelIndex& folder);
    void expandedChanged(const QModelIndex& viewIndex, bool expanded);
    QModelIndex sourceIndex(const QModelIndex& viewIndex) const;
    QModelIndex viewIndex(const QModelIndex& sourceIndex) const;
    // The folder row of a session row, the row itself for a folder.
    QString folderNameOf(const QModelIndex& index) const;
    // The model's index of the selected row; invalid when nothing is selected.
    QModelIndex selectedIndex() const;
    // The folders and sessions selected in the tree.
    catalog::Selection selectedItems() const;
    // Opens each session (with its folder's name) still in the catalogue,
    // after the question when there are many.
    void openSessions(const QList<QPair<catalog::SessionRecord, QString>>& records, const QString& question);
    void treePressed(QMouseEvent* event);
    // Enter opens, Delete deletes, F2 modifies the selected node; true when the key was one of them.
    bool treeKeyPressed(QKeyEvent* event);
    void prepareSessionMenu();
    void openSftpClientOfSelection(const QString& client);

    void findTextChanged(const QString& text);
    void rememberTreeBeforeFind();
    void restoreTreeAfterFind();
    // Opens every folder shown and offers to connect when the text is a
    // server no session has; with chooseBest what answers the text best is
    // chosen (the connect line or a session), else only when the choice is gone.
    void showFound(bool chooseBest);
    void chooseBestFound();
    // The connect line chosen (the tree has no current row then) or not.
    void setConnectChosen(bool chosen);
    // Down/Up in the box: the next or previous session shown; Up from the
    // first reaches the connect line, Down from there the first session.
    void stepThroughFound(int step);
    void openFound();
    // A printable key typed in the tree starts finding with it (true: taken).
    bool startFindFromTree(QKeyEvent* event);

    SessionHost& m_host;
    catalog::Catalog& m_catalog;
    QWidget* m_header = nullptr;
    ImageButton* m_addSessionButton = nullptr;
    QTreeView* m_tree = nullptr;
    SessionTreeModel* m_model = nullptr;
    SessionFilterModel* m_filter = nullptr;
    QWidget* m_findPanel = nullptr;
    FindBox* m_findBox = nullptr;
    ConnectLine* m_connectLine = nullptr;
    // Says so in the tree when nothing is found.
    QLabel* m_nothingFoundLabel = nullptr;
    QWidget* m_emptyTreePanel = nullptr;
    QLabel* m_emptyTreeLabel = nullptr;
    QPushButton* m_newFileButton = nullptr;
    QPushButton* m_openFileButton = nullptr;
    QPushButton* m_addFolderButton = nullptr;
    QPushButton* m_unlockButton = nullptr;
    QMenu* m_folderMenu = nullptr;
    QMenu* m_sessionMenu = nullptr;
    QList<QAction*> m_sftpActions;

    bool m_startFilePending = false;
    QString m_lockedFile;
    bool m_remembersExpansion = false;
    bool m_finding = false;
    // The find text is a server one could connect to.
    bool m_textIsServer = false;
    bool m_connectChosen = false;
    // The folders and whether each was open, and the current row, before finding began.
    QList<QPair<QPersistentModelIndex, bool>> m_expansionBeforeFind;
    QPersistentModelIndex m_currentBeforeFind;
};

} // namespace korvane
