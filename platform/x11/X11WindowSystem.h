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

class TX11WindowSystem : public TWindowSystem, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // nullptr when the application does not run on X11.
    static TX11WindowSystem* Create();
    ~TX11WindowSystem() override;

    bool IsAvailable() const override { return true; }

    TWindowHandle GetProcessTopWindow(qint64 pid) override;
    TWindowHandle FindProcessWindowByClass(qint64 pid, const QString& className) override;
    TWindowHandle WaitForProcessTopWindow(qint64 pid, int timeoutMs, QSize parkSize) override;
    bool IsWindow(TWindowHandle window) override;
    bool IsViewable(TWindowHandle window) override;
    QString WindowTitle(TWindowHandle window) override;
    QRect WindowRect(TWindowHandle window) override;
    QList<TWindowHandle> ChildWindows(TWindowHandle window) override;
    TWindowHandle FindProcessPopup(qint64 pid) override;
    QList<TWindowHandle> ProcessWindows(qint64 pid) override;
    void WatchProcessWindows(qint64 pid, bool watch) override;
    void PostButton(TWindowHandle window, int button, TShiftState shift, QPoint pos) override;
    void Move(TWindowHandle window, QPoint pos) override;

    bool Adopt(TWindowHandle window, TWindowHandle parent, QPoint pos) override;
    void Release(TWindowHandle window) override;
    void MoveResize(TWindowHandle window, const QRect& rect) override;
    void Raise(TWindowHandle window) override;
    void PostClose(TWindowHandle window) override;

    void SetInputFocus(TWindowHandle window) override;
    TWindowHandle InputFocus() override;
    bool HasInputFocus(TWindowHandle window) override;
    void FocusOnClick(TWindowHandle area, TWindowHandle target) override;
    void StopFocusOnClick(TWindowHandle area) override;
    TWindowHandle ActiveWindow() override;
    TWindowHandle ScreenRoot() override;

    void PostKeyToWindow(TWindowHandle window, int key, TShiftState shift, bool extended) override;
    void SendKeyWithModifier(TWindowHandle window, int key, int modifierKey) override;
    void PostNativeKey(TWindowHandle window, quint32 nativeScanCode, quint32 nativeModifiers) override;
    bool SameClient(TWindowHandle a, TWindowHandle b) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Private;
    explicit TX11WindowSystem(std::unique_ptr<Private> d);
    void Candidate(TWindowHandle window);
    bool Take(TWindowHandle window, qint64 pid);
    void WatchRoot();

    std::unique_ptr<Private> d;
};

} // namespace korvane::platform
