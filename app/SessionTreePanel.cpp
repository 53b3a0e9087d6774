/*
 * Shows the session catalogue as a tree, with a header of buttons, a find box, a line that offers
 * a quick connection, a panel that stands in for an empty tree, and right-click menus for folders
 * and sessions. SessionTreeModel reads the catalogue and SessionFilterModel sits between it and
 * the view, so view indexes pass through sourceIndex and viewIndex before the model or catalogue
 * is asked. Commands on the selection either change the catalogue directly, open a dialog, or hand
 * the session to the host. Typing in the find box remembers which folders were open, lets the
 * filter narrow the rows and picks the best match. Clearing it puts the folders and the current
 * row back. Folder expansion the user chooses is kept in the config under each folder's key and
 * reapplied when rows arrive or the model resets.
 */
#include "app/SessionTreePanel.h"

#include "app/AppStyle.h"
#include "config/Config.h"
#include "dialogs/FolderChooser.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/SessionDialog.h"
#include "sessions/QuickConnectTarget.h"
#include "sessions/SessionHost.h"
#include "views/SessionFilterModel.h"
#include "views/SessionTreeModel.h"
#include "views/SessionTreeView.h"
#include "widgets/ConnectLine.h"
#include "widgets/FindBox.h"
#include "widgets/ImageButton.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace korvane {

namespace {

// More sessions than this opened at once ask first.
constexpr int kOpenWithoutAsking = 10;

// The parent owns the action. The name is read as Latin-1, so it should be plain ASCII.
QAction* makeAction(QObject* parent, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

// Builds the panel from top to bottom: header, a one-pixel rule, find panel, tree and empty-tree
// panel, then the menus.
SessionTreePanel::SessionTreePanel(SessionHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_catalog(host.sessionCatalog())
{
    setObjectName(QStringLiteral("sessionTreePanel"));
    setMinimumWidth(appstyle::kMinPanelWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createHeader());
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("sessionTreeHeaderLine"));
    line->setFixedHeight(1);
    appstyle::setBackground(line, appstyle::kLine);
    layout->addWidget(line);
    // The tree must exist before createFindBox, which takes the tree's palette, viewport and
    // selection model and connects to m_filter.
    createTree();
    layout->addWidget(createFindBox());
    layout->addWidget(m_tree, 1);
    // The tree and the empty-tree panel both stretch. updateEmptyTree shows only one of them, so
    // the one shown takes the space.
    layout->addWidget(createEmptyTreePanel(), 1);
    createMenus();
    // Sets the first visibility of the tree, find panel and empty panel; until this runs, all of
    // them are shown.
    updateEmptyTree();
}

QWidget* SessionTreePanel::createHeader()
{
    // Kept in m_header because defaultWidth measures the header's size hint.
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("sessionTreeHeader"));
    m_header->setMinimumHeight(29);
    appstyle::setBackground(m_header, appstyle::kPanel);
    QPalette captionPalette = m_header->palette();
    captionPalette.setColor(QPalette::WindowText, appstyle::kCaption);
    m_header->setPalette(captionPalette);
    auto* layout = new QHBoxLayout(m_header);
    layout->setContentsMargins(8, 0, 4, 0);
    layout->setSpacing(2);
    auto* caption = new QLabel(tr("Session List"), m_header);
    caption->setObjectName(QStringLiteral("sessionTreeCaption"));
    layout->addWidget(caption);
    layout->addStretch(1);
    // Always clickable: before a session file exists it says why it cannot add one.
    ImageButton* addFolder = appstyle::makeHeaderButton(m_header, QStringLiteral("addFolderButton"), tr("Add Folder"),
                                                        QStringLiteral("main/btnGroupAdd"));
    m_addSessionButton = appstyle::makeHeaderButton(m_header, QStringLiteral("addSessionButton"), tr("Add Session"),
                                                    QStringLiteral("main/btnNewSession"));
    // Starts disabled. updateAddSessionButton and treePressed enable it only while the selected
    // row is a folder.
    m_addSessionButton->setButtonEnabled(false);
    ImageButton* close = appstyle::makeHeaderButton(m_header, QStringLiteral("closeSessionTreeButton"), QString(),
                                                    QStringLiteral("main/btnSessionClose"));
    layout->addWidget(addFolder);
    layout->addWidget(m_addSessionButton);
    layout->addWidget(close);
    connect(addFolder, &ImageButton::clicked, this, &SessionTreePanel::addFolder);
    connect(m_addSessionButton, &ImageButton::clicked, this, &SessionTreePanel::addSessionToSelectedFolder);
    // Hides the whole panel. resizeEvent then stops storing its width, because the panel is no
    // longer visible.
    connect(close, &ImageButton::clicked, this, &QWidget::hide);
    return m_header;
}

void SessionTreePanel::createTree()
{
    // The model reads the same catalogue the panel changes through m_catalog, so catalogue changes
    // reach the view through the model's signals.
    m_model = new SessionTreeModel(m_catalog, this);
    // Rows pass through a filter model on their way to the view; it keeps the model's order.
    m_filter = new SessionFilterModel(m_catalog, *m_model, this);

    m_tree = new SessionTreeView(this);
    m_tree->setObjectName(QStringLiteral("sessionTree"));
    // The view sees only filter indexes. A model call made with a view index would address the
    // wrong row.
    m_tree->setModel(m_filter);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(16);
    m_tree->setIconSize(QSize(18, 18));
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows move by drag and drop onto a folder, or onto the empty area (the
    // top level, for folders); the model moves them in the catalogue.
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDropIndicatorShown(true);
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    m_tree->setDefaultDropAction(Qt::MoveAction);
    // Drops land on a row rather than between rows, so a drop names the folder that receives it.
    m_tree->setDragDropOverwriteMode(true);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setFrameShape(QFrame::NoFrame);
    // Reachable with Tab too: the tree works from the keyboard.
    m_tree->setFocusPolicy(Qt::StrongFocus);
    m_tree->setUniformRowHeights(true);
    m_tree->setToolTipDuration(10000);
    m_tree->setExpandsOnDoubleClick(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    appstyle::setRowHeight(m_tree, 25);
    appstyle::applyListColours(m_tree);
    // Presses arrive at the viewport and keys at the tree itself. eventFilter tells the two apart
    // by the watched object.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    // "Add Session" follows the selection, whether the mouse or the keyboard moved it.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SessionTreePanel::updateAddSessionButton);
    // The view reports view indexes. expandedChanged maps them to the source before it reads or
    // writes anything.
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex& index) { expandedChanged(index, true); });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex& index) { expandedChanged(index, false); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &SessionTreePanel::modelReset);
    // A failed drag-and-drop move reaches the user through the host's error report.
    connect(m_model, &SessionTreeModel::moveFailed, this, [this](const QString& error) { m_host.reportError(error); });
    // The indexes here come from m_model, so they are source indexes. Each inserted folder opens
    // as remembered, and a new top-level row can end the empty state.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        for (int row = first; row <= last; ++row)
            expandRememberedFolder(m_model->index(row, 0, parent));
        if (!parent.isValid())
            updateEmptyTree();
    });
    // Only top-level removals are handled here, since those are what can empty the tree.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
        if (!parent.isValid()) {
            updateAddSessionButton();
            updateEmptyTree();
        }
    });
}

