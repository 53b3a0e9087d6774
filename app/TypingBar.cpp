#include "app/TypingBar.h"

#include "resources/ButtonPictures.h"
#include "ssh/SshSessionWindow.h"
#include "widgets/ImageButton.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>

namespace korvane {

using platform::WindowHandle;
using platform::WindowSystem;

namespace {

// PuTTY fetches a paste 1-6 ms after the key; a PuTTY that has not asked by
// then is stuck, and gets its Return anyway.
constexpr int kFetchTimeoutMs = 500;
// Keys go to two sessions at a time, with a pause between: twenty terminals
// and their shells woken in the same moment keep the processor from the user
// (and from Korvane) for tens of milliseconds.
constexpr int kWindowsPerPass = 2;
constexpr int kPassPauseMs = 8;
// Lines sent in this run, for Up and Down. Kept in memory only: they may hold secrets.
constexpr int kHistoryLines = 50;

const char* const kLinePlaceholder = QT_TRANSLATE_NOOP(
    "korvane::TypingBar", "Type a command; Enter runs it in every session with \"Typing Input\" ticked");
const char* const kRealTimePlaceholder = QT_TRANSLATE_NOOP(
    "korvane::TypingBar", "Real Time: every key goes at once to the sessions with \"Typing Input\" ticked");

// Marks what receives input while every key goes out at once.
const char* const kRealTimeMark = "QCheckBox { background-color: #f0a020; color: black; }";
const char* const kRealTimeLabel = "QLabel { background-color: #f0a020; color: black; padding: 0 4px; }";

struct KeyStroke {
    Qt::Key key = Qt::Key(0);
    Qt::KeyboardModifiers modifiers;
};

// A printable character as the key that types it on a US keyboard, for key
// events that carry no keycode of the window system (made up by programs).
KeyStroke strokeForChar(QChar c)
{
    const char ch = c.toLatin1();
    if (ch >= 'a' && ch <= 'z')
        return {Qt::Key(Qt::Key_A + (ch - 'a')), Qt::NoModifier};
    if (ch >= 'A' && ch <= 'Z')
        return {Qt::Key(Qt::Key_A + (ch - 'A')), Qt::ShiftModifier};
    if (ch >= '0' && ch <= '9')
        return {Qt::Key(Qt::Key_0 + (ch - '0')), Qt::NoModifier};
    static const struct {
        char plain, shifted;
        Qt::Key key;
    } symbols[] = {{' ', ' ', Qt::Key_Space},        {';', ':', Qt::Key_Semicolon},   {'=', '+', Qt::Key_Equal},
                   {',', '<', Qt::Key_Comma},        {'-', '_', Qt::Key_Minus},       {'.', '>', Qt::Key_Period},
                   {'/', '?', Qt::Key_Slash},        {'`', '~', Qt::Key_QuoteLeft},   {'[', '{', Qt::Key_BracketLeft},
                   {'\\', '|', Qt::Key_Backslash}, {']', '}', Qt::Key_BracketRight}, {'\'', '"', Qt::Key_Apostrophe}};
    for (const auto& symbol : symbols) {
        if (ch == symbol.plain)
            return {symbol.key, Qt::NoModifier};
        if (ch == symbol.shifted && ch != ' ')
            return {symbol.key, Qt::ShiftModifier};
    }
    static const char shiftedDigits[] = ")!@#$%^&*(";
    for (int digit = 0; digit < 10; ++digit) {
        if (ch == shiftedDigits[digit])
            return {Qt::Key(Qt::Key_0 + digit), Qt::ShiftModifier};
    }
    return {};
}

// The keys the typing input passes on as they are; 0 for the rest.
Qt::Key typedKeyFor(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) ||
        (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12))
        return Qt::Key(qtKey);
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Qt::Key_Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return Qt::Key_Return;
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Insert:
    case Qt::Key_Delete: return Qt::Key(qtKey);
    default: return Qt::Key(0);
    }
}

KeyStroke strokeFor(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).isPrint() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        const KeyStroke stroke = strokeForChar(text.at(0));
        if (stroke.key)
            return stroke;
    }
    return {typedKeyFor(event->key()), modifiers};
}

bool isModifierKey(int qtKey)
{
    return qtKey == Qt::Key_Shift || qtKey == Qt::Key_Control || qtKey == Qt::Key_Alt || qtKey == Qt::Key_Meta ||
           qtKey == Qt::Key_AltGr || qtKey == Qt::Key_Super_L || qtKey == Qt::Key_Super_R || qtKey == Qt::Key_CapsLock ||
           qtKey == Qt::Key_NumLock;
}

