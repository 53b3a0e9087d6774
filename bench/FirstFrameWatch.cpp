#include "FirstFrameWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <time.h>


namespace korvane::bench {

namespace {

qint64 nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Windows come and go while they are watched: a request about one that has
// gone fails, and that is no reason to end the benchmark.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

FirstFrameWatch::FirstFrameWatch()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    int errorBase = 0;
    if (!XDamageQueryExtension(display, &m_damageEventBase, &errorBase)) {
        XCloseDisplay(display);
        return;
    }
    XSetErrorHandler(ignoreXError);
    m_pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    // New top-level windows: created, mapped and gone.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    m_display = display;
}

FirstFrameWatch::~FirstFrameWatch()
{
    if (m_display)
        XCloseDisplay(m_display);
}

qint64 FirstFrameWatch::pidOf(unsigned long window) const
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    qint64 pid = 0;
    if (XGetWindowProperty(m_display, window, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items == 1)
        pid = qint64(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

qint64 FirstFrameWatch::waitForFirstFrame(qint64 pid, int timeoutMs)
{
    if (!m_display)
        return 0;
    // A window is watched for drawing from its creation on, so that no frame
    // drawn right after the map can come before the watch.
    std::unordered_set<unsigned long> watched;
    unsigned long shown = 0; // the process's window, once mapped
    const qint64 endNs = nowNs() + qint64(timeoutMs) * 1000000;
    while (nowNs() < endNs) {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            const qint64 atNs = nowNs();
            if (event.type == CreateNotify) {
                const Window window = event.xcreatewindow.window;
                XDamageCreate(m_display, window, XDamageReportNonEmpty);
                watched.insert(window);
            } else if (event.type == MapNotify) {
                const Window window = event.xmap.window;
                if (watched.count(window) && pidOf(window) == pid)
                    shown = window;
            } else if (event.type == DestroyNotify) {
                watched.erase(event.xdestroywindow.window);
            } else if (event.type == m_damageEventBase + XDamageNotify) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                if (shown && damage.drawable == shown)
                    return atNs;
            }
        }
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        poll(&fd, 1, 5);
    }
    return 0;
}

} // namespace korvane::bench
