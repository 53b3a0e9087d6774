/*
 * Builds the frame that every session window hosting another program shares: a tool bar over a
 * thin active line, in a zero-margin column that subclasses extend below the line. The session
 * record, folder and title are kept here. registerSession and becomeCatalogued recaption the
 * window, switch the save and notes buttons through showCatalogueState, and keep the host's
 * open-items entry in step; the destructor removes that entry. Focus, area and state signals fold
 * into one deferred checkActive per event-loop turn. markActive paints the line and raises the
 * window when its program newly gets the keyboard, and maximising is turned into fitting the free
 * area.
 */
#include "sessions/HostedSessionWindow.h"

#include "notes/NoteWindow.h"
#include "resources/AppIcon.h"
#include "resources/ButtonPictures.h"
#include "sessions/KeyboardHandOff.h"
#include "sessions/SessionCaption.h"
#include "sessions/SessionHost.h"
#include "widgets/ImageButton.h"

#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

HostedSessionWindow::HostedSessionWindow(SessionHost& host, const QString& name, const QString& caption,
                                         const QString& pictures)
    : m_host(host), m_pictures(pictures)
{
    setObjectName(name);
    // Closing deletes the window, so the destructor also takes it out of the host's open items.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setWindowIcon(korvaneIcon());

    auto* body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);

    m_menu = new QWidget(body);
    m_menu->setObjectName(QStringLiteral("toolBar"));
    // Taller where a large font needs it.
    m_menu->setMinimumHeight(kMenuHeight);
    m_bodyLayout->addWidget(m_menu);

    m_activeLine = new QWidget(body);
    m_activeLine->setObjectName(QStringLiteral("activeLine"));
    m_activeLine->setFixedHeight(kActiveLineHeight);
    // Painted in the window colour so the line cannot be seen until markActive turns it red.
    setBackground(m_activeLine, palette().color(QPalette::Window));
    m_bodyLayout->addWidget(m_activeLine);
    setWidget(body);
}

HostedSessionWindow::~HostedSessionWindow()
{
    m_host.removeOpenItem(this);
}

void HostedSessionWindow::registerSession(const catalog::SessionRecord& record, const QString& folderName,
                                          const QString& title)
{
    // An empty folderName keeps any folder set earlier, for instance by setFolderName, though the
    // caption below is still built from the empty value.
    if (!folderName.isEmpty())
        m_folderName = folderName;
    setWindowTitle(makeSessionCaption(record, folderName, title));
    m_record = record;
    m_title = title;
    // showCatalogueState reads m_record, so it must come after the assignment above.
    showCatalogueState();
    m_host.addOpenItem(title, record.name, this);
}

void HostedSessionWindow::becomeCatalogued(const catalog::SessionRecord& record, const QString& folderName)
{
    m_record = record;
    m_folderName = folderName;
    // The saved name in place of the typed address; the window keeps its number.
    const qsizetype number = m_title.lastIndexOf(QLatin1String(" ["));
    m_title = record.name + (number >= 0 ? m_title.mid(number) : QString());
    setWindowTitle(makeSessionCaption(record, folderName, m_title));
    showCatalogueState();
    // The existing entry is renamed rather than added again, so the window stays one entry and one
    // tab.
    m_host.retitleOpenItem(this, m_title, record.name);
}

QPushButton* HostedSessionWindow::makeSaveButton()
{
    m_saveButton = new QPushButton(tr("Save to Catalogue…"), m_menu);
    m_saveButton->setObjectName(QStringLiteral("saveToCatalogueButton"));
    m_saveButton->setToolTip(tr("Add this session to the session tree"));
    m_saveButton->setCursor(Qt::PointingHandCursor);
    // With kMenuHeight 26 the button is 20 pixels high, below the bar's minimum height.
    m_saveButton->setFixedHeight(kMenuHeight - 6);
    // A click on it does not move the keyboard focus to the button.
    m_saveButton->setFocusPolicy(Qt::NoFocus);
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        // unlockedForUse may show a modal password prompt; nothing is saved if the file stays
        // locked or the window is gone by then.
        if (unlockedForUse())
            m_host.saveToCatalogue(this);
    });
    // Only showCatalogueState shows it, so the button must exist before registerSession for its
    // state to apply.
    m_saveButton->hide();
    return m_saveButton;
}

void HostedSessionWindow::showCatalogueState()
{
    // Either button may not have been made; each is touched only once its make function has run.
    if (m_saveButton)
        m_saveButton->setVisible(!isInCatalogue());
    // Notes belong to a session of the catalogue.
    if (m_noteButton)
        m_noteButton->setButtonEnabled(isInCatalogue());
}

ImageButton* HostedSessionWindow::makeNoteButton(const QString& hint)
{
    m_noteButton = makeMenuButton(QStringLiteral("noteButton"), QStringLiteral("btnNote"), hint);
    connect(m_noteButton, &ImageButton::clicked, this, &HostedSessionWindow::openNotes);
    return m_noteButton;
}