// The keys the input line itself still acts on: the ones that type or delete
// a character and the clipboard commands. Caret movement and the rest are
// taken from it, so the line shows exactly what was typed.
bool reachesLine(const QKeyEvent* event)
{
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint())
        return true;
    return event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Copy) ||
           event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
           event->matches(QKeySequence::Undo) || event->matches(QKeySequence::SelectAll);
}

} // namespace

TypingBar::TypingBar(QMdiArea* sessionArea, QWidget* parent) : QWidget(parent), m_area(sessionArea)
{
    setObjectName(QStringLiteral("typingBar"));
    setMinimumHeight(31);
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(8, 0, 6, 0);
    bar->setSpacing(6);
    auto* typingLabel = new QLabel(tr("Typing Input"), this);
    typingLabel->setObjectName(QStringLiteral("typingLabel"));
    m_realTimeBox = new QCheckBox(tr("Real Time"), this);
    m_realTimeBox->setObjectName(QStringLiteral("realTimeCheck"));
    m_realTimeBox->setFocusPolicy(Qt::ClickFocus);
    m_sendToAllBox = new QCheckBox(tr("Send All Open Sessions"), this);
    m_sendToAllBox->setObjectName(QStringLiteral("broadcastCheck"));
    m_sendToAllBox->setFocusPolicy(Qt::ClickFocus);
    m_commandEdit = new QLineEdit(this);
    m_commandEdit->setObjectName(QStringLiteral("typingInput"));
    m_sendButton = new ImageButton(this);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setAutoSize(true);
    const QString picture = QStringLiteral("main/btnSend");
    m_sendButton->setPicture(buttonPicture(picture));
    const QPixmap disabled = disabledButtonPicture(picture);
    if (!disabled.isNull())
        m_sendButton->setPictureDisable(disabled);
    m_sendButton->setToolTip(tr("Send"));
    m_sendButton->setCursor(Qt::PointingHandCursor);
    m_sendButton->setToolTipDuration(10000);
    m_targetsLabel = new QLabel(this);
    m_targetsLabel->setObjectName(QStringLiteral("targetsLabel"));
    bar->addWidget(typingLabel);
    bar->addWidget(m_realTimeBox);
    bar->addWidget(m_sendToAllBox);
    bar->addWidget(m_commandEdit, 1);
    bar->addWidget(m_sendButton);
    bar->addWidget(m_targetsLabel);

    m_fetchTimer = new QTimer(this);
    m_fetchTimer->setSingleShot(true);
    connect(m_fetchTimer, &QTimer::timeout, this, &TypingBar::finishSend);
    connect(m_sendButton, &ImageButton::clicked, this, &TypingBar::sendLine);
    connect(m_sendToAllBox, &QCheckBox::toggled, this, &TypingBar::selectAllSessions);
    connect(m_realTimeBox, &QCheckBox::toggled, this, &TypingBar::scheduleRefresh);
    connect(m_realTimeBox, &QCheckBox::toggled, this, &TypingBar::showPlaceholder);
    showPlaceholder();
    connect(&WindowSystem::instance(), &WindowSystem::selectionRequested, this, &TypingBar::selectionRequested);
    m_commandEdit->installEventFilter(this);
    // Session windows come and go as children of the area's viewport.
    m_area->viewport()->installEventFilter(this);
    refresh();
}

bool TypingBar::isRealTime() const
{
    return m_realTimeBox->isChecked();
}

void TypingBar::sendLine()
{
    const QString text = m_commandEdit->text();
    if (text.isEmpty())
        return;
    m_commandEdit->clear();
    remember(text);
    enqueue([this, text] { return startSend(text); });
}

void TypingBar::selectAllSessions(bool checked)
{
    for (QMdiSubWindow* child : sessionWindows()) {
        if (auto* putty = qobject_cast<SshSessionWindow*>(child))
            putty->typingInputBox()->setChecked(checked);
    }
}

