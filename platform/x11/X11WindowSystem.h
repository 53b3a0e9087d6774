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
    static X11WindowSystem* create();
    ~X11WindowSystem() override;

    bool isAvailable() const override { return true; }

    WindowHandle processTopWindow(qint64 pid) override;
    WindowHandle findProcessWindowByClass(qint64 pid, const QString& className) override;
    WindowHandle waitForProcessTopWindow(qint64 pid, int timeoutMs, QSize parkSize) override;
    bool isWindow(WindowHandle window) override;
    bool isViewable(WindowHandle window) override;
    QString windowTitle(WindowHandle window) override;
    QRect windowRect(WindowHandle window) override;
    QList<WindowHandle> childWindows(WindowHandle window) override;
    WindowHandle findProcessPopup(qint64 pid) override;
    QList<WindowHandle> processWindows(qint64 pid) override;
    void watchProcessWindows(qint64 pid, bool watch) override;
    void watchWindow(WindowHandle window, bool watch) override;
    void postButton(WindowHandle window, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos) override;
    void move(WindowHandle window, QPoint pos) override;

    bool adopt(WindowHandle window, WindowHandle parent, QPoint pos) override;
    void release(WindowHandle window) override;
    void moveResize(WindowHandle window, const QRect& rect) override;
    void raise(WindowHandle window) override;
    void postClose(WindowHandle window) override;

    void setInputFocus(WindowHandle window) override;
    WindowHandle inputFocus() override;
    bool hasInputFocus(WindowHandle window) override;
    bool watchedWindowHasFocus(WindowHandle window) override;
    void focusOnClick(WindowHandle area, WindowHandle target) override;
    void stopFocusOnClick(WindowHandle area) override;
    WindowHandle activeWindow() override;
    void activateTopLevel(WindowHandle window) override;
    WindowHandle screenRoot() override;

    void postKeyToWindow(WindowHandle window, Qt::Key key, Qt::KeyboardModifiers modifiers) override;
    void sendKeyWithModifier(WindowHandle window, Qt::Key key, Qt::KeyboardModifiers modifiers) override;
    void postNativeKey(WindowHandle window, quint32 nativeScanCode, quint32 nativeModifiers) override;
    void sendKeyToWindows(const QList<WindowHandle>& windows, Qt::Key key, Qt::KeyboardModifiers modifiers) override;
    void postNativeKeyToWindows(const QList<WindowHandle>& windows, quint32 nativeScanCode,
                                quint32 nativeModifiers) override;
    bool sameClient(WindowHandle a, WindowHandle b) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Private;
    explicit X11WindowSystem(std::unique_ptr<Private> d);
    void candidate(WindowHandle window);
    bool take(WindowHandle window, qint64 pid);
    void watchRoot();
    // The focus may have moved: watchedWindowHasFocus asks again, and
    // inputFocusChanged follows once the event loop runs, if it did move.
    void focusMoved();

    std::unique_ptr<Private> d;
};

} // namespace korvane::platform