QWidget* SessionTreePanel::createFindBox()
{
    m_findPanel = new QWidget(this);
    m_findPanel->setObjectName(QStringLiteral("findPanel"));
    auto* layout = new QVBoxLayout(m_findPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* boxLayout = new QHBoxLayout;
    boxLayout->setContentsMargins(6, 5, 6, 5);
    // Its text changes drive findTextChanged, which narrows the tree through m_filter.
    m_findBox = new FindBox(m_findPanel);
    m_findBox->setObjectName(QStringLiteral("findBox"));
    boxLayout->addWidget(m_findBox);
    layout->addLayout(boxLayout);
    connect(m_findBox, &FindBox::findTextChanged, this, &SessionTreePanel::findTextChanged);

    // As wide as the tree's rows and in their colours: the first of the choices.
    m_connectLine = new ConnectLine(m_findPanel);
    m_connectLine->setObjectName(QStringLiteral("connectLine"));
    m_connectLine->setIcon(m_findBox->connectAction()->icon());
    // Takes the tree's palette so the line matches the rows below it.
    m_connectLine->setPalette(m_tree->palette());
    m_connectLine->setFixedHeight(25);
    m_connectLine->hide();
    layout->addWidget(m_connectLine);
    connect(m_connectLine, &ConnectLine::clicked, this,
            [this] { Q_EMIT quickConnectRequested(m_connectLine->server()); });
    // A session chosen with the mouse is the choice, no longer the line.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && m_connectChosen) {
            m_connectChosen = false;
            m_connectLine->setChosen(false);
        }
    });

    // A child of the viewport with its own layout, so the message shows inside the tree's area,
    // above where the rows would be.
    m_nothingFoundLabel = new QLabel(tr("No session matches."), m_tree->viewport());
    m_nothingFoundLabel->setObjectName(QStringLiteral("nothingFoundLabel"));
    m_nothingFoundLabel->setWordWrap(true);
    QPalette palette = m_nothingFoundLabel->palette();
    palette.setColor(QPalette::WindowText, appstyle::kCaption);
    m_nothingFoundLabel->setPalette(palette);
    auto* viewportLayout = new QVBoxLayout(m_tree->viewport());
    viewportLayout->setContentsMargins(8, 8, 8, 8);
    viewportLayout->addWidget(m_nothingFoundLabel);
    viewportLayout->addStretch(1);
    m_nothingFoundLabel->hide();
    connect(m_findBox, &FindBox::stepRequested, this, &SessionTreePanel::stepThroughFound);
    connect(m_findBox, &FindBox::openRequested, this, &SessionTreePanel::openFound);
    connect(m_findBox, &FindBox::quickConnectRequested, this, &SessionTreePanel::quickConnectRequested);
    // The keys are made as the box gets the keyboard, before the first key.
    connect(m_findBox, &FindBox::focused, m_filter, &SessionFilterModel::prepare);
    connect(m_findBox, &FindBox::dismissed, this, [this] { m_tree->setFocus(Qt::OtherFocusReason); });
    // The rows were filtered again: showFound(false) keeps the current choice unless it is no
    // longer there.
    connect(m_filter, &SessionFilterModel::matchesChanged, this, [this] {
        showFound(false);
        m_nothingFoundLabel->setVisible(m_finding && m_filter->rowCount() == 0);
    });
    return m_findPanel;
}

// Shown instead of the tree; updateEmptyTree picks its text and which of the four buttons appear.
QWidget* SessionTreePanel::createEmptyTreePanel()
{
    // Shown instead of the tree while it is empty.
    m_emptyTreePanel = new QWidget(this);
    m_emptyTreePanel->setObjectName(QStringLiteral("emptyTreePanel"));
    auto* layout = new QVBoxLayout(m_emptyTreePanel);
    layout->setContentsMargins(8, 12, 8, 8);
    layout->setSpacing(6);
    m_emptyTreeLabel = new QLabel(m_emptyTreePanel);
    m_emptyTreeLabel->setObjectName(QStringLiteral("emptyTreeLabel"));
    m_emptyTreeLabel->setWordWrap(true);
    layout->addWidget(m_emptyTreeLabel);
    // signal may be a signal or a slot of this panel; each button's click is connected to it.
    auto makeButton = [this, layout](const char* name, const QString& caption, auto signal) {
        auto* button = new QPushButton(caption, m_emptyTreePanel);
        button->setObjectName(QString::fromLatin1(name));
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, signal);
        return button;
    };
    m_newFileButton = makeButton("newFileButton", tr("New Session File…"), &SessionTreePanel::newFileRequested);
    m_openFileButton = makeButton("openFileButton", tr("Open Session File…"), &SessionTreePanel::openFileRequested);
    m_addFolderButton = makeButton("addFirstFolderButton", tr("Add Folder…"), &SessionTreePanel::addFolder);
    // Shown only while a locked file is set. Its click goes out as unlockRequested.
    m_unlockButton = makeButton("unlockButton", tr("Unlock…"), &SessionTreePanel::unlockRequested);
    layout->addStretch(1);
    return m_emptyTreePanel;
}