bool TypingBar::commandKeyPressed(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plainKey = !(event->modifiers() & ~Qt::KeypadModifier);
    if (!m_realTimeBox->isChecked() && plainKey) {
        // Without Real Time the line is a command line: Enter sends it as the
        // send button does, Up and Down bring back the lines sent before.
        if (enter) {
            sendLine();
            return true;
        }
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            recall(event->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    if (m_realTimeBox->isChecked() && !isModifierKey(event->key())) {
        const quint32 scanCode = event->nativeScanCode();
        const quint32 nativeModifiers = event->nativeModifiers();
        const KeyStroke stroke = strokeFor(event);
        enqueue([this, scanCode, nativeModifiers, stroke] {
            WindowSystem& ws = WindowSystem::instance();
            // The exact key the user pressed, whatever the keyboard layout.
            if (scanCode)
                ws.postNativeKeyToWindows(selectedPutties(), scanCode, nativeModifiers);
            else if (stroke.key)
                ws.sendKeyToWindows(selectedPutties(), stroke.key, stroke.modifiers);
            return true;
        });
        if (enter)
            m_commandEdit->clear();
    }
    return !reachesLine(event);
}

// Tab in Real Time goes to the sessions, once and without modifiers, and the
// focus stays in the line; with no session selected it moves the focus as usual.
bool TypingBar::tabKeyPressed(QKeyEvent* event)
{
    if (!m_realTimeBox->isChecked() || window()->focusWidget() != m_commandEdit)
        return false;
    if (selectedWindows().isEmpty())
        return false;
    const quint32 scanCode = event->key() == Qt::Key_Tab ? event->nativeScanCode() : 0;
    enqueue([this, scanCode] {
        WindowSystem& ws = WindowSystem::instance();
        if (scanCode)
            ws.postNativeKeyToWindows(selectedPutties(), scanCode, 0);
        else
            ws.sendKeyToWindows(selectedPutties(), Qt::Key_Tab, Qt::NoModifier);
        return true;
    });
    return true;
}

bool TypingBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_commandEdit) {
        if (event->type() == QEvent::ShortcutOverride && m_realTimeBox->isChecked()) {
            // Ctrl+R, Ctrl+N and the like belong to the sessions, not to our menus.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                return tabKeyPressed(key);
            return commandKeyPressed(key);
        }
    } else if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        scheduleRefresh();
    }
    return QWidget::eventFilter(watched, event);
}

void TypingBar::showPlaceholder()
{
    m_commandEdit->setPlaceholderText(tr(m_realTimeBox->isChecked() ? kRealTimePlaceholder : kLinePlaceholder));
}

void TypingBar::remember(const QString& line)
{
    if (m_history.isEmpty() || m_history.constLast() != line)
        m_history.append(line);
    while (m_history.size() > kHistoryLines)
        m_history.removeFirst();
    m_recalled = m_history.size();
    m_draft.clear();
}

// step -1: the line sent before the one shown; +1: the one after it, and
// past the last the line that was being typed.
void TypingBar::recall(int step)
{
    const qsizetype target = m_recalled + step;
    if (target < 0 || target > m_history.size())
        return;
    if (m_recalled == m_history.size())
        m_draft = m_commandEdit->text();
    m_recalled = target;
    m_commandEdit->setText(target == m_history.size() ? m_draft : m_history.at(target));
}

QList<QMdiSubWindow*> TypingBar::sessionWindows() const
{
    QList<QMdiSubWindow*> children = m_area->subWindowList(QMdiArea::ActivationHistoryOrder);
    std::reverse(children.begin(), children.end());
    return children;
}

// Computed afresh at every use, in the area's order of activation.
QList<QPointer<SshSessionWindow>> TypingBar::selectedWindows() const
{
    QList<QPointer<SshSessionWindow>> selected;
    for (QMdiSubWindow* child : sessionWindows()) {
        auto* putty = qobject_cast<SshSessionWindow*>(child);
        if (putty && putty->typingInputBox()->isChecked())
            selected << putty;
    }
    return selected;
}

// The PuTTY windows of the selected sessions whose PuTTY still runs.
QList<WindowHandle> TypingBar::selectedPutties() const
{
    QList<WindowHandle> windows;
    for (const QPointer<SshSessionWindow>& form : selectedWindows()) {
        if (form && form->puttyWindow())
            windows << form->puttyWindow();
    }
    return windows;
}

void TypingBar::enqueue(Job job)
{
    m_queue.append(std::move(job));
    runQueue();
}

void TypingBar::runQueue()
{
    // A send ends only once its pastes are fetched, with the event loop
    // running: a key typed meanwhile waits here for its Return.
    while (!m_busy && !m_queue.isEmpty()) {
        const Job job = m_queue.takeFirst();
        m_busy = true;
        if (job())
            m_busy = false;
    }
}

