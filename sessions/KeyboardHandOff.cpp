#include "sessions/KeyboardHandOff.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace korvane {

using platform::WindowHandle;
using platform::WindowSystem;

Q_LOGGING_CATEGORY(lcKeyboard, "korvane.keyboard", QtWarningMsg)

namespace {

// X's "no window" and "the window under the pointer" focus values.
constexpr WindowHandle kNoFocus = 0;
constexpr WindowHandle kPointerRoot = 1;
// A window manager answers one click with up to two focus moves to our
// top-level (its own, and the toolkit's on its request); each is answered.
constexpr int kWindowManagerMoves = 2;

bool insideMenuBar(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<QMenuBar*>(w))
            return true;
    }
    return false;
}

} // namespace

KeyboardHandOff::KeyboardHandOff(QMdiSubWindow* window, QMdiArea* area, QWidget* programArea,
                                 std::function<WindowHandle()> program)
    : QObject(window), m_window(window), m_area(area), m_programArea(programArea), m_program(std::move(program))
{
    setObjectName(QStringLiteral("keyboardHandOff"));
    WindowSystem& ws = WindowSystem::instance();
    connect(&ws, &WindowSystem::clickedInto, this, &KeyboardHandOff::clickedInto);
    connect(&ws, &WindowSystem::focusArrived, this, &KeyboardHandOff::focusArrived);
    connect(&ws, &WindowSystem::activeWindowChanged, this, &KeyboardHandOff::activeWindowChanged);
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
        if (!active || active == m_window)
            return;
        // Another window became the active one. If it did so while this
        // program held the keyboard (this window closed, or the program put
        // another window forward), the keyboard follows it, as it follows a
        // terminal's next tab; a window the user chose takes it anyway.
        if (m_owner == Owner::Program) {
            m_owner = Owner::Korvane;
            if (KeyboardHandOff* next = of(active))
                next->chooseImplicitly();
        }
    });
    // A session is opened by the user: its program gets the keyboard once it
    // is there (m_owner starts as Program).
    m_regives = kWindowManagerMoves;
    qApp->installEventFilter(this);
}

KeyboardHandOff::~KeyboardHandOff()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

