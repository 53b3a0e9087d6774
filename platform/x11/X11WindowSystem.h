#pragma once

// The X11 backend of the window system, on Qt's own X connection: windows
// Korvane hosts must be in that connection's save-set, or they would die with
// Korvane's windows instead of surviving as top-levels.

#include "platform/WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QSet>
#include <QSize>

#include <memory>

namespace korvane::platform {

class X11WindowSystem : public WindowSystem, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // nullptr when the application does not run on X11.
    static X11WindowSystem* Create();
    ~X11WindowSystem() override;

    bool IsAvailable() const override { return true; }

    WindowHandle GetProcessTopWindow(qint64 pid) override;
    WindowHandle FindProcessWindowByClass(qint64 pid, const QString& className) override;
    WindowHandle WaitForProcessTopWindow(qint64 pid, int timeoutMs, QSize parkSize) override;
    bool IsWindow(WindowHandle window) override;
    bool IsViewable(WindowHandle window) override;
    QString WindowTitle(WindowHandle window) override;
    QRect WindowRect(WindowHandle window) override;
    QList<WindowHandle> ChildWindows(WindowHandle window) override;
    WindowHandle FindProcessPopup(qint64 pid) override;
    QList<WindowHandle> ProcessWindows(qint64 pid) override;
    void WatchProcessWindows(qint64 pid, bool watch) override;
    void WatchWindow(WindowHandle window, bool watch) override;
    void PostButton(WindowHandle window, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos) override;
    void Move(WindowHandle window, QPoint pos) override;

    bool Adopt(WindowHandle window, WindowHandle parent, QPoint pos) override;
    void Release(WindowHandle window) override;
    void MoveResize(WindowHandle window, const QRect& rect) override;
    void Raise(WindowHandle window) override;
    void PostClose(WindowHandle window) override;

    void SetInputFocus(WindowHandle window) override;
    WindowHandle InputFocus() override;
    bool HasInputFocus(WindowHandle window) override;
    bool WatchedWindowHasFocus(WindowHandle window) override;
    void FocusOnClick(WindowHandle area, WindowHandle target) override;
    void StopFocusOnClick(WindowHandle area) override;
    WindowHandle ActiveWindow() override;
    WindowHandle ScreenRoot() override;

    void PostKeyToWindow(WindowHandle window, Qt::Key key, Qt::KeyboardModifiers modifiers) override;
    void SendKeyWithModifier(WindowHandle window, Qt::Key key, Qt::KeyboardModifiers modifiers) override;
    void PostNativeKey(WindowHandle window, quint32 nativeScanCode, quint32 nativeModifiers) override;
    void SendKeyToWindows(const QList<WindowHandle>& windows, Qt::Key key, Qt::KeyboardModifiers modifiers) override;
    void PostNativeKeyToWindows(const QList<WindowHandle>& windows, quint32 nativeScanCode,
                                quint32 nativeModifiers) override;
    bool SameClient(WindowHandle a, WindowHandle b) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Private;
    explicit X11WindowSystem(std::unique_ptr<Private> d);
    void candidate(WindowHandle window);
    bool take(WindowHandle window, qint64 pid);
    void watchRoot();
    // The focus may have moved: WatchedWindowHasFocus asks again, and
    // InputFocusChanged follows once the event loop runs, if it did move.
    void focusMoved();

    std::unique_ptr<Private> d;
};

} // namespace korvane::platform