bool TypingBar::startSend(const QString& text)
{
    // No carriage return with the text: a shell with bracketed paste would
    // not run a pasted one, one without would. The Return key after the
    // paste runs the line exactly once either way.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    // PuTTY's Shift+Insert pastes the primary selection.
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
    m_pending.clear();
    m_finishScheduled = false;
    for (const QPointer<SshSessionWindow>& form : selectedWindows()) {
        if (form && form->puttyWindow()) // a PuTTY that has ended has no window
            m_pending.append({form, form->puttyWindow(), false});
    }
    if (m_pending.isEmpty())
        return true;
    m_pasting = true;
    sendInPasses(m_pending, Qt::Key_Insert, Qt::ShiftModifier, [this] {
        m_pasting = false;
        m_fetchTimer->start(kFetchTimeoutMs);
        finishWhenFetched();
    });
    return false;
}

// Sends key to the targets still there, a few per pass; then() runs once
// the last has gone out. Nothing waits for the window system.
void TypingBar::sendInPasses(QList<Target> targets, Qt::Key key, Qt::KeyboardModifiers modifiers,
                             const std::function<void()>& then)
{
    QList<WindowHandle> windows;
    while (windows.size() < kWindowsPerPass && !targets.isEmpty()) {
        const Target target = targets.takeFirst();
        if (isThere(target))
            windows << target.handle;
    }
    WindowSystem::instance().sendKeyToWindows(windows, key, modifiers);
    if (targets.isEmpty()) {
        then();
        return;
    }
    QTimer::singleShot(kPassPauseMs, this,
                       [this, targets, key, modifiers, then] { sendInPasses(targets, key, modifiers, then); });
}

// The target's window is open and its PuTTY the same as when the send began.
bool TypingBar::isThere(const Target& target)
{
    return target.form && target.form->puttyWindow() == target.handle;
}

void TypingBar::selectionRequested(WindowHandle requestor, bool contents)
{
    if (!contents || m_pending.isEmpty())
        return;
    WindowSystem& ws = WindowSystem::instance();
    for (Target& target : m_pending) {
        if (!target.fetched && ws.sameClient(requestor, target.handle)) {
            target.fetched = true;
            break;
        }
    }
    finishWhenFetched();
}

void TypingBar::finishWhenFetched()
{
    if (m_finishScheduled || m_pasting || m_pending.isEmpty())
        return;
    for (const Target& target : std::as_const(m_pending)) {
        if (!target.fetched && isThere(target))
            return;
    }
    // Queued: the answer to the last request goes out before the Returns.
    m_finishScheduled = true;
    QTimer::singleShot(0, this, &TypingBar::finishSend);
}

void TypingBar::finishSend()
{
    if (m_pending.isEmpty())
        return;
    m_fetchTimer->stop();
    sendInPasses(std::exchange(m_pending, {}), Qt::Key_Return, Qt::NoModifier, [this] {
        m_busy = false;
        runQueue();
    });
}

void TypingBar::scheduleRefresh()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, &TypingBar::refresh);
}

// Shows how many sessions receive input, and marks them while Real Time is on.
void TypingBar::refresh()
{
    m_refreshScheduled = false;
    const bool realTime = m_realTimeBox->isChecked();
    QStringList names;
    for (QMdiSubWindow* child : sessionWindows()) {
        auto* putty = qobject_cast<SshSessionWindow*>(child);
        if (!putty)
            continue;
        QCheckBox* box = putty->typingInputBox();
        connect(box, &QCheckBox::toggled, this, &TypingBar::scheduleRefresh, Qt::UniqueConnection);
        const QString mark = realTime && box->isChecked() ? QString::fromLatin1(kRealTimeMark) : QString();
        if (box->styleSheet() != mark)
            box->setStyleSheet(mark);
        if (box->isChecked())
            names << putty->windowTitle();
    }
    const auto count = static_cast<int>(names.size());
    m_targetsLabel->setText(count == 0   ? tr("no session")
                            : count == 1 ? tr("1 session")
                                         : tr("%1 sessions").arg(count));
    m_targetsLabel->setToolTip(count == 0 ? tr("Tick \"Typing Input\" in a session window to type into it")
                                          : names.join(QLatin1Char('\n')));
    const QString labelStyle = realTime && count > 0 ? QString::fromLatin1(kRealTimeLabel) : QString();
    if (m_targetsLabel->styleSheet() != labelStyle)
        m_targetsLabel->setStyleSheet(labelStyle);
    if (count != m_targetCount) {
        m_targetCount = count;
        Q_EMIT targetCountChanged(count);
    }
}

} // namespace korvane