void SessionTreePanel::createMenus()
{
    // Shown for a right-click on a folder. The session menu is shown for a right-click on a
    // session.
    m_folderMenu = new QMenu(this);
    m_folderMenu->setObjectName(QStringLiteral("folderMenu"));
    // Each action is connected to a slot of this panel that acts on the current selection.
    auto add = [this](QMenu* menu, const char* name, const QString& caption, void (SessionTreePanel::*slot)()) {
        QAction* action = makeAction(menu, name, caption);
        connect(action, &QAction::triggered, this, slot);
        menu->addAction(action);
        return action;
    };
    add(m_folderMenu, "addSessionAction", tr("Add Session"), &SessionTreePanel::addSessionToSelectedFolder);
    add(m_folderMenu, "addFolderAction", tr("Add Folder"), &SessionTreePanel::addFolder);
    add(m_folderMenu, "modifyFolderAction", tr("Modify"), &SessionTreePanel::modifySelectedFolder);
    add(m_folderMenu, "deleteFolderAction", tr("Delete"), &SessionTreePanel::deleteSelection);
    add(m_folderMenu, "moveFolderAction", tr("Move to…"), &SessionTreePanel::moveSelection);
    m_folderMenu->addSeparator();
    add(m_folderMenu, "openAllSessionsAction", tr("Open All Sessions"), &SessionTreePanel::openAllSessionsOfFolder);

    m_sessionMenu = new QMenu(this);
    m_sessionMenu->setObjectName(QStringLiteral("sessionMenu"));
    add(m_sessionMenu, "openSessionAction", tr("Open Session"), &SessionTreePanel::openSelectedSessions);
    m_sessionMenu->addSeparator();
    add(m_sessionMenu, "modifySessionAction", tr("Modify"), &SessionTreePanel::modifySelectedSession);
    add(m_sessionMenu, "deleteSessionAction", tr("Delete"), &SessionTreePanel::deleteSelection);
    add(m_sessionMenu, "duplicateSessionAction", tr("Duplicate"), &SessionTreePanel::duplicateSelection);
    add(m_sessionMenu, "moveSessionAction", tr("Move to…"), &SessionTreePanel::moveSelection);
    QAction* sftpSeparator = m_sessionMenu->addSeparator();
    sftpSeparator->setObjectName(QStringLiteral("sftpSeparator"));
    // The separator is kept with the SFTP actions so that prepareSessionMenu hides or shows it
    // along with them.
    m_sftpActions.append(sftpSeparator);
    const std::pair<const char*, const char*> sftp[] = {
        {"sftpAutoAction", "Auto"}, {"sftpFileZillaAction", "FileZilla"}, {"sftpWinScpAction", "WinSCP"}};
    // Each action captures its own clientName, which openSftpClientOfSelection hands on with the
    // session record.
    for (const auto& [name, client] : sftp) {
        const QString clientName = QString::fromLatin1(client);
        QAction* action = makeAction(m_sessionMenu, name, QStringLiteral("SFTP - ") + clientName);
        connect(action, &QAction::triggered, this, [this, clientName] { openSftpClientOfSelection(clientName); });
        m_sessionMenu->addAction(action);
        m_sftpActions.append(action);
    }
    m_sessionMenu->addSeparator();
    add(m_sessionMenu, "noteAction", tr("Note"), &SessionTreePanel::openSelectedNotes);
    // The SFTP entries are set for the clicked session each time the menu opens.
    connect(m_sessionMenu, &QMenu::aboutToShow, this, &SessionTreePanel::prepareSessionMenu);
}

// ---- state ----

int SessionTreePanel::defaultWidth() const
{
    // Wide enough for the caption and the buttons in any font.
    return qMax(appstyle::kDefaultPanelWidth, m_header->sizeHint().width());
}

// While a start file is pending, the tree stays shown even without an open catalogue, so the empty
// panel does not flash up.
void SessionTreePanel::setStartFilePending(bool pending)
{
    m_startFilePending = pending;
    updateEmptyTree();
}

// An empty name ends the locked state. Any other name swaps the empty panel's message for the
// unlock text.
void SessionTreePanel::setLockedFile(const QString& file)
{
    m_lockedFile = file;
    updateEmptyTree();
}

// Traces of the cases. With no file open and none pending, the panel offers New and Open, or only
// Unlock while a file is locked. With a file open and no top-level rows, it offers Add Folder.
// With a file pending, the tree shows whatever its rows are.
void SessionTreePanel::updateEmptyTree()
{
    // The file about to be read is not announced as missing.
    const bool locked = !m_lockedFile.isEmpty();
    // A pending start file counts as a file, so New and Open are not offered while it is being
    // read.
    const bool noFile = !m_catalog.isOpen() && !m_startFilePending;
    // Pending wins over everything: empty is false even with zero rows.
    const bool empty = !m_startFilePending && (noFile || m_model->rowCount() == 0);
    if (locked) {
        m_emptyTreeLabel->setText(tr("The session file \"%1\" is locked. Type its master password to "
                                     "see its sessions again.")
                                      .arg(QFileInfo(m_lockedFile).fileName()));
    } else {
        m_emptyTreeLabel->setText(noFile ? tr("No session file is open yet. Create one to keep your servers "
                                              "in, or open one you already have.")
                                         : tr("This session file has no folders yet. Add a folder, then add "
                                              "sessions to it."));
    }
    m_unlockButton->setVisible(locked);
    // Locked hides New and Open, leaving Unlock as the one way on.
    m_newFileButton->setVisible(noFile && !locked);
    m_openFileButton->setVisible(noFile && !locked);
    // Add Folder appears only with a file open, so the empty panel can offer it only when the file
    // has no top-level rows.
    m_addFolderButton->setVisible(!noFile);
    m_emptyTreePanel->setVisible(empty);
    // The find panel goes with the tree, so there is no box to type in over an empty list.
    m_tree->setVisible(!empty);
    m_findPanel->setVisible(!empty);
}

