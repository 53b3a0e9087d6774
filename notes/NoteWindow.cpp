#include "notes/NoteWindow.h"

#include "dialogs/DialogHost.h"
#include "dialogs/DialogParts.h"
#include "dialogs/MessageBoxes.h"
#include "notes/NoteCodec.h"
#include "notes/NoteTabBar.h"
#include "catalog/Catalog.h"
#include "catalog/SessionRecord.h"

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

InputHandler& inputHandler()
{
    static InputHandler instance;
    return instance;
}

// A tab caption shows "&" as it is, not as a shortcut.
QString tabCaption(const QString& name)
{
    QString caption = name;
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
    return text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
}

// Screen rectangle of the window the user sees as the owner: a session window
// inside the main window's client area, or a top-level window with its frame.
QRect ownerRect(QWidget* owner)
{
    for (QWidget* w = owner; w && !w->isWindow(); w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            owner = sub;
            break;
        }
    }
    if (owner->isWindow())
        return owner->frameGeometry();
    return QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
}

} // namespace

NoteWindow::NoteWindow(DialogHost& host, QWidget* owner)
    : QWidget(owner ? owner : host.HostWindow(), Qt::Window), m_host(host)
{
    setObjectName(QStringLiteral("frmNote"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (owner) {
        // Its closing is the notes' closing too: asked about before it goes.
        FOwner = owner;
        owner->installEventFilter(this);
    }
    CreateControls();
    FActiveTabIndex = -1;
    FInit = true;
}

NoteWindow::~NoteWindow() = default;

void NoteWindow::CreateControls()
{
    setWindowTitle(QStringLiteral("Note"));
    setFont(DialogFont(QStringLiteral("Tahoma"), 9));
    resize(470, 318);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QWidget* Panel3 = CreatePanel(this, QStringLiteral("Panel3"));
    Panel3->setFixedHeight(28);
    lblServerName = new QLabel(Panel3);
    lblServerName->setObjectName(QStringLiteral("lblServerName"));
    // Plain text: server names are shown as typed, markup and "&" included.
    lblServerName->setTextFormat(Qt::PlainText);
    QFont bold = DialogFont(QStringLiteral("Tahoma"), 10);
    bold.setBold(true);
    lblServerName->setFont(bold);
    lblServerName->move(6, 6);
    outer->addWidget(Panel3);

    QWidget* pnlTab = CreatePanel(this, QStringLiteral("pnlTab"));
    pnlTab->setFixedHeight(25);
    auto* tabRow = new QHBoxLayout(pnlTab);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(2);
    NoteTabs = new NoteTabBar(pnlTab);
    NoteTabs->setObjectName(QStringLiteral("NoteTabs"));
    tabRow->addWidget(NoteTabs);
    // Sits right after the last tab: the strip takes only the width of its tabs.
    btnAddTab = new QToolButton(pnlTab);
    btnAddTab->setObjectName(QStringLiteral("NoteTabsAddButton"));
    btnAddTab->setText(QStringLiteral("+"));
    btnAddTab->setAutoRaise(true);
    btnAddTab->setFixedSize(22, 22);
    tabRow->addWidget(btnAddTab);
    tabRow->addStretch(1);
    outer->addWidget(pnlTab);

    QWidget* Panel1 = CreatePanel(this, QStringLiteral("Panel1"));
    auto* editRow = new QVBoxLayout(Panel1);
    editRow->setContentsMargins(0, 0, 0, 0);
    memoNote = new QPlainTextEdit(Panel1);
    memoNote->setObjectName(QStringLiteral("memoNote"));
    memoNote->setFont(DialogFont(QStringLiteral("나눔고딕코딩"), 10));
    memoNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoNote->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editRow->addWidget(memoNote);
    outer->addWidget(Panel1, 1);

    QWidget* Panel2 = CreatePanel(this, QStringLiteral("Panel2"));
    Panel2->setFixedHeight(35);
    auto* buttonRow = new QHBoxLayout(Panel2);
    buttonRow->setContentsMargins(0, 4, 6, 6);
    buttonRow->setSpacing(2);
    buttonRow->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("Save"), Panel2);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Close"), Panel2);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* button : {btnOk, btnCancel}) {
        button->setFixedSize(75, 25);
        button->setAutoDefault(false);
        buttonRow->addWidget(button);
    }
    outer->addWidget(Panel2);

    pmTab = new QMenu(this);
    pmTab->setObjectName(QStringLiteral("pmTab"));
    miTabRename = pmTab->addAction(QStringLiteral("탭 이름 변경"));
    miTabRename->setObjectName(QStringLiteral("miTabRename"));
    miTabRename->setData(-1);

    connect(NoteTabs, &QTabBar::currentChanged, this, &NoteWindow::NoteTabsActiveTabChanged);
    connect(NoteTabs, &QTabBar::tabCloseRequested, this, &NoteWindow::NoteTabsButtonCloseTabClick);
    connect(NoteTabs, &NoteTabBar::tabPopupMenu, this, &NoteWindow::NoteTabsTabPopupMenu);
    connect(btnAddTab, &QToolButton::clicked, this, &NoteWindow::NoteTabsButtonAddClick);
    connect(miTabRename, &QAction::triggered, this, &NoteWindow::miTabRenameClick);
    connect(btnOk, &QPushButton::clicked, this, &NoteWindow::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &NoteWindow::btnCancelClick);
}

