/*
 * Chooses the process-wide window system once: on Qt's xcb platform the X11 implementation, when
 * it can be created, and otherwise a null one. Every query of the null system returns zero, empty
 * or false, and every request does nothing.
 */
#include "platform/WindowSystem.h"

#include "platform/x11/X11WindowSystem.h"

#include <QGuiApplication>

namespace korvane::platform {

namespace {

// Where no supported window system runs: every query finds nothing and every
// request does nothing, so callers need no special case.
class NullWindowSystem : public WindowSystem {
public:
    // Callers tell the null system apart by this false.
    bool isAvailable() const override { return false; }
    WindowHandle processTopWindow(qint64) override { return 0; }
    WindowHandle findProcessWindowByClass(qint64, const QString&) override { return 0; }
    WindowHandle waitForProcessTopWindow(qint64, int, QSize) override { return 0; }
    bool isWindow(WindowHandle) override { return false; }
    bool isViewable(WindowHandle) override { return false; }
    QString windowTitle(WindowHandle) override { return {}; }
    QRect windowRect(WindowHandle) override { return {}; }
    QList<WindowHandle> childWindows(WindowHandle) override { return {}; }
    WindowHandle findProcessPopup(qint64) override { return 0; }
    QList<WindowHandle> processWindows(qint64) override { return {}; }
    void watchProcessWindows(qint64, bool) override {}
    void watchWindow(WindowHandle, bool) override {}
    void postButton(WindowHandle, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) override {}
    void move(WindowHandle, QPoint) override {}
    // Reports failure, so callers never treat a window as adopted.
    bool adopt(WindowHandle, WindowHandle, QPoint) override { return false; }
    void release(WindowHandle) override {}
    void moveResize(WindowHandle, const QRect&) override {}
    void raise(WindowHandle) override {}
    void postClose(WindowHandle) override {}
    void setInputFocus(WindowHandle) override {}
    WindowHandle inputFocus() override { return 0; }
    bool hasInputFocus(WindowHandle) override { return false; }
    bool watchedWindowHasFocus(WindowHandle) override { return false; }
    void focusOnClick(WindowHandle, WindowHandle) override {}
    void stopFocusOnClick(WindowHandle) override {}
    WindowHandle activeWindow() override { return 0; }
    void activateTopLevel(WindowHandle) override {}
    WindowHandle screenRoot() override { return 0; }
    void postKeyToWindow(WindowHandle, Qt::Key, Qt::KeyboardModifiers) override {}
    void sendKeyWithModifier(WindowHandle, Qt::Key, Qt::KeyboardModifiers) override {}
    void postNativeKey(WindowHandle, quint32, quint32) override {}
    void sendKeyToWindows(const QList<WindowHandle>&, Qt::Key, Qt::KeyboardModifiers) override {}
    void postNativeKeyToWindows(const QList<WindowHandle>&, quint32, quint32) override {}
    // A null handle never matches, while two equal non-null handles do.
    bool sameClient(WindowHandle a, WindowHandle b) override { return a && a == b; }
};

} // namespace

WindowSystem& WindowSystem::instance()
{
    // The choice is made on the first call and never revisited; the object is never deleted.
    static WindowSystem* instance = [] () -> WindowSystem* {
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // A null result from create falls through to the null system.
            if (WindowSystem* x11 = X11WindowSystem::create())
                return x11;
        }
        return new NullWindowSystem;
    }();
    return *instance;
}

} // namespace korvane::platform