// The button is enabled only when selectedIndex is a folder: for example, a selected session
// leaves it disabled.
void SessionTreePanel::updateAddSessionButton()
{
    const QModelIndex selected = selectedIndex();
    m_addSessionButton->setButtonEnabled(selected.isValid() && SessionTreeModel::isFolder(selected));
}

void SessionTreePanel::setTreeFont(const QFont& font)
{
    m_tree->setFont(font);
}

// Returns true when the catalogue is open. Otherwise it warns the user and returns false, and
// callers stop there.
bool SessionTreePanel::hasSessionFileOrSaySo()
{
    if (m_catalog.isOpen())
        return true;
    showCenteredMessage(window(), QMessageBox::Warning,
                        tr("Create a session save file first.\r\n(File -> New Session File)"));
    return false;
}

// ---- rows and their folders ----

void SessionTreePanel::modelReset()
{
    // Another file (or the file read again): finding starts anew.
    m_expansionBeforeFind.clear();
    // Indexes from before the reset no longer point to rows, so the saved current row is dropped.
    m_currentBeforeFind = QPersistentModelIndex();
    m_findBox->clear();
    // Off while the remembered folders are opened, so expandedChanged does not write the same
    // states back to the config.
    m_remembersExpansion = false;
    for (int row = 0; row < m_model->rowCount(); ++row)
        expandRememberedFolder(m_model->index(row, 0));
    m_remembersExpansion = true;
    // The reset removed the selection the button followed.
    m_addSessionButton->setButtonEnabled(false);
    updateEmptyTree();
}

// Opens a folder whose key has FolderExpanded set, then does the same for the folders inside it,
// recursively. Sessions are skipped.
void SessionTreePanel::expandRememberedFolder(const QModelIndex& folder)
{
    if (!SessionTreeModel::isFolder(folder))
        return;
    if (m_host.config().get(Config::FolderExpanded, SessionTreeModel::key(folder)).toBool()) {
        // No expansion is remembered for a row being shown.
        const bool remembers = std::exchange(m_remembersExpansion, false);
        m_tree->expand(viewIndex(folder));
        m_remembersExpansion = remembers;
    }
    // The folders in it come first among its rows.
    for (int row = 0; row < m_model->rowCount(folder); ++row) {
        const QModelIndex child = m_model->index(row, 0, folder);
        // Stops at the first session, which only holds because folders are listed before sessions.
        if (!SessionTreeModel::isFolder(child))
            break;
        expandRememberedFolder(child);
    }
}

// Each expansion or collapse changes the folder's icon. Only the user's own changes reach the
// config.
void SessionTreePanel::expandedChanged(const QModelIndex& index, bool expanded)
{
    // index comes from the view's signals, so it is a filter index.
    const QModelIndex folder = sourceIndex(index);
    if (!SessionTreeModel::isFolder(folder))
        return;
    m_model->setImage(folder, expanded ? FolderOpenIcon : FolderClosedIcon);
    // Folders opened for what is found are not the user's choice.
    if (m_remembersExpansion && !m_finding)
        m_host.config().set(Config::FolderExpanded, expanded, SessionTreeModel::key(folder));
}

// View index to model index through the filter.
QModelIndex SessionTreePanel::sourceIndex(const QModelIndex& viewIndex) const
{
    return m_filter->mapToSource(viewIndex);
}

// Model index to view index. It is invalid when the filter hides the row.
QModelIndex SessionTreePanel::viewIndex(const QModelIndex& sourceIndex) const
{
    return m_filter->mapFromSource(sourceIndex);
}

// A folder gives its own name and a session gives its parent's name. A session at the top level
// has an invalid parent, whose data is empty.
QString SessionTreePanel::folderNameOf(const QModelIndex& index) const
{
    const QModelIndex folder = SessionTreeModel::isFolder(index) ? index : index.parent();
    return folder.data().toString();
}

// The result is a model index, not a view index. An invalid index means nothing is selected.
QModelIndex SessionTreePanel::selectedIndex() const
{
    // The current row when it is among the selected, else the first of them.
    const QItemSelectionModel* selection = m_tree->selectionModel();
    if (selection->isSelected(selection->currentIndex()))
        return sourceIndex(selection->currentIndex());
    const QModelIndexList selected = selection->selectedRows();
    return selected.isEmpty() ? QModelIndex() : sourceIndex(selected.constFirst());
}

// Splits the selected rows into folder keys and session keys.
catalog::Selection SessionTreePanel::selectedItems() const
{
    catalog::Selection selection;
    QModelIndexList rows = m_tree->selectionModel()->selectedRows();
    // In the order shown, whatever the order of the clicks.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
        return m_tree->visualRect(a).top() < m_tree->visualRect(b).top();
    });
    for (const QModelIndex& row : std::as_const(rows)) {
        const QModelIndex index = sourceIndex(row);
        (SessionTreeModel::isFolder(index) ? selection.folders : selection.sessions)
            .append(SessionTreeModel::key(index));
    }
    return selection;
}

// The selected folder's key, or the key of the selected session's folder. It is empty with no
// selection.
QString SessionTreePanel::chosenFolderKey() const
{
    const QModelIndex selected = selectedIndex();
    if (!selected.isValid())
        return {};
    return SessionTreeModel::key(SessionTreeModel::isFolder(selected) ? selected : selected.parent());
}

// Folder keys are tried first, so a key that names both a folder and a session selects the folder.
void SessionTreePanel::selectKey(const QString& key)
{
    QModelIndex found = m_model->folderIndex(key);
    if (!found.isValid())
        found = m_model->sessionIndex(key);
    const QModelIndex row = viewIndex(found);
    // A row the filter hides is not selected.
    if (!row.isValid())
        return;
    if (row.parent().isValid())
        m_tree->expand(row.parent()); // a new session shows in its folder
    m_tree->setCurrentIndex(row);
    m_tree->scrollTo(row);
}

