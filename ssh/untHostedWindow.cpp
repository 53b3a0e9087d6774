/*
 * Helpers for hosted session windows. One fills a widget's background with a solid colour. The
 * other gives the keyboard to the window handle that target returns, whenever the user clicks into
 * area or window becomes the active sub-window. A click first makes window active, so both paths
 * end in the same give step, and that step does nothing while target returns no handle.
 */
#include "ssh/untHostedWindow.h"

#include "shell/TSessionHost.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace korvane {

using platform::TWindowHandle;
using platform::TWindowSystem;

void SetBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Without auto-fill, the palette's Window colour is never painted.
    widget->setAutoFillBackground(true);
}

void HandKeyboardToHostedWindow(QMdiSubWindow* window, TSessionHost& host, QWidget* area,
                                std::function<TWindowHandle()> target)
{
    TWindowSystem* ws = &TWindowSystem::Instance();
    TSessionHost* owner = &host;
    auto give = [window, owner, target, ws] {
        const TWindowHandle handle = target();
        if (!handle)
            return;
        const auto top = static_cast<TWindowHandle>(window->window()->winId());
        // The condition holds only while target still returns this handle and window is the client
        // area's active sub-window.
        ws->SettleInputFocus(window, handle, top, [window, owner, target, handle] {
            return target() == handle && owner->ClientArea()->activeSubWindow() == window;
        });
    };
    QObject::connect(ws, &TWindowSystem::ClickedInto, window,
                     [window, owner, area, target, give](TWindowHandle clicked) {
                         if (clicked != area->winId() || !target())
                             return;
                         owner->ClientArea()->setActiveSubWindow(window);
                         give();
                     });
    QObject::connect(host.ClientArea(), &QMdiArea::subWindowActivated, window, [window, give](QMdiSubWindow* active) {
        if (active == window)
            give();
    });
}

} // namespace korvane
