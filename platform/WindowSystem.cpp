#include "platform/WindowSystem.h"

#include "platform/x11/X11WindowSystem.h"

#include <QGuiApplication>

namespace korvane::platform {

namespace {

// Where no supported window system runs: every query finds nothing and every
// request does nothing, so callers need no special case.
class NullWindowSystem : public WindowSystem {
public:
    bool IsAvailable() const override { return false; }
    WindowHandle GetProcessTopWindow(qint64) override { return 0; }
    WindowHandle FindProcessWindowByClass(qint64, const QString&) override { return 0; }
    WindowHandle WaitForProcessTopWindow(qint64, int, QSize) override { return 0; }
    bool IsWindow(WindowHandle) override { return false; }
    bool IsViewable(WindowHandle) override { return false; }
    QString WindowTitle(WindowHandle) override { return {}; }
    QRect WindowRect(WindowHandle) override { return {}; }
    QList<WindowHandle> ChildWindows(WindowHandle) override { return {}; }
    WindowHandle FindProcessPopup(qint64) override { return 0; }
    QList<WindowHandle> ProcessWindows(qint64) override { return {}; }
    void WatchProcessWindows(qint64, bool) override {}
    void WatchWindow(WindowHandle, bool) override {}
    void PostButton(WindowHandle, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) override {}
    void Move(WindowHandle, QPoint) override {}
    bool Adopt(WindowHandle, WindowHandle, QPoint) override { return false; }
    void Release(WindowHandle) override {}
    void MoveResize(WindowHandle, const QRect&) override {}
    void Raise(WindowHandle) override {}
    void PostClose(WindowHandle) override {}
    void SetInputFocus(WindowHandle) override {}
    WindowHandle InputFocus() override { return 0; }
    bool HasInputFocus(WindowHandle) override { return false; }
    bool WatchedWindowHasFocus(WindowHandle) override { return false; }
    void FocusOnClick(WindowHandle, WindowHandle) override {}
    void StopFocusOnClick(WindowHandle) override {}
    WindowHandle ActiveWindow() override { return 0; }
    WindowHandle ScreenRoot() override { return 0; }
    void PostKeyToWindow(WindowHandle, Qt::Key, Qt::KeyboardModifiers) override {}
    void SendKeyWithModifier(WindowHandle, Qt::Key, Qt::KeyboardModifiers) override {}
    void PostNativeKey(WindowHandle, quint32, quint32) override {}
    void SendKeyToWindows(const QList<WindowHandle>&, Qt::Key, Qt::KeyboardModifiers) override {}
    void PostNativeKeyToWindows(const QList<WindowHandle>&, quint32, quint32) override {}
    bool SameClient(WindowHandle a, WindowHandle b) override { return a && a == b; }
};

} // namespace

WindowSystem& WindowSystem::Instance()
{
    static WindowSystem* instance = [] () -> WindowSystem* {
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            if (WindowSystem* x11 = X11WindowSystem::Create())
                return x11;
        }
        return new NullWindowSystem;
    }();
    return *instance;
}

} // namespace korvane::platform