// ---- mouse and keys ----

bool SessionTreePanel::eventFilter(QObject* watched, QEvent* event)
{
    // Runs before the view handles the press, since the event is passed on below.
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        treePressed(static_cast<QMouseEvent*>(event));
    } else if (watched == m_tree && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A handled key or a key that starts a search stops here, so the view does not also act on
        // it.
        if (treeKeyPressed(key) || startFindFromTree(key))
            return true;
    } else if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The press before it has selected the node; a folder still toggles open.
        openSelectedSession();
    }
    // Everything else, mouse presses included, goes on to the view.
    return QWidget::eventFilter(watched, event);
}

// Only while visible: a hidden or closing panel does not overwrite the width the user gave it.
void SessionTreePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width the user gave the panel comes back at the next start.
    if (isVisible())
        m_host.config().set(Config::SessionPanelWidth, width());
}

// Sets the selection the way the menus need it before the view handles the press, then disables
// Add Session unless a folder row was hit.
void SessionTreePanel::treePressed(QMouseEvent* event)
{
    // The press position is in viewport coordinates, which is what indexAt expects.
    const QModelIndex hit = m_tree->indexAt(event->position().toPoint());
    QItemSelectionModel* selection = m_tree->selectionModel();
    if (!hit.isValid()) {
        // A press on empty space clears both the current row and the selection, so nothing stays
        // chosen.
        m_tree->setCurrentIndex(hit);
        m_tree->clearSelection();
    } else if (selection->isSelected(hit)) {
        // A press on a selected row keeps the selection: the menu and a drag act on all of it.
        selection->setCurrentIndex(hit, QItemSelectionModel::NoUpdate);
    } else if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        // A plain press on an unselected row makes it the only selected row.
        m_tree->setCurrentIndex(hit);
    } // with Ctrl or Shift the view extends the selection itself
    m_addSessionButton->setButtonEnabled(hit.isValid() && SessionTreeModel::isFolder(hit));
    if (hit.isValid() && event->button() == Qt::RightButton) {
        const QRect rect = m_tree->visualRect(hit);
        const QPoint where = m_tree->viewport()->mapToGlobal(rect.bottomLeft());
        // Shown after the press is handled, so the selection is in place.
        QMenu* menu = SessionTreeModel::isFolder(hit) ? m_folderMenu : m_sessionMenu;
        // Posted with the menu as context: the popup opens once the view has finished with the
        // press, and not at all if the menu is gone.
        QTimer::singleShot(0, menu, [menu, where] { menu->popup(where); });
    }
}

// Returns true for keys it handled, so eventFilter swallows them. Any modifier other than the
// keypad one leaves the key to others.
bool SessionTreePanel::treeKeyPressed(QKeyEvent* event)
{
    const QModelIndex item = selectedIndex();
    if (!item.isValid() || event->modifiers() & ~Qt::KeypadModifier)
        return false;
    const bool session = !SessionTreeModel::isFolder(item);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Two or more selected sessions open together. One session opens alone, and a lone folder
        // toggles open or closed.
        if (selectedItems().sessions.size() > 1)
            openSelectedSessions();
        else if (session)
            openSelectedSession();
        else
            m_tree->setExpanded(viewIndex(item), !m_tree->isExpanded(viewIndex(item)));
        return true;
    // Delete and F2 act on the selection, or on the selected row's kind, as the menus do.
    case Qt::Key_Delete:
        deleteSelection();
        return true;
    case Qt::Key_F2:
        session ? modifySelectedSession() : modifySelectedFolder();
        return true;
    default:
        return false;
    }
}

// SFTP entries, with their separator, show only for sessions that are not RDP. With no session
// selected the menu keeps the visibility set last time.
void SessionTreePanel::prepareSessionMenu()
{
    const std::optional<catalog::SessionRecord> record = m_model->session(selectedIndex());
    if (!record)
        return;
    const bool ssh = !record->isRdp();
    for (QAction* action : std::as_const(m_sftpActions))
        action->setVisible(ssh);
}

// ---- commands on the selection ----

void SessionTreePanel::openSelectedSession()
{
    // No session selected, or a folder selected: nothing opens.
    const std::optional<catalog::SessionRecord> selected = m_model->session(selectedIndex());
    if (!selected)
        return;
    // A copy: opening runs the event loop, which may change the catalogue.
    const catalog::SessionRecord record = *selected;
    // The folder name is looked up again from the current selection, after the record was copied.
    m_host.openSession(record, folderNameOf(selectedIndex()));
}

// With one session or none selected, this falls back to openSelectedSession. Otherwise records
// come from the catalogue by key, and a session's folder name is empty when its folder record is
// missing.
void SessionTreePanel::openSelectedSessions()
{
    const catalog::Selection selection = selectedItems();
    if (selection.sessions.size() <= 1) {
        openSelectedSession();
        return;
    }
    QList<QPair<catalog::SessionRecord, QString>> records;
    // Keys no longer in the catalogue are dropped, and the question counts only those that remain.
    for (const QString& key : selection.sessions) {
        if (const std::optional<catalog::SessionRecord> record = m_catalog.session(key)) {
            const catalog::FolderRecord* folder = m_catalog.folder(record->folderKey);
            records.append({*record, folder ? folder->name : QString()});
        }
    }
    openSessions(records, tr("Open %1 sessions?").arg(records.size()));
}

