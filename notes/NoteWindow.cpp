/*
 * Builds a session's notes window (a header, a tab strip with an add button, a plain-text editor,
 * and Save and Close buttons) and keeps one NoteTabItem per tab, in tab order. Only the active
 * tab's text lives in the editor. storeActiveText copies it back into its item before a tab
 * switch, a deletion or a read of noteText, and showTabText loads another item into it. Unsaved
 * changes are found by comparing noteText with m_savedNote, which is set on load, on save and on
 * Discard. quietly() mutes currentTabChanged while the strip is rebuilt or changed, so that no
 * text lands in the wrong item.
 */
#include "notes/NoteWindow.h"

#include "catalog/Catalog.h"
#include "catalog/NoteCodec.h"
#include "catalog/SessionRecord.h"
#include "dialogs/DialogHost.h"
#include "dialogs/DialogParts.h"
#include "dialogs/MessageBoxes.h"
#include "notes/NoteTabBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

using namespace dialogparts;

namespace {

// A function-local static, built on first use; it stays empty until setInputHandler fills it, and
// while empty askForText falls back to QInputDialog.
InputHandler& inputHandler()
{
    static InputHandler instance;
    return instance;
}

// A tab caption shows "&" as it is, not as a shortcut.
QString tabCaption(const QString& name)
{
    QString caption = name;
    // Example: the name "R&D" becomes "R&&D", which the tab shows as "R&D".
    return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The stored text keeps the line breaks of the note format (CR LF); the editor works with LF.
QString editorText(const QString& stored)
{
    QString text = stored;
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QString storedText(const QTextDocument* document)
{
    // The raw text keeps no-break spaces and line separators that toPlainText would flatten.
    QString text = document->toRawText();
    // Each paragraph break of the raw text (U+2029) becomes CR LF, undoing editorText.
    return text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
}

// Screen rectangle of the window the user sees as the owner: a session window
// inside the main window's client area, or a top-level window with its frame.
QRect ownerRect(QWidget* owner)
{
    // Walks up to the nearest top-level window. An MDI subwindow met on the way becomes the owner,
    // so the notes are placed against the session's frame and not against a widget inside it.
    for (QWidget* w = owner; w && !w->isWindow(); w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            owner = sub;
            break;
        }
    }
    if (owner->isWindow())
        return owner->frameGeometry();
    // An inner widget outside any subwindow is measured by its own area in global coordinates,
    // with no frame.
    return QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
}

} // namespace

// Without an owner, the host's window is the parent. Qt::Window keeps the notes a separate
// top-level window even though they have a parent.
NoteWindow::NoteWindow(DialogHost& host, QWidget* owner)
    : QWidget(owner ? owner : host.hostWindow(), Qt::Window), m_host(host)
{
    setObjectName(QStringLiteral("noteWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (owner) {
        // Its closing is the notes' closing too: asked about before it goes.
        m_owner = owner;
        // The filter sees the owner's Close event before the owner does, so it can veto it.
        owner->installEventFilter(this);
    }
    createControls();
    // m_initialized stays false throughout createControls, so any currentChanged emitted while the
    // strip is built is ignored.
    m_activeTabIndex = -1;
    m_initialized = true;
}

NoteWindow::~NoteWindow() = default;

void NoteWindow::createControls()
{
    setWindowTitle(tr("Note"));
    setFont(dialogFont(9));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QWidget* headerPanel = createPanel(this, QStringLiteral("headerPanel"));
    auto* headerRow = new QHBoxLayout(headerPanel);
    headerRow->setContentsMargins(6, 6, 6, 5);
    m_serverNameLabel = new QLabel(headerPanel);
    m_serverNameLabel->setObjectName(QStringLiteral("serverNameLabel"));
    // Plain text: server names are shown as typed, markup and "&" included.
    m_serverNameLabel->setTextFormat(Qt::PlainText);
    QFont bold = dialogFont(10);
    bold.setBold(true);
    m_serverNameLabel->setFont(bold);
    headerRow->addWidget(m_serverNameLabel, 1);
    outer->addWidget(headerPanel);

    QWidget* tabPanel = createPanel(this, QStringLiteral("tabPanel"));
    auto* tabRow = new QHBoxLayout(tabPanel);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(2);
    m_tabs = new NoteTabBar(tabPanel);
    m_tabs->setObjectName(QStringLiteral("noteTabs"));
    tabRow->addWidget(m_tabs);
    // Sits right after the last tab: the strip takes only the width of its tabs.
    m_addTabButton = new QToolButton(tabPanel);
    m_addTabButton->setObjectName(QStringLiteral("addTabButton"));
    m_addTabButton->setText(QStringLiteral("+"));
    m_addTabButton->setAutoRaise(true);
    m_addTabButton->setMinimumSize(22, 22);
    tabRow->addWidget(m_addTabButton);
    tabRow->addStretch(1);
    outer->addWidget(tabPanel);

    QWidget* editorPanel = createPanel(this, QStringLiteral("editorPanel"));
    auto* editRow = new QVBoxLayout(editorPanel);
    editRow->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(editorPanel);
    m_editor->setObjectName(QStringLiteral("noteEditor"));
    m_editor->setFont(editorFont(10));
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editRow->addWidget(m_editor);
    outer->addWidget(editorPanel, 1);

    QWidget* buttonPanel = createPanel(this, QStringLiteral("buttonPanel"));
    auto* buttonRow = new QHBoxLayout(buttonPanel);
    buttonRow->setContentsMargins(0, 4, 6, 6);
    buttonRow->setSpacing(2);
    buttonRow->addStretch(1);
    m_saveButton = new QPushButton(tr("Save"), buttonPanel);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_closeButton = new QPushButton(tr("Close"), buttonPanel);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    for (QPushButton* button : {m_saveButton, m_closeButton}) {
        button->setMinimumSize(75, 25);
        button->setAutoDefault(false);
        buttonRow->addWidget(button);
    }
    outer->addWidget(buttonPanel);
    // The size it always had, or more where the fonts need it.
    resize(QSize(470, 318).expandedTo(sizeHint()));

    m_tabMenu = new QMenu(this);
    m_tabMenu->setObjectName(QStringLiteral("tabMenu"));
    m_renameTabAction = m_tabMenu->addAction(tr("Rename Tab"));
    m_renameTabAction->setObjectName(QStringLiteral("renameTabAction"));
    // Stays -1 until a menu is shown; renameTab refuses any index that isValidIndex rejects.
    m_renameTabAction->setData(-1);

    connect(m_tabs, &QTabBar::currentChanged, this, &NoteWindow::currentTabChanged);
    connect(m_tabs, &QTabBar::tabCloseRequested, this, &NoteWindow::deleteTab);
    connect(m_tabs, &NoteTabBar::tabPopupMenu, this, &NoteWindow::showTabMenu);
    connect(m_addTabButton, &QToolButton::clicked, this, &NoteWindow::addTab);
    connect(m_renameTabAction, &QAction::triggered, this, &NoteWindow::renameTab);
    connect(m_saveButton, &QPushButton::clicked, this, &NoteWindow::save);
    connect(m_closeButton, &QPushButton::clicked, this, &NoteWindow::closeWindow);
}

bool NoteWindow::setRecord(const catalog::SessionRecord& record)
{
    m_record = record;
    const QString caption = record.name + QStringLiteral(" / ") + record.address;
    QString title = caption;
    // "[*]" in a title is Qt's modified marker; doubled it shows as typed.
    setWindowTitle(title.replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
    m_serverNameLabel->setText(caption);

    QString failure;
    QString stored;
    // Both the catalog read and the parse must succeed; either one that fails fills failure.
    if (m_host.sessionCatalog().note(record.key, &stored, &failure) && loadNoteText(stored, &failure)) {
        // Taken through noteText and not copied from stored, so the baseline goes through the same
        // CR LF conversion and serialization as every later comparison. A stored note that was
        // written differently does not count as changed.
        m_savedNote = noteText();
        return true;
    }
    // m_loadFailed turns showBeside into a no-op and makes hasUnsavedChanges false, so the window
    // awaiting deletion never shows and never asks.
    m_loadFailed = true;
    m_host.reportError(failure);
    deleteLater();
    return false;
}

void NoteWindow::showBeside(QWidget* anchor, FormDirection direction)
{
    if (m_loadFailed)
        return;
    // Before the first show the window manager has not framed the window yet:
    // expect the frame of the owner's window, which it frames the same way.
    QSize frameExtra;
    if (!isVisible() && anchor) {
        const QWidget* ownerWindow = anchor->window();
        frameExtra = ownerWindow->frameGeometry().size() - ownerWindow->geometry().size();
    }
    // Example: a 470 by 318 window beside an owner with a 30-pixel title bar and 1-pixel borders
    // is placed as 472 by 349.
    const int width = frameGeometry().width() + frameExtra.width();
    const int height = frameGeometry().height() + frameExtra.height();
    QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect workArea = screen->availableGeometry();
    const QRect screenRect = screen->geometry();
    const int workAreaRight = workArea.x() + workArea.width();
    const int workAreaBottom = workArea.y() + workArea.height();

    int left = 0;
    int top = 0;
    if (!anchor) {
        // Nothing to stand beside: centred on the screen whatever the direction.
        left = screenRect.x() + (screenRect.width() - width) / 2;
        top = screenRect.y() + (screenRect.height() - height) / 2;
    } else {
        const QRect owner = ownerRect(anchor);
        auto keepAboveBottom = [&] {
            if (top + height > workAreaBottom)
                top = workAreaBottom - height;
        };
        // For the leftward directions: when the window would start left of the work area, it goes
        // to the right of the owner instead.
        auto leftOrRight = [&] {
            keepAboveBottom();
            if (left < workArea.x())
                left = owner.x() + owner.width() + 1;
        };
        switch (direction) {
        case FormDirection::Right:
            top = owner.y();
            left = owner.x() + owner.width() + 1;
            keepAboveBottom();
            // Example: with an owner at x 100 and width 800 the window starts at 901; when a width
            // of 470 pushes it past a work area ending at 1280, it moves to 100 − 470 − 1 = −371,
            // which the far-off check below then centres.
            if (left + width > workAreaRight)
                left = owner.x() - width - 1;
            break;
        case FormDirection::Center:
            left = owner.x() + (owner.width() - width) / 2;
            top = owner.y() + (owner.height() - height) / 2;
            break;
        case FormDirection::Left:
            top = owner.y();
            left = owner.x() - width - 1;
            leftOrRight();
            break;
        case FormDirection::LeftBottom:
            // Bottom edges aligned: the window's bottom meets the owner's bottom.
            top = owner.y() + owner.height() - height;
            left = owner.x() - width - 1;
            leftOrRight();
            break;
        }
        // Far off the work area: back to the middle of the owner's screen.
        if (left < workArea.x() - 100 || left > workAreaRight - 100)
            left = screenRect.x() + (screenRect.width() - width) / 2;
        // Applied last, after keepAboveBottom may have pushed the top up, so the title bar of a
        // window taller than the work area stays reachable.
        if (top < workArea.y())
            top = workArea.y();
    }
    move(left, top);
    show();
    // raise and activateWindow also bring forward a window that was already visible.
    raise();
    activateWindow();
}

void NoteWindow::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // Dropped here; WA_DeleteOnClose deletes the window once the close is accepted.
    clearTabItems();
    event->accept();
}

bool NoteWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A window that is not shown is not asked about, so the owner closes and takes the notes with
    // it. While a question is already open, mayClose returns false and the owner's close is
    // refused.
    if (watched == m_owner && event->type() == QEvent::Close && isVisible() && !mayClose()) {
        event->ignore();
        // The owner stays. Should it close again by itself (its session ended),
        // the notes stay open on their own instead of asking at every attempt.
        m_owner->removeEventFilter(this);
        m_owner = nullptr;
        const QPoint where = pos();
        // setParent with the current flags puts the window under the host's window as a top-level
        // window. setParent hides it, which is why the old position is restored and the window is
        // shown again.
        setParent(m_host.hostWindow(), windowFlags());
        move(where);
        show();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool NoteWindow::hasUnsavedChanges()
{
    // A window that failed to load never counts as changed.
    return !m_loadFailed && noteText() != m_savedNote;
}

bool NoteWindow::mayClose()
{
    // Blocks re-entry: a second close that arrives while the question box is open is refused
    // instead of asking twice.
    if (m_asking)
        return false;
    if (!hasUnsavedChanges())
        return true;
    m_asking = true;
    const QMessageBox::StandardButton answer = showMessageOnActiveWindow(
        this, QMessageBox::Question, tr("Save changes to the notes of %1?").arg(m_record.name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    m_asking = false;
    if (answer == QMessageBox::Save)
        return saveNote(false);
    if (answer == QMessageBox::Discard) {
        m_savedNote = noteText(); // asked once: whoever closes it next does so without a question
        return true;
    }
    return false;
}

bool NoteWindow::mayCloseNotesIn(QWidget* root)
{
    QList<NoteWindow*> notes = root->findChildren<NoteWindow*>();
    if (auto* self = qobject_cast<NoteWindow*>(root))
        notes.prepend(self);
    // Stops at the first window the user keeps; windows earlier in the list may already have been
    // saved or discarded by then.
    for (NoteWindow* note : std::as_const(notes)) {
        if (note->isVisible() && !note->mayClose())
            return false;
    }
    return true;
}

void NoteWindow::saveNotesIn(QWidget* root)
{
    QList<NoteWindow*> notes = root->findChildren<NoteWindow*>();
    if (auto* self = qobject_cast<NoteWindow*>(root))
        notes.prepend(self);
    for (NoteWindow* note : std::as_const(notes)) {
        // No question is asked. A failed save is reported through saveNote, and the loop goes on
        // with the rest.
        if (note->hasUnsavedChanges())
            note->saveNote(false);
    }
}

bool NoteWindow::isValidIndex(int index) const
{
    return index >= 0 && index < static_cast<int>(m_tabItems.size());
}

void NoteWindow::quietly(const std::function<void()>& change)
{
    // The previous value is restored, not false, so a nested call leaves the outer call still
    // quiet.
    const bool was = m_quiet;
    m_quiet = true;
    change();
    m_quiet = was;
}

void NoteWindow::clearTabItems()
{
    m_tabItems.clear();
}

int NoteWindow::addTabItem(const QString& tabName, const QString& tabText)
{
    // The item exists before its tab: the strip may announce the tab as active while adding it.
    m_tabItems.push_back(std::make_unique<NoteTabItem>(tabName, tabText));
    m_tabs->addTab(tabCaption(tabName));
    return static_cast<int>(m_tabItems.size()) - 1;
}

void NoteWindow::storeActiveText()
{
    // Skipped while no tab is active (-1), as during loading, so the editor's old text is not
    // written into a new item.
    if (isValidIndex(m_activeTabIndex))
        m_tabItems[m_activeTabIndex]->text = storedText(m_editor->document());
}

void NoteWindow::showTabText(int index)
{
    if (!isValidIndex(index))
        return;
    m_editor->setPlainText(editorText(m_tabItems[index]->text));
    m_activeTabIndex = index;
}

QString NoteWindow::noteText()
{
    // As a side effect, the editor's text is first copied into the active item.
    storeActiveText();
    QList<catalog::NoteTab> tabs;
    for (const auto& item : m_tabItems)
        tabs << catalog::NoteTab{item->name, item->text};
    return catalog::writeNoteText(tabs);
}

bool NoteWindow::loadNoteText(const QString& data, QString* error)
{
    // Read in full first: a note that cannot be read leaves the window as it was.
    QList<catalog::NoteTab> tabs;
    if (!catalog::readNoteText(data, &tabs, error))
        return false;
    // Removing and adding tabs emits currentChanged, which, unmuted, would store the editor's old
    // text into the new items.
    quietly([&] {
        clearTabItems();
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        m_activeTabIndex = -1;
        for (const catalog::NoteTab& tab : tabs)
            addTabItem(tab.name, tab.text);
        m_tabs->setCurrentIndex(0);
    });
    // A hidden tab bar does not tell its layout that it has grown.
    m_tabs->updateGeometry();
    // With no tabs read, showTabText does nothing and index 0 stays invalid, so storeActiveText
    // skips it.
    m_activeTabIndex = 0;
    showTabText(0);
    return true;
}

void NoteWindow::currentTabChanged(int index)
{
    if (index < 0 || !m_initialized || m_quiet)
        return;
    // Order matters: the editor still holds the previous tab's text, which goes into that tab's
    // item before the new text replaces it.
    storeActiveText();
    showTabText(index);
}

void NoteWindow::addTab()
{
    const std::optional<QString> answer =
        askForText(this, tr("Add Tab"), tr("Name of the new tab:"), QStringLiteral("New"));
    if (!answer)
        return;
    // An accepted empty name becomes "New"; cancelling adds nothing.
    const QString name = answer->isEmpty() ? QStringLiteral("New") : *answer;
    storeActiveText();
    const int index = addTabItem(name, QString());
    // The switch goes through currentTabChanged, which stores the editor again and shows the new,
    // empty tab.
    m_tabs->setCurrentIndex(index);
}

void NoteWindow::deleteTab(int index)
{
    if (!isValidIndex(index))
        return;
    // The strip's count equals m_tabItems' size here; a note always keeps at least one tab.
    if (m_tabs->count() <= 1) {
        showMessageOnActiveWindow(this, QMessageBox::Warning, tr("The last tab cannot be deleted."));
        return;
    }
    if (showMessageOnActiveWindow(this, QMessageBox::Question, tr("Delete this tab?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    int active = m_activeTabIndex;
    // When the active tab is the one being deleted, its editor text is dropped and not stored.
    if (index != active)
        storeActiveText();
    m_tabItems.erase(m_tabItems.begin() + index);
    // Muted because removeTab may emit currentChanged while m_activeTabIndex still names the old
    // position, and the handler would store the editor's text into the wrong item.
    quietly([&] { m_tabs->removeTab(index); });
    // Deleting another tab left of the active one keeps the user on the tab they were reading.
    if (index < active)
        --active;
    // Example: with tabs 0 to 3 and tab 2 active, deleting 0 gives active 1, the same tab.
    // Deleting tab 3 while it is active leaves a count of 3, so active becomes 2.
    const int count = static_cast<int>(m_tabItems.size());
    if (active >= count)
        active = count - 1;
    if (active < 0)
        active = 0;
    // Selected quietly and then shown directly, which replaces the editor's text without storing
    // it into any item.
    quietly([&] { m_tabs->setCurrentIndex(active); });
    showTabText(active);
}

void NoteWindow::showTabMenu(int index, const QPoint& globalPos)
{
    if (!isValidIndex(index))
        return;
    // The index travels on the action, because popup() returns at once and the choice arrives
    // later through triggered.
    m_renameTabAction->setData(index);
    m_tabMenu->popup(globalPos);
}

void NoteWindow::renameTab()
{
    const int index = m_renameTabAction->data().toInt();
    if (!isValidIndex(index))
        return;
    const std::optional<QString> answer =
        askForText(this, tr("Rename Tab"), tr("New name of the tab:"), m_tabItems[index]->name);
    // A cancel and an empty answer both keep the old name.
    if (!answer || answer->isEmpty())
        return;
    m_tabItems[index]->name = *answer;
    m_tabs->setTabText(index, tabCaption(*answer));
}

void NoteWindow::save()
{
    saveNote(true);
}

bool NoteWindow::saveNote(bool confirm)
{
    const QString note = noteText();
    QString error;
    if (!m_host.sessionCatalog().saveNote(m_record.key, note, &error)) {
        // A catalog failure without a message is taken to mean that the session's row is gone.
        if (!error.isEmpty()) {
            m_host.reportError(error);
            return false;
        }
        // The session was deleted (or its file replaced) while the window was open.
        showMessageOnActiveWindow(this, QMessageBox::Warning,
                                  tr("The session no longer exists, so its notes cannot be saved."));
        return false;
    }
    // Only a successful save moves the baseline; after a failed one the window still counts as
    // changed.
    m_savedNote = note;
    if (confirm)
        showMessageOnActiveWindow(this, QMessageBox::Information, tr("Saved."));
    return true;
}

void NoteWindow::closeWindow()
{
    close();
}

std::optional<QString> askForText(QWidget* owner, const QString& caption, const QString& prompt, const QString& value)
{
    // An installed handler answers in place of the dialog and receives the same four values.
    if (inputHandler())
        return inputHandler()({owner, caption, prompt, value});
    QInputDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // exec() blocks in a nested event loop until the user answers.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void setInputHandler(InputHandler handler)
{
    inputHandler() = std::move(handler);
}

} // namespace korvane
