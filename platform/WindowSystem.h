#pragma once

// The window system as Korvane needs it to host other programs' windows:
// finding the windows of a process, taking one into a window of ours, sizing,
// focusing and closing it, and typing into it. One backend per window system
// (X11 here); callers see only this interface, which speaks Qt's types (keys,
// modifiers, mouse buttons, rectangles): each backend maps them to its own.
// Queries about a window that has gone answer "nothing" (0, empty, false);
// requests for one do nothing. Nothing here throws.

#include <QObject>
#include <Qt>
#include <QRect>
#include <QString>

#include <functional>

namespace korvane::platform {

// A native window handle (an X11 window id, or a Windows HWND).
using WindowHandle = quint64;

class WindowSystem : public QObject {
    Q_OBJECT
public:
    // The backend of the running session, or a null backend (every query
    // answers "nothing") where no supported window system runs.
    static WindowSystem& instance();

    virtual bool isAvailable() const = 0;

    // ---- windows of other processes ----

    // The main window of a process: a window of that process without a parent
    // window or an owner (dialogs, menus and toolkit helper windows are not),
    // hidden ones included. 0 when there is none.
    virtual WindowHandle processTopWindow(qint64 pid) = 0;
    // A top-level window of the process whose class (or, where the window system
    // has no classes, title) is exactly className. 0 when there is none.
    virtual WindowHandle findProcessWindowByClass(qint64 pid, const QString& className) = 0;
    // Waits up to timeoutMs for the main window of a process, running the event
    // loop meanwhile. With parkSize valid the window is taken out of sight the
    // moment it appears, already at that size, so it never flashes on the desktop.
    virtual WindowHandle waitForProcessTopWindow(qint64 pid, int timeoutMs, QSize parkSize) = 0;
    virtual bool isWindow(WindowHandle window) = 0;
    // Mapped, and all its ancestors too: it can be seen.
    virtual bool isViewable(WindowHandle window) = 0;
    virtual QString windowTitle(WindowHandle window) = 0;
    // The top-level window's frame rectangle on the screen.
    virtual QRect windowRect(WindowHandle window) = 0;
    // Child windows, bottom of the stack first.
    virtual QList<WindowHandle> childWindows(WindowHandle window) = 0;
    // A pop-up (menu) window of the process that is on screen now, or 0.
    virtual WindowHandle findProcessPopup(qint64 pid) = 0;
    // The top-level windows of the process that are on screen now (its
    // dialogs, for a program whose main window we host), pop-ups not included.
    virtual QList<WindowHandle> processWindows(qint64 pid) = 0;
    // From now on (until unwatched as often as watched), every top-level window
    // of the process that comes on screen is reported by processWindowShown.
    virtual void watchProcessWindows(qint64 pid, bool watch) = 0;
    // From now on (until unwatched) what becomes of window, another program's
    // window, is reported as it happens: windowHidden, windowDestroyed, and
    // the keyboard focus moving into or out of it (inputFocusChanged). Nothing
    // is polled, and a window that has already gone is simply never reported.
    virtual void watchWindow(WindowHandle window, bool watch) = 0;

    // ---- hosting ----

    // Makes window a child of parent at pos, visible. A window that is already
    // mapped as a top-level is withdrawn from the window manager first. An
    // adopted window survives as an ordinary window if Korvane ends unexpectedly.
    virtual bool adopt(WindowHandle window, WindowHandle parent, QPoint pos) = 0;
    // Gives a hosted window back to the desktop (unmapped), so that destroying
    // our window does not take it down with it.
    virtual void release(WindowHandle window) = 0;
    virtual void moveResize(WindowHandle window, const QRect& rect) = 0;
    virtual void move(WindowHandle window, QPoint pos) = 0;
    virtual void raise(WindowHandle window) = 0;
    // Asks the window's program to close it, as the close box would.
    virtual void postClose(WindowHandle window) = 0;

    // ---- focus ----