bool NoteWindow::SetRecord(const catalog::SessionRecord& record)
{
    FRecord = record;
    const QString caption = record.name + QStringLiteral(" / ") + record.address;
    QString title = caption;
    // "[*]" in a title is Qt's modified marker; doubled it shows as typed.
    setWindowTitle(title.replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
    lblServerName->setText(caption);
    lblServerName->adjustSize();

    QString failure;
    QString stored;
    if (m_host.sessionCatalog().note(record.key, &stored, &failure)) {
        try {
            LoadNoteData(stored);
            FSavedNote = BuildNoteData();
            return true;
        } catch (const notes::NoteFormatError& e) {
            failure = e.text();
        }
    }
    FLoadFailed = true;
    m_host.ReportError(failure);
    deleteLater();
    return false;
}

void NoteWindow::ShowOwner(QWidget* AOwner, FormDirection Direction)
{
    if (FLoadFailed)
        return;
    // Before the first show the window manager has not framed the window yet:
    // expect the frame of the owner's window, which it frames the same way.
    QSize frameExtra;
    if (!isVisible() && AOwner) {
        const QWidget* ownerWindow = AOwner->window();
        frameExtra = ownerWindow->frameGeometry().size() - ownerWindow->geometry().size();
    }
    const int width = frameGeometry().width() + frameExtra.width();
    const int height = frameGeometry().height() + frameExtra.height();
    QScreen* screen = AOwner ? AOwner->screen() : QGuiApplication::primaryScreen();
    const QRect workArea = screen->availableGeometry();
    const QRect screenRect = screen->geometry();
    const int waRight = workArea.x() + workArea.width();
    const int waBottom = workArea.y() + workArea.height();

    int left = 0;
    int top = 0;
    if (!AOwner) {
        // Nothing to stand beside: centred on the screen whatever the direction.
        left = screenRect.x() + (screenRect.width() - width) / 2;
        top = screenRect.y() + (screenRect.height() - height) / 2;
    } else {
        const QRect owner = ownerRect(AOwner);
        auto keepAboveBottom = [&] {
            if (top + height > waBottom)
                top = waBottom - height;
        };
        auto leftOrRight = [&] {
            keepAboveBottom();
            if (left < workArea.x())
                left = owner.x() + owner.width() + 1;
        };
        switch (Direction) {
        case FormDirection::fdRight:
            top = owner.y();
            left = owner.x() + owner.width() + 1;
            keepAboveBottom();
            if (left + width > waRight)
                left = owner.x() - width - 1;
            break;
        case FormDirection::fdCenter:
            left = owner.x() + (owner.width() - width) / 2;
            top = owner.y() + (owner.height() - height) / 2;
            break;
        case FormDirection::fdLeft:
            top = owner.y();
            left = owner.x() - width - 1;
            leftOrRight();
            break;
        case FormDirection::fdLeftBottom:
            top = owner.y() + owner.height() - height;
            left = owner.x() - width - 1;
            leftOrRight();
            break;
        }
        // Far off the work area: back to the middle of the owner's screen.
        if (left < workArea.x() - 100 || left > waRight - 100)
            left = screenRect.x() + (screenRect.width() - width) / 2;
        if (top < workArea.y())
            top = workArea.y();
    }
    move(left, top);
    show();
    raise();
    activateWindow();
}

void NoteWindow::closeEvent(QCloseEvent* event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    ClearTabItems();
    event->accept();
}

bool NoteWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FOwner && event->type() == QEvent::Close && isVisible() && !MayClose()) {
        event->ignore();
        // The owner stays. Should it close again by itself (its session ended),
        // the notes stay open on their own instead of asking at every attempt.
        FOwner->removeEventFilter(this);
        FOwner = nullptr;
        const QPoint where = pos();
        setParent(m_host.HostWindow(), windowFlags());
        move(where);
        show();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool NoteWindow::HasUnsavedChanges()
{
    return !FLoadFailed && BuildNoteData() != FSavedNote;
}

bool NoteWindow::MayClose()
{
    if (FAsking)
        return false;
    if (!HasUnsavedChanges())
        return true;
    FAsking = true;
    const QMessageBox::StandardButton answer = MessageDlgOnActiveForm(
        this, QMessageBox::Question,
        QStringLiteral("Save changes to the notes of %1?").arg(FRecord.name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    FAsking = false;
    if (answer == QMessageBox::Save)
        return SaveNote(false);
    if (answer == QMessageBox::Discard) {
        FSavedNote = BuildNoteData(); // asked once: whoever closes it next does so without a question
        return true;
    }
    return false;
}

bool NoteWindow::MayCloseNotesIn(QWidget* root)
{
    QList<NoteWindow*> notes = root->findChildren<NoteWindow*>();
    if (auto* self = qobject_cast<NoteWindow*>(root))
        notes.prepend(self);
    for (NoteWindow* note : std::as_const(notes)) {
        if (note->isVisible() && !note->MayClose())
            return false;
    }
    return true;
}

bool NoteWindow::ValidIndex(int index) const
{
    return index >= 0 && index < static_cast<int>(FTabItems.size());
}

void NoteWindow::Quietly(const std::function<void()>& change)
{
    const bool was = FQuiet;
    FQuiet = true;
    change();
    FQuiet = was;
}

void NoteWindow::ClearTabItems()
{
    FTabItems.clear();
}

int NoteWindow::AddTabItem(const QString& AName, const QString& AText)
{
    // The item exists before its tab: the strip may announce the tab as active while adding it.
    FTabItems.push_back(std::make_unique<NoteTabItem>(AName, AText));
    NoteTabs->addTab(tabCaption(AName));
    return static_cast<int>(FTabItems.size()) - 1;
}

void NoteWindow::StoreActiveText()
{
    if (ValidIndex(FActiveTabIndex))
        FTabItems[FActiveTabIndex]->Text = storedText(memoNote->document());
}

void NoteWindow::ShowTabText(int Index)
{
    if (!ValidIndex(Index))
        return;
    memoNote->setPlainText(editorText(FTabItems[Index]->Text));
    FActiveTabIndex = Index;
}

QString NoteWindow::BuildNoteData()
{
    StoreActiveText();
    QList<notes::NoteTab> tabs;
    for (const auto& item : FTabItems)
        tabs << notes::NoteTab{item->Name, item->Text};
    return notes::WriteNoteText(tabs);
}

void NoteWindow::LoadNoteData(const QString& data)
{
    // Read in full first: a note that cannot be read leaves the window as it was.
    const QList<notes::NoteTab> tabs = notes::ReadNoteText(data);
    Quietly([&] {
        ClearTabItems();
        while (NoteTabs->count() > 0)
            NoteTabs->removeTab(0);
        FActiveTabIndex = -1;
        for (const notes::NoteTab& tab : tabs)
            AddTabItem(tab.name, tab.text);
        NoteTabs->setCurrentIndex(0);
    });
    FActiveTabIndex = 0;
    ShowTabText(0);
}

void NoteWindow::NoteTabsActiveTabChanged(int index)
{
    if (index < 0 || !FInit || FQuiet)
        return;
    StoreActiveText();
    ShowTabText(index);
}

void NoteWindow::NoteTabsButtonAddClick()
{
    const std::optional<QString> answer =
        InputQuery(this, QStringLiteral("탭 추가"), QStringLiteral("탭 이름을 입력하세요:"), QStringLiteral("New"));
    if (!answer)
        return;
    const QString name = answer->isEmpty() ? QStringLiteral("New") : *answer;
    StoreActiveText();
    const int index = AddTabItem(name, QString());
    NoteTabs->setCurrentIndex(index);
}

void NoteWindow::NoteTabsButtonCloseTabClick(int index)
{
    if (!ValidIndex(index))
        return;
    if (NoteTabs->count() <= 1) {
        MessageDlgOnActiveForm(this, QMessageBox::Warning, QStringLiteral("마지막 탭은 삭제할 수 없습니다."));
        return;
    }
    if (MessageDlgOnActiveForm(this, QMessageBox::Question, QStringLiteral("탭을 삭제하시겠습니까?"),
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    int active = FActiveTabIndex;
    if (index != active)
        StoreActiveText();
    FTabItems.erase(FTabItems.begin() + index);
    Quietly([&] { NoteTabs->removeTab(index); });
    // Deleting another tab left of the active one keeps the user on the tab they were reading.
    if (index < active)
        --active;
    const int count = static_cast<int>(FTabItems.size());
    if (active >= count)
        active = count - 1;
    if (active < 0)
        active = 0;
    Quietly([&] { NoteTabs->setCurrentIndex(active); });
    ShowTabText(active);
}

void NoteWindow::NoteTabsTabPopupMenu(int index, const QPoint& globalPos)
{
    if (!ValidIndex(index))
        return;
    miTabRename->setData(index);
    pmTab->popup(globalPos);
}

void NoteWindow::miTabRenameClick()
{
    const int index = miTabRename->data().toInt();
    if (!ValidIndex(index))
        return;
    const std::optional<QString> answer = InputQuery(this, QStringLiteral("탭 이름 변경"),
                                                     QStringLiteral("새 이름을 입력하세요:"), FTabItems[index]->Name);
    if (!answer || answer->isEmpty())
        return;
    FTabItems[index]->Name = *answer;
    NoteTabs->setTabText(index, tabCaption(*answer));
}

void NoteWindow::btnOkClick()
{
    SaveNote(true);
}

bool NoteWindow::SaveNote(bool confirm)
{
    const QString note = BuildNoteData();
    QString error;
    if (!m_host.sessionCatalog().saveNote(FRecord.key, note, &error)) {
        if (!error.isEmpty()) {
            m_host.ReportError(error);
            return false;
        }
        // The session was deleted (or its file replaced) while the window was open.
        MessageDlgOnActiveForm(this, QMessageBox::Warning,
                               QStringLiteral("세션이 더 이상 존재하지 않아 메모를 저장할 수 없습니다."));
        return false;
    }
    FSavedNote = note;
    if (confirm)
        MessageDlgOnActiveForm(this, QMessageBox::Information, QStringLiteral("저장되었습니다."));
    return true;
}

void NoteWindow::btnCancelClick()
{
    close();
}

std::optional<QString> InputQuery(QWidget* owner, const QString& caption, const QString& prompt, const QString& value)
{
    if (inputHandler())
        return inputHandler()({owner, caption, prompt, value});
    QInputDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void SetInputHandler(InputHandler handler)
{
    inputHandler() = std::move(handler);
}

} // namespace korvane