ImageButton* HostedSessionWindow::makeMenuButton(const QString& name, const QString& pictureFile, const QString& hint)
{
    auto* button = new ImageButton(m_menu);
    button->setObjectName(name);
    button->setAutoSize(true);
    // For example, the folder "ssh" and "btnNote" give "ssh/btnNote".
    const QString pictureName = m_pictures + QLatin1Char('/') + pictureFile;
    const QPixmap picture = buttonPicture(pictureName);
    button->setPicture(picture);
    QPixmap disabled = disabledButtonPicture(pictureName);
    // A faded copy is drawn only when there is no dedicated disabled picture; a null picture
    // leaves the disabled one null as well.
    if (disabled.isNull() && !picture.isNull()) {
        // Faded into the bar's dark background.
        disabled = QPixmap(picture.size());
        // Keeping the device pixel ratio draws the copy at the same logical size on high-DPI
        // screens.
        disabled.setDevicePixelRatio(picture.devicePixelRatio());
        // Filled transparent first, so the 30% opacity drawing starts from empty pixels, not
        // uninitialised ones.
        disabled.fill(Qt::transparent);
        QPainter painter(&disabled);
        painter.setOpacity(0.3);
        painter.drawPixmap(0, 0, picture);
    }
    button->setPictureDisable(disabled);
    button->setToolTip(hint);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* HostedSessionWindow::makeMessageLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("messageLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette text = label->palette();
    // Light grey text, readable on messageBackground's dark grey.
    text.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    label->setPalette(text);
    return label;
}

QColor HostedSessionWindow::messageBackground()
{
    return QColor(0x2b, 0x2b, 0x2b);
}

void HostedSessionWindow::setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A child widget paints the palette's Window colour only with auto-fill turned on.
    widget->setAutoFillBackground(true);
}

void HostedSessionWindow::addToArea()
{
    m_host.clientArea()->addSubWindow(this);
}

void HostedSessionWindow::startActiveWatch()
{
    // Each signal is connected only once, however often this is called.
    if (m_watchingActive)
        return;
    m_watchingActive = true;
    // The program holds the keyboard when the window system says so; the
    // area's active window, which an SSH window follows too, is the area's.
    connect(&platform::WindowSystem::instance(), &platform::WindowSystem::inputFocusChanged, this,
            &HostedSessionWindow::scheduleActiveCheck);
    connect(m_host.clientArea(), &QMdiArea::subWindowActivated, this, &HostedSessionWindow::scheduleActiveCheck);
    connect(this, &QMdiSubWindow::windowStateChanged, this, &HostedSessionWindow::scheduleActiveCheck);
    scheduleActiveCheck();
}

void HostedSessionWindow::scheduleActiveCheck()
{
    // Nothing is scheduled before startActiveWatch, and while a check is pending, later calls fold
    // into it.
    if (!m_watchingActive || m_activeCheckScheduled)
        return;
    m_activeCheckScheduled = true;
    // Deferred: whoever moved the focus or the active window (the keyboard
    // hand-off, say) has finished, and a burst of changes costs one check.
    QTimer::singleShot(0, this, [this] {
        // Cleared before checkActive, so a call made from inside it schedules a new check instead
        // of being dropped.
        m_activeCheckScheduled = false;
        checkActive();
    });
}

void HostedSessionWindow::setUpKeyboard(QWidget* programArea, std::function<platform::WindowHandle()> program)
{
    // The hand-off is a QObject child of this window, so it is destroyed along with it.
    m_keyboard = new KeyboardHandOff(this, m_host.clientArea(), programArea, std::move(program));
}

void HostedSessionWindow::markActive(bool active, bool programHasKeyboard)
{
    m_active = active;
    setBackground(m_activeLine, active ? QColor(Qt::red) : palette().color(QPalette::Window));
    // Only a change from false to true counts: checks that report true, then true again, raise the
    // window once, at the first.
    const bool tookKeyboard = programHasKeyboard && !m_programHadKeyboard;
    m_programHadKeyboard = programHasKeyboard;
    if (tookKeyboard) {
        QMdiArea* area = m_host.clientArea();
        if (area->activeSubWindow() != this)
            area->setActiveSubWindow(this);
    }
}

QString HostedSessionWindow::sessionName() const
{
    // A session opened from a typed address has no name, so its address is shown instead.
    return m_record.name.isEmpty() ? m_record.address : m_record.name;
}

bool HostedSessionWindow::mayClose()
{
    // A session that is no longer live closes without asking the host.
    return !isLive() || m_host.mayCloseSession(*this);
}

bool HostedSessionWindow::unlockedForUse()
{
    // The password is asked for in a modal dialog, and this window may close meanwhile.
    const QPointer<HostedSessionWindow> self(this);
    return m_host.unlockToUseSecrets() && self;
}

void HostedSessionWindow::openNotes()
{
    if (!isInCatalogue())
        return;
    // The notes are read from the session file: a locked one is unlocked first.
    SessionHost& host = m_host;
    const QPointer<HostedSessionWindow> self(this);
    if (!host.unlockToUseSecrets()) {
        host.reportError(tr("The session file is locked."));
        return;
    }
    if (!self)
        return;
    // Owned by this window: the notes go when the session window goes.
    auto* note = new NoteWindow(m_host, this);
    // The note window is shown only when setRecord succeeds.
    if (note->setRecord(m_record))
        note->showBeside(this, FormDirection::Right);
}

void HostedSessionWindow::fitToClientArea()
{
    // m_fitting tells changeEvent that the state changes caused by fitToFreeArea are its own, so
    // they do not schedule another fit.
    m_fitting = true;
    m_host.fitToFreeArea(this);
    m_fitting = false;
}

void HostedSessionWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Set only while the base class handles this double click, so changeEvent leaves that maximise
    // alone when m_doubleClickMaximizes is true.
    m_captionDoubleClick = m_doubleClickMaximizes;
    QMdiSubWindow::mouseDoubleClickEvent(event);
    m_captionDoubleClick = false;
}

void HostedSessionWindow::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    // A session window is never truly maximised: it fills the free area and
    // keeps its frame, so the other windows and the tabs stay reachable.
    if (event->type() == QEvent::WindowStateChange && isMaximized() && !m_fitting && !m_captionDoubleClick)
        QTimer::singleShot(0, this, &HostedSessionWindow::fitToClientArea);
}

} // namespace korvane