KeyboardHandOff* KeyboardHandOff::of(QObject* window)
{
    return window ? window->findChild<KeyboardHandOff*>(QStringLiteral("keyboardHandOff"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

WindowHandle KeyboardHandOff::top() const
{
    return m_window ? static_cast<WindowHandle>(m_window->window()->winId()) : 0;
}

bool KeyboardHandOff::mayGive() const
{
    // The current window, not the active one: the area calls no window active
    // while the toolkit thinks our top-level inactive, as it does while a
    // hosted program holds the keyboard.
    return m_window && m_area && m_area->currentSubWindow() == m_window && m_program() &&
           !QApplication::activePopupWidget() && !QApplication::activeModalWidget();
}

bool KeyboardHandOff::focusIsFree() const
{
    WindowSystem& ws = WindowSystem::instance();
    const WindowHandle focus = ws.inputFocus();
    if (focus == kNoFocus || focus == kPointerRoot)
        return true;
    // Our main window or a program inside it; or the bare root.
    return focus == ws.screenRoot() || ws.hasInputFocus(top());
}

void KeyboardHandOff::give()
{
    if (const WindowHandle program = m_program()) {
        qCDebug(lcKeyboard) << m_window << "gives the keyboard to" << Qt::hex << program;
        WindowSystem::instance().setInputFocus(program);
    }
}

void KeyboardHandOff::chooseProgram()
{
    qCDebug(lcKeyboard) << m_window << "program chosen";
    m_owner = Owner::Program;
    m_regives = kWindowManagerMoves;
    if (m_window && m_area && m_area->activeSubWindow() != m_window)
        m_area->setActiveSubWindow(m_window);
    if (mayGive())
        give();
}

void KeyboardHandOff::chooseImplicitly()
{
    m_owner = Owner::Program;
    m_regives = kWindowManagerMoves;
    if (mayGive() && focusIsFree())
        give();
}

void KeyboardHandOff::programDialogClosed()
{
    qCDebug(lcKeyboard) << m_window << "program's box closed";
    chooseImplicitly();
}

void KeyboardHandOff::programReady()
{
    m_regives = kWindowManagerMoves;
    if (m_owner == Owner::Program && mayGive() && focusIsFree())
        give();
}

bool KeyboardHandOff::isStale(quint32 serverTime) const
{
    // Window system times wrap around; an act up to a minute older than the
    // latest is late input. Anything else (synthetic input with times of its
    // own) is taken as it comes.
    const auto age = static_cast<qint32>(m_lastActTime - serverTime);
    return m_lastActTime && age > 0 && age < 60000;
}

void KeyboardHandOff::clickedInto(WindowHandle area, quint32 serverTime)
{
    qCDebug(lcKeyboard) << m_window << "clicked into" << Qt::hex << area;
    // A click into any hosted program is the user's latest act: presses on
    // our own controls made before it, still queued in the toolkit, no longer count.
    if (!isStale(serverTime))
        m_lastActTime = serverTime;
    // The window system has already given the program the keyboard with the click.
    if (m_programArea && area == m_programArea->winId() && m_program())
        chooseProgram();
}

bool KeyboardHandOff::isOurMainWindow(WindowHandle window) const
{
    if (!m_window)
        return false;
    if (window == top())
        return true;
    // A native widget inside it (the toolkit focuses the window of the panel
    // a program lives in when that panel gets the focus).
    QWidget* widget = QWidget::find(static_cast<WId>(window));
    return widget && widget->window() == m_window->window();
}

void KeyboardHandOff::focusArrived(WindowHandle window, bool fromInside)
{
    qCDebug(lcKeyboard) << m_window << "focus arrived on" << Qt::hex << window << "from inside" << fromInside
                        << "owner" << int(m_owner) << "regives" << m_regives << "may give" << mayGive() << "focus now"
                        << WindowSystem::instance().inputFocus();
    if (!isOurMainWindow(window) || m_owner != Owner::Program || !mayGive())
        return;
    // Events arrive after the fact: only a focus that is still on our
    // top-level is answered.
    if (WindowSystem::instance().inputFocus() != window)
        return;
    if (fromInside) {
        // The window manager (or the toolkit on its behalf) took the keyboard
        // back to our top-level after the user chose the program.
        if (m_regives <= 0)
            return;
        --m_regives;
    } else {
        // Our main window is active again: a dialog closed, or the user came back.
        m_regives = kWindowManagerMoves;
    }
    give();
}

void KeyboardHandOff::activeWindowChanged(WindowHandle window)
{
    if (window == top())
        focusArrived(WindowSystem::instance().inputFocus(), false);
}

void KeyboardHandOff::ownControlPressed()
{
    qCDebug(lcKeyboard) << m_window << "own control pressed";
    m_owner = Owner::Korvane;
    m_regives = 0;
    // A program inside our top-level keeps the keyboard until the top-level
    // takes it back: Korvane's own controls need it now. Every session
    // window hears of every press: the question costs nothing (the session
    // window watches its program's window).
    WindowSystem& ws = WindowSystem::instance();
    const WindowHandle program = m_program();
    if (program && ws.watchedWindowHasFocus(program))
        ws.setInputFocus(top());
}

void KeyboardHandOff::dialogClosed()
{
    // Without a window manager nobody else hands the keyboard back when a
    // dialog of ours goes: it falls to the screen, and keys would go to
    // whatever is under the pointer.
    if (!m_window || !m_area || m_area->currentSubWindow() != m_window || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return;
    WindowSystem& ws = WindowSystem::instance();
    const WindowHandle focus = ws.inputFocus();
    if (focus != kNoFocus && focus != kPointerRoot && focus != ws.screenRoot())
        return; // somebody holds it: a window manager has placed it, or another dialog
    if (m_owner == Owner::Program && m_program())
        give();
    else
        m_window->window()->activateWindow();
}

bool KeyboardHandOff::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_window || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Keys typed in the moment between a window manager's focus move and
        // our answer reach the program's panel: they belong to the program.
        if (widget == m_programArea && m_owner == Owner::Program && m_program()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::KeyPress && key->nativeScanCode()) {
                qCDebug(lcKeyboard) << m_window << "passes a key on to the program";
                WindowSystem::instance().postNativeKey(m_program(), key->nativeScanCode(), key->nativeModifiers());
                if (mayGive())
                    give();
            }
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A press that a widget leaves to its parent is delivered again to
        // the parent: only the first delivery is the user's act.
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->timestamp() == m_lastPress && press->globalPosition() == m_lastPressAt)
            return false;
        m_lastPress = press->timestamp();
        m_lastPressAt = press->globalPosition();
        qCDebug(lcKeyboard) << m_window << "press on" << widget;
        if (press->spontaneous()) {
            const auto time = static_cast<quint32>(press->timestamp());
            if (isStale(time))
                return false;
            m_lastActTime = time;
        }
        if (widget->window() != m_window->window() || insideMenuBar(widget))
            return false; // dialogs, and menus that only lend the keyboard
        if (widget == m_window || widget == m_programArea)
            chooseProgram(); // the window's frame, or its area before the program is in
        else
            ownControlPressed();
        return false;
    }
    case QEvent::Hide:
        if (widget->isWindow() && widget != m_window->window() && widget->windowType() != Qt::Popup &&
            widget->windowType() != Qt::ToolTip)
            QTimer::singleShot(0, this, &KeyboardHandOff::dialogClosed);
        return false;
    default:
        return false;
    }
}

} // namespace korvane