    virtual void setInputFocus(WindowHandle window) = 0;
    // The window that has the keyboard focus, 0 when unknown.
    virtual WindowHandle inputFocus() = 0;
    // True when focus is window itself or one of its descendants.
    virtual bool hasInputFocus(WindowHandle window) = 0;
    // hasInputFocus for a watched window (watchWindow), answered from the
    // focus moves the window system has reported so far. It asks the window
    // system at most once after each move, however many windows are asked
    // about, so a check of every hosted window costs next to nothing.
    virtual bool watchedWindowHasFocus(WindowHandle window) = 0;
    // A click into area focuses target (the click still reaches it); clickedInto
    // tells which area was clicked.
    virtual void focusOnClick(WindowHandle area, WindowHandle target) = 0;
    virtual void stopFocusOnClick(WindowHandle area) = 0;
    // The top-level window the window manager calls active (_NET_ACTIVE_WINDOW),
    // 0 when there is no window manager or none is active.
    virtual WindowHandle activeWindow() = 0;
    // Asks the window manager to make one of our top-level windows the active
    // one, as a task bar would (_NET_ACTIVE_WINDOW): a request from another
    // process of the user's, which focus-stealing prevention lets through.
    virtual void activateTopLevel(WindowHandle window) = 0;
    // The root window of the screen (where the focus goes when its window goes).
    virtual WindowHandle screenRoot() = 0;

    // ---- keys ----

    // Keys are the keys of a US keyboard: Qt::Key_A with Qt::ShiftModifier
    // types "A", Qt::Key_Semicolon with it ":". Qt::KeypadModifier picks the
    // numeric keypad's key. A key the backend has no key for is not sent.

    // A press and release of key with modifiers held, then the event loop runs
    // once so that the target's answer (a paste request, say) is served.
    virtual void postKeyToWindow(WindowHandle window, Qt::Key key, Qt::KeyboardModifiers modifiers) = 0;
    // A press and release of key with modifiers held; nothing else runs meanwhile.
    virtual void sendKeyWithModifier(WindowHandle window, Qt::Key key, Qt::KeyboardModifiers modifiers) = 0;
    // A press and release of a mouse button at pos (in the window) with modifiers held.
    virtual void postButton(WindowHandle window, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                            QPoint pos) = 0;
    // A key exactly as the window system reported it to us (native scan code
    // and modifiers), pressed and released.
    virtual void postNativeKey(WindowHandle window, quint32 nativeScanCode, quint32 nativeModifiers) = 0;
    // The same key to each of windows (as sendKeyWithModifier and
    // postNativeKey), all sent together: nothing waits for the window system,
    // and a window that has gone meanwhile is passed over.
    virtual void sendKeyToWindows(const QList<WindowHandle>& windows, Qt::Key key, Qt::KeyboardModifiers modifiers) = 0;
    virtual void postNativeKeyToWindows(const QList<WindowHandle>& windows, quint32 nativeScanCode,
                                        quint32 nativeModifiers) = 0;

    // ---- selections ----

    // True when both windows belong to the same program's connection to the
    // window system (a toolkit fetches a paste through helper windows of its own).
    virtual bool sameClient(WindowHandle a, WindowHandle b) = 0;

Q_SIGNALS:
    // serverTime is the window system's time of the click (milliseconds, as
    // in its input events), to tell it from input that was still on its way.
    void clickedInto(korvane::platform::WindowHandle area, quint32 serverTime);
    // The keyboard focus has arrived on one of Korvane's own windows, either
    // from a window inside it (fromInside: a hosted program lost it to it) or
    // from outside (another top-level window, another program, none). Focus
    // moves of keyboard grabs (menus) are not reported.
    void focusArrived(korvane::platform::WindowHandle window, bool fromInside);
    // The window manager has made another top-level window the active one.
    void activeWindowChanged(korvane::platform::WindowHandle window);
    // Another program asks for a selection (clipboard) Korvane holds; contents
    // is false when it only asks which formats there are. Emitted just before
    // the answer goes out, so the answer is on its way once the event loop runs again.
    void selectionRequested(korvane::platform::WindowHandle requestor, bool contents);
    // A top-level window of a watched process has come on screen.
    void processWindowShown(korvane::platform::WindowHandle window, qint64 pid);
    // A watched window has been taken off the screen (unmapped, closed).
    void windowHidden(korvane::platform::WindowHandle window);
    // A watched window has been destroyed; it is watched no more.
    void windowDestroyed(korvane::platform::WindowHandle window);
    // The keyboard focus has moved, and watchedWindowHasFocus may answer
    // otherwise now. Reported after the fact, once for moves that come together.
    void inputFocusChanged();

protected:
    using QObject::QObject;
};

} // namespace korvane::platform
