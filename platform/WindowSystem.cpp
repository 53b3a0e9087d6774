#include "platform/WindowSystem.h"

#include "platform/x11/X11WindowSystem.h"

#include <QGuiApplication>

namespace korvane::platform {

namespace {

// Where no supported window system runs: every query finds nothing and every
// request does nothing, so callers need no special case.
class TNullWindowSystem : public TWindowSystem {
public:
    bool IsAvailable() const override { return false; }
    TWindowHandle GetProcessTopWindow(qint64) override { return 0; }
    TWindowHandle FindProcessWindowByClass(qint64, const QString&) override { return 0; }
    TWindowHandle WaitForProcessTopWindow(qint64, int, QSize) override { return 0; }
    bool IsWindow(TWindowHandle) override { return false; }
    bool IsViewable(TWindowHandle) override { return false; }
    QString WindowTitle(TWindowHandle) override { return {}; }
    QRect WindowRect(TWindowHandle) override { return {}; }
    QList<TWindowHandle> ChildWindows(TWindowHandle) override { return {}; }
    TWindowHandle FindProcessPopup(qint64) override { return 0; }
    QList<TWindowHandle> ProcessWindows(qint64) override { return {}; }
    void WatchProcessWindows(qint64, bool) override {}
    void PostButton(TWindowHandle, int, TShiftState, QPoint) override {}
    void Move(TWindowHandle, QPoint) override {}
    bool Adopt(TWindowHandle, TWindowHandle, QPoint) override { return false; }
    void Release(TWindowHandle) override {}
    void MoveResize(TWindowHandle, const QRect&) override {}
    void Raise(TWindowHandle) override {}
    void PostClose(TWindowHandle) override {}
    void SetInputFocus(TWindowHandle) override {}
    TWindowHandle InputFocus() override { return 0; }
    bool HasInputFocus(TWindowHandle) override { return false; }
    void FocusOnClick(TWindowHandle, TWindowHandle) override {}
    void StopFocusOnClick(TWindowHandle) override {}
    TWindowHandle ActiveWindow() override { return 0; }
    TWindowHandle ScreenRoot() override { return 0; }
    void PostKeyToWindow(TWindowHandle, int, TShiftState, bool) override {}
    void SendKeyWithModifier(TWindowHandle, int, int) override {}
    void PostNativeKey(TWindowHandle, quint32, quint32) override {}
    bool SameClient(TWindowHandle a, TWindowHandle b) override { return a && a == b; }
};

} // namespace

TWindowSystem& TWindowSystem::Instance()
{
    static TWindowSystem* instance = [] () -> TWindowSystem* {
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            if (TWindowSystem* x11 = TX11WindowSystem::Create())
                return x11;
        }
        return new TNullWindowSystem;
    }();
    return *instance;
}

} // namespace korvane::platform