// Does nothing unless a folder is selected. RDP sessions are left out of the collection.
void SessionTreePanel::openAllSessionsOfFolder()
{
    const QModelIndex folder = selectedIndex();
    if (!folder.isValid() || !SessionTreeModel::isFolder(folder))
        return;
    // The folder's SSH sessions and those of the folders in it, in the order shown.
    QList<QPair<catalog::SessionRecord, QString>> records;
    // A std::function, so the lambda can call itself for each folder inside.
    const std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_model->rowCount(parent); ++row) {
            const QModelIndex child = m_model->index(row, 0, parent);
            if (SessionTreeModel::isFolder(child)) {
                collect(child);
            } else if (const std::optional<catalog::SessionRecord> record = m_model->session(child);
                       record && !record->isRdp()) {
                // The folder name is that of the session's own folder, which may be a folder
                // nested inside the one chosen.
                records.append({*record, parent.data().toString()});
            }
        }
    };
    collect(folder);
    openSessions(records, tr("Open %1 SSH sessions?").arg(records.size()));
}

// Asks only above kOpenWithoutAsking: 11 records ask first, 10 open at once. Any answer other than
// Yes opens none of them.
void SessionTreePanel::openSessions(const QList<QPair<catalog::SessionRecord, QString>>& records,
                                    const QString& question)
{
    if (records.size() > kOpenWithoutAsking &&
        showCenteredMessage(window(), QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
        return;
    for (const auto& [record, folderName] : records) {
        // Opening runs the event loop: one deleted meanwhile is not opened.
        if (!m_catalog.session(record.key))
            continue;
        m_host.openSession(record, folderName);
    }
}

// Only a session has notes. A selected folder gives no record, and nothing is emitted.
void SessionTreePanel::openSelectedNotes()
{
    if (const std::optional<catalog::SessionRecord> record = m_model->session(selectedIndex()))
        Q_EMIT notesRequested(*record);
}

// client is the name shown in the menu entry, for example "FileZilla".
void SessionTreePanel::openSftpClientOfSelection(const QString& client)
{
    if (const std::optional<catalog::SessionRecord> record = m_model->session(selectedIndex()))
        Q_EMIT sftpRequested(*record, client);
}

// Yes puts the new folder inside the selected one. No puts it at the top level, and Cancel stops.
// With no folder selected, parentKey stays empty and the folder goes to the top level.
void SessionTreePanel::addFolder()
{
    if (!hasSessionFileOrSaySo())
        return;
    // With a folder selected, the new one may go inside it.
    QString parentKey;
    const QModelIndex selected = selectedIndex();
    if (selected.isValid() && SessionTreeModel::isFolder(selected)) {
        const QString name = selected.data().toString();
        const QMessageBox::StandardButton answer = showCenteredChoice(
            window(), tr("Where does the new folder go?"), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
            {{QMessageBox::Yes, tr("Inside \"%1\"").arg(name)}, {QMessageBox::No, tr("At the Top Level")}});
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes)
            parentKey = SessionTreeModel::key(selected);
    }
    auto* dialog = new FolderDialog(m_host); // it closes one that is still open
    // An empty parent key means the top level.
    dialog->setParentKey(parentKey);
    dialog->show();
}

void SessionTreePanel::addSessionToSelectedFolder()
{
    const QModelIndex item = selectedIndex();
    // Reached from a menu, or from a button not yet updated: the button is turned off where no
    // folder is selected.
    if (!item.isValid() || !SessionTreeModel::isFolder(item)) {
        m_addSessionButton->setButtonEnabled(false);
        return;
    }
    auto* dialog = new SessionDialog(m_host); // it closes one that is still open
    dialog->setFolderKey(SessionTreeModel::key(item));
    dialog->show();
}

void SessionTreePanel::modifySelectedFolder()
{
    const QModelIndex item = selectedIndex();
    // A folder the catalogue no longer has gives a null record, and no dialog opens.
    const catalog::FolderRecord* record =
        item.isValid() && SessionTreeModel::isFolder(item) ? m_catalog.folder(SessionTreeModel::key(item)) : nullptr;
    if (!record)
        return;
    auto* dialog = new FolderDialog(m_host);
    dialog->setRecord(*record);
    dialog->show();
}

void SessionTreePanel::modifySelectedSession()
{
    // The record is looked up by selectedIndex, so a folder row gives nothing.
    const std::optional<catalog::SessionRecord> record = m_model->session(selectedIndex());
    if (!record)
        return;
    auto* dialog = new SessionDialog(m_host);
    dialog->setRecord(*record);
    dialog->show();
}

void SessionTreePanel::deleteSelection()
{
    // countRemoval runs before asking, so the question can say how much goes. If counting fails,
    // the error is reported and nothing is asked.
    const catalog::Selection selection = selectedItems();
    if (selection.isEmpty())
        return;
    catalog::RemovalCount count;
    QString error;
    if (!m_catalog.countRemoval(selection, &count, &error)) {
        m_host.reportError(error);
        return;
    }
    // The question names what goes: the session or the folder chosen, and what lies in it.
    const auto countOf = [](int n, const QString& one, const QString& many) { return n == 1 ? one : many.arg(n); };
    // Joins the parts that are not zero. For example, folders 2, sessions 0 and notes 3 give "2
    // folders and 3 notes"; all zero gives an empty string.
    const auto listOf = [this, countOf](int folders, int sessions, int notes) {
        QStringList parts;
        if (folders > 0)
            parts << countOf(folders, tr("1 folder"), tr("%1 folders"));
        if (sessions > 0)
            parts << countOf(sessions, tr("1 session"), tr("%1 sessions"));
        if (notes > 0)
            parts << countOf(notes, tr("1 note"), tr("%1 notes"));
        if (parts.size() == 3)
            return tr("%1, %2 and %3").arg(parts.at(0), parts.at(1), parts.at(2));
        return parts.size() == 2 ? tr("%1 and %2").arg(parts.at(0), parts.at(1)) : parts.value(0);
    };
    QString question;
    // One session alone is named, and its notes are mentioned only when the count has some.
    if (selection.folders.isEmpty() && selection.sessions.size() == 1) {
        const std::optional<catalog::SessionRecord> record = m_catalog.session(selection.sessions.constFirst());
        const QString name = record ? record->name : QString();
        question = count.notes > 0 ? tr("Delete the session %1 and its notes?").arg(name)
                                   : tr("Delete the session %1?").arg(name);
    } else if (selection.folders.size() == 1 && selection.sessions.isEmpty()) {
        const catalog::FolderRecord* folder = m_catalog.folder(selection.folders.constFirst());
        const QString name = folder ? folder->name : QString();
        // Uses count.folders less one, since the folder being named is among them: a count of 2
        // folders and 4 sessions reads "1 folder and 4 sessions".
        const QString inside = listOf(count.folders - 1, count.sessions, count.notes);
        question = inside.isEmpty() ? tr("Delete the empty folder %1?").arg(name)
                                    : tr("Delete the folder %1 with %2?").arg(name, inside);
    } else {
        // A mixed or multiple selection is described by totals only, with a warning when folders
        // are among it.
        question = tr("Delete %1?").arg(listOf(count.folders, count.sessions, count.notes));
        if (count.folders > 0)
            question += QLatin1Char('\n') + tr("Everything inside the selected folders is deleted with them.");
    }
    if (showCenteredMessage(window(), QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // Removal runs only after Yes. A failure is reported, not retried.
    if (!m_catalog.remove(selection, &error))
        m_host.reportError(error);
}

void SessionTreePanel::moveSelection()
{
    const catalog::Selection selection = selectedItems();
    if (selection.isEmpty())
        return;
    // Modal: the move happens only when a folder is accepted. chosenKey names the destination.
    FolderChooser chooser(m_catalog, selection, window());
    if (chooser.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!m_catalog.move(selection, chooser.chosenKey(), &error))
        m_host.reportError(error);
}

void SessionTreePanel::duplicateSelection()
{
    // Only sessions are duplicated; selected folders are ignored.
    const QStringList sessions = selectedItems().sessions;
    if (sessions.isEmpty())
        return;
    QStringList copies;
    QString error;
    if (!m_catalog.duplicateSessions(sessions, &copies, &error)) {
        m_host.reportError(error);
        return;
    }
    // With several copies, or none, all the copies are selected and no dialog opens.
    if (copies.size() != 1) {
        m_tree->selectionModel()->clearSelection();
        for (const QString& key : std::as_const(copies))
            m_tree->selectionModel()->select(viewIndex(m_model->sessionIndex(key)),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return;
    }
    // A single copy is selected and opened for editing at once.
    selectKey(copies.constFirst());
    const std::optional<catalog::SessionRecord> copy = m_catalog.session(copies.constFirst());
    if (!copy)
        return;
    auto* dialog = new SessionDialog(m_host);
    dialog->setRecord(*copy);
    dialog->show();
}

// ---- finding ----

void SessionTreePanel::focusFindBox()
{
    // The panel may have been hidden by its close button.
    show();
    m_findBox->setFocus(Qt::ShortcutFocusReason);
    // Selects the old text so that typing replaces it.
    m_findBox->selectAll();
}

void SessionTreePanel::clearFind()
{
    m_findBox->clear();
}

void SessionTreePanel::findTextChanged(const QString& text)
{
    // Text of only spaces counts as no search.
    const bool finding = !text.trimmed().isEmpty();
    // The tree is remembered only on the way into a search, not on each key.
    if (finding && !m_finding) {
        rememberTreeBeforeFind();
        m_finding = true;
    }
    // The text read as a server as well: the sessions of that address are the
    // ones it names, and if there is none the panel offers to connect to it.
    std::optional<TypedServer> server;
    m_textIsServer = false;
    if (finding) {
        // For example, "root@web01:2222" parses as a target, and its address, user and port become
        // the server the filter looks for.
        const sessions::QuickConnectTarget target = sessions::parseQuickConnect(text);
        m_textIsServer = target.isValid();
        if (m_textIsServer) {
            const catalog::SessionRecord& typed = target.record;
            server = TypedServer{typed.address, typed.user, typed.port, std::nullopt};
            // The protocol counts only when typed with "://". Otherwise the parsed default would
            // rule out sessions of other protocols.
            if (text.contains(QLatin1String("://")))
                server->protocol = typed.protocol;
        }
    }
    m_filter->setFindText(text, server);
    if (finding) {
        showFound(true);
    } else if (m_finding) {
        setConnectChosen(false);
        m_connectLine->hide();
        restoreTreeAfterFind();
        m_finding = false;
    }
    m_nothingFoundLabel->setVisible(finding && m_filter->rowCount() == 0);
}

// Walks every folder with a stack of parents, recording each folder's expansion and the current
// row as model indexes.
void SessionTreePanel::rememberTreeBeforeFind()
{
    m_expansionBeforeFind.clear();
    // Stored as a source index so that it survives the filter's changes.
    m_currentBeforeFind = sourceIndex(m_tree->currentIndex());
    // Folders inside closed folders too: the view keeps their state for when their parent opens.
    QList<QModelIndex> folders{QModelIndex()};
    while (!folders.isEmpty()) {
        // Taking from the end makes the walk depth-first. The order does not matter, only that
        // every folder is visited.
        const QModelIndex parent = folders.takeLast();
        for (int row = 0; row < m_model->rowCount(parent); ++row) {
            const QModelIndex child = m_model->index(row, 0, parent);
            if (!SessionTreeModel::isFolder(child))
                break; // the folders come first
            m_expansionBeforeFind.append({child, m_tree->isExpanded(viewIndex(child))});
            folders.append(child);
        }
    }
}

// A session chosen during the search stays current. Otherwise the row current before the search
// comes back.
void SessionTreePanel::restoreTreeAfterFind()
{
    const QModelIndex chosen = sourceIndex(m_tree->currentIndex());
    for (const auto& [folder, expanded] : std::as_const(m_expansionBeforeFind)) {
        // Only folders whose indexes are still valid get their state back.
        if (folder.isValid())
            m_tree->setExpanded(viewIndex(folder), expanded);
    }
    m_expansionBeforeFind.clear();
    const QModelIndex current =
        chosen.isValid() && !SessionTreeModel::isFolder(chosen) ? chosen : QModelIndex(m_currentBeforeFind);
    m_currentBeforeFind = QPersistentModelIndex();
    if (!current.isValid()) {
        m_tree->setCurrentIndex({});
        return;
    }
    const QModelIndex row = viewIndex(current);
    m_tree->setCurrentIndex(row);
    // Shown where it is, unless its folder was closed: scrolling to it would open it.
    bool shown = true;
    // The row counts as shown only if every folder above it is expanded.
    for (QModelIndex up = row.parent(); up.isValid(); up = up.parent())
        shown = shown && m_tree->isExpanded(up);
    if (shown)
        m_tree->scrollTo(row);
}

// Opens every folder that holds matches, decides whether the connect line is offered, and then
// picks a choice, or keeps the current one in view.
void SessionTreePanel::showFound(bool chooseBest)
{
    // Works on filter indexes, since it opens rows in the view.
    const std::function<void(const QModelIndex&)> openBelow = [&](const QModelIndex& parent) {
        const int rows = m_filter->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = m_filter->index(row, 0, parent);
            if (!SessionTreeModel::isFolder(child))
                return; // the folders come first; the rest are sessions
            if (!m_tree->isExpanded(child))
                m_tree->expand(child);
            openBelow(child);
        }
    };
    openBelow({});

    // A server no session has: the line offers to connect to it. A plain
    // word is a host name too ("lab", "replica"), but one typed to find a
    // session by its notes or its folder: it gets the line only when nothing
    // at all is found.
    const QString text = m_findBox->findText().trimmed();
    // Any of '@', ':' or '.' marks the text as a server even when sessions mention it.
    const bool looksLikeServer =
        text.contains(QLatin1Char('@')) || text.contains(QLatin1Char(':')) || text.contains(QLatin1Char('.'));
    // Traces: "db.lab", which no session has as its server, is offered even when notes mention it.
    // A plain "lab" is offered only when nothing at all is found.
    const bool offered =
        m_textIsServer && !m_filter->hasTypedServer() && (looksLikeServer || m_filter->bestRank() == FindRank::None);
    if (offered)
        m_connectLine->setServer(text);
    m_connectLine->setVisible(offered);

    const QModelIndex current = m_tree->currentIndex();
    // A chosen line is gone when it is no longer offered. A row choice is gone when no row is
    // current or the current row is a folder.
    const bool choiceGone = m_connectChosen ? !offered : !current.isValid() || SessionTreeModel::isFolder(current);
    if (chooseBest || choiceGone) {
        chooseBestFound();
    } else if (current.isValid()) {
        m_tree->scrollTo(current); // rows that came above it may have pushed it out of view
    }
}

void SessionTreePanel::chooseBestFound()
{
    // The line connects to what was typed, in place of a session that only mentions it.
    if (m_connectLine->isVisibleTo(m_findPanel) && m_filter->bestRank() >= FindRank::Note) {
        setConnectChosen(true);
        return;
    }
    setConnectChosen(false);
    // bestMatch is a session key. With no match the index is invalid, and the tree loses its
    // current row.
    const QModelIndex best = viewIndex(m_model->sessionIndex(m_filter->bestMatch()));
    m_tree->setCurrentIndex(best);
    if (best.isValid())
        m_tree->scrollTo(best);
}

// Choosing the line clears the tree's current row, so only one choice shows at a time.
void SessionTreePanel::setConnectChosen(bool chosen)
{
    m_connectChosen = chosen;
    m_connectLine->setChosen(chosen);
    if (chosen)
        m_tree->setCurrentIndex({});
}

// Moves the choice one session down for a positive step or up for a negative one, skipping
// folders. The connect line sits above the first row.
void SessionTreePanel::stepThroughFound(int step)
{
    QModelIndex at = m_tree->currentIndex();
    // From the line, or from no choice, the walk starts at the first row. Example: a folder F
    // followed by session s1, with step -1, starts at F, turns to step 1 and lands on s1.
    if (m_connectChosen || !at.isValid()) {
        if (m_connectChosen && step < 0)
            return; // the line is the first choice
        at = m_filter->index(0, 0);
        if (at.isValid() && !SessionTreeModel::isFolder(at)) {
            m_tree->setCurrentIndex(at);
            m_tree->scrollTo(at);
            return;
        }
        step = 1; // the first session below the folders above it
    }
    // indexBelow and indexAbove follow only rows the view shows, and showFound has opened the
    // folders that hold matches.
    do {
        at = step > 0 ? m_tree->indexBelow(at) : m_tree->indexAbove(at);
    } while (at.isValid() && SessionTreeModel::isFolder(at));
    // An invalid result means the walk went past the first or last shown row.
    if (!at.isValid()) {
        // Above the first session: the line, when it is there.
        if (step < 0 && m_connectLine->isVisibleTo(m_findPanel))
            setConnectChosen(true);
        return; // at the first or last session: the choice stays
    }
    m_tree->setCurrentIndex(at);
    m_tree->scrollTo(at);
}

void SessionTreePanel::openFound()
{
    // The line was chosen over every row, so Enter connects to the typed server.
    if (m_connectChosen) {
        Q_EMIT quickConnectRequested(m_connectLine->server());
        return;
    }
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid() || SessionTreeModel::isFolder(current))
        return;
    // Opened as a double-click opens it: the one row chosen.
    m_tree->setCurrentIndex(current);
    // openSelectedSession reads selectedIndex, which is now this row.
    openSelectedSession();
}

// A printable key other than a space, without Ctrl, Alt or Meta, moves the focus to the find box
// and adds the character to its text there. Shift is allowed, so capitals work.
bool SessionTreePanel::startFindFromTree(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace())
        return false;
    m_findBox->setFocus(Qt::OtherFocusReason);
    m_findBox->deselect();
    // Puts the cursor at the end without selecting, so the key adds to the existing text instead
    // of replacing it.
    m_findBox->end(false);
    m_findBox->insert(text);
    // Returning true keeps the tree's own keyboard search from also acting on the key.
    return true;
}

} // namespace korvane
