#include "platform/x11/X11WindowSystem.h"

#include "platform/DisplayStart.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
// Xlib's macros collide with ordinary names.
#undef InputFocus
#undef None
#undef Bool
#undef Status
#undef IsViewable
#undef IsUnmapped
#undef IsUnviewable

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

namespace korvane::platform {

namespace {

constexpr xcb_window_t kNone = 0;

template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// Qt's keys to X keysyms: the keysym of the key's unshifted face (Shift goes
// into the event's state), 0 for a key this backend does not type.
quint32 keysymFor(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return XK_KP_0 + static_cast<quint32>(key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return XK_KP_Multiply;
        case Qt::Key_Plus: return XK_KP_Add;
        case Qt::Key_Minus: return XK_KP_Subtract;
        case Qt::Key_Period: return XK_KP_Decimal;
        case Qt::Key_Slash: return XK_KP_Divide;
        case Qt::Key_Enter: return XK_KP_Enter;
        default: break;
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + static_cast<quint32>(key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return XK_F1 + static_cast<quint32>(key - Qt::Key_F1);
    switch (key) {
    // The printable keys of a US keyboard: Latin-1 keysyms are their characters.
    case Qt::Key_0: case Qt::Key_1: case Qt::Key_2: case Qt::Key_3: case Qt::Key_4:
    case Qt::Key_5: case Qt::Key_6: case Qt::Key_7: case Qt::Key_8: case Qt::Key_9:
    case Qt::Key_Space:
    case Qt::Key_Semicolon:
    case Qt::Key_Equal:
    case Qt::Key_Comma:
    case Qt::Key_Minus:
    case Qt::Key_Period:
    case Qt::Key_Slash:
    case Qt::Key_Backslash:
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
    case Qt::Key_Apostrophe:
        return static_cast<quint32>(key);
    case Qt::Key_QuoteLeft: return XK_grave;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_Return;
    case Qt::Key_Shift: return XK_Shift_L;
    case Qt::Key_Control: return XK_Control_L;
    case Qt::Key_Alt: return XK_Alt_L;
    case Qt::Key_Pause: return XK_Pause;
    case Qt::Key_CapsLock: return XK_Caps_Lock;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    default: return 0;
    }
}

quint16 stateFor(Qt::KeyboardModifiers modifiers)
{
    quint16 state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        state |= XCB_MOD_MASK_1;
    return state;
}

} // namespace

struct X11WindowSystem::Private {
    Display* display = nullptr;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t netWmPid = 0;
    xcb_atom_t wmClientLeader = 0;
    xcb_atom_t wmProtocols = 0;
    xcb_atom_t wmDeleteWindow = 0;
    xcb_atom_t netWmName = 0;
    xcb_atom_t utf8String = 0;
    xcb_atom_t netActiveWindow = 0;
    xcb_window_t activeWindow = 0;
    bool watchingRoot = false;
    xcb_atom_t targets = 0;
    xcb_atom_t timestamp = 0;
    xcb_window_t park = 0;
    // Processes whose main window is awaited, and the size to park it at.
    QHash<qint64, QSize> waiting;
    QHash<qint64, xcb_window_t> found;
    QSet<xcb_window_t> watched;
    // The loops of the waits in progress (a wait may run inside another),
    // woken the moment a window is found; each looks whether it was its own.
    QList<QEventLoop*> loops;
    // Processes whose top-level windows are reported as they come on screen.
    QHash<qint64, int> shownWatch;
    // Click-to-focus: the area grabbed and the window its clicks focus.
    QHash<xcb_window_t, xcb_window_t> clickFocus;
    // Other programs' windows whose fate and focus moves are reported (watchWindow).
    QSet<xcb_window_t> followed;
    // Where the keyboard focus is: the focus window and, while that is another
    // program's, the windows it lies in up to the first of ours. Asked for
    // again only after the server has reported a focus move.
    QList<xcb_window_t> focusPath;
    bool focusPathKnown = false;
    // The path inputFocusChanged last told of.
    QList<xcb_window_t> reportedFocusPath;
    bool focusReportScheduled = false;

    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, quint32 longLength = 1024)
    {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, longLength), nullptr));
        if (!reply || reply->type == XCB_NONE)
            return {};
        const int length = xcb_get_property_value_length(reply.get());
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    }

    bool hasProperty(xcb_window_t window, xcb_atom_t property)
    {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
        return reply && reply->type != XCB_NONE;
    }

    quint32 cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, bool* ok)
    {
        const QByteArray value = this->property(window, property, type, 1);
        *ok = value.size() >= 4;
        quint32 result = 0;
        if (*ok)
            std::memcpy(&result, value.constData(), 4);
        return result;
    }

    qint64 pidOf(xcb_window_t window)
    {
        bool ok = false;
        const quint32 pid = cardinal(window, netWmPid, XCB_ATOM_CARDINAL, &ok);
        return ok ? static_cast<qint64>(pid) : -1;
    }

    bool attributes(xcb_window_t window, bool* overrideRedirect, quint8* mapState)
    {
        Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        if (!reply)
            return false;
        if (overrideRedirect)
            *overrideRedirect = reply->override_redirect;
        if (mapState)
            *mapState = reply->map_state;
        return true;
    }

    // Children bottom to top, and the parent.
    QList<xcb_window_t> children(xcb_window_t window, xcb_window_t* parent = nullptr)
    {
        Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!reply)
            return {};
        if (parent)
            *parent = reply->parent;
        const xcb_window_t* list = xcb_query_tree_children(reply.get());
        return QList<xcb_window_t>(list, list + xcb_query_tree_children_length(reply.get()));
    }

    xcb_window_t parentOf(xcb_window_t window)
    {
        xcb_window_t parent = 0;
        children(window, &parent);
        return parent;
    }

    // A main window: the process's window with no owner. Toolkits also give the
    // process an unmapped client-leader window (its own leader), dialogs carry
    // WM_TRANSIENT_FOR and menus are override-redirect.
    bool isMainWindow(xcb_window_t window, qint64 pid)
    {
        if (pidOf(window) != pid)
            return false;
        bool overrideRedirect = false;
        if (!attributes(window, &overrideRedirect, nullptr) || overrideRedirect)
            return false;
        if (hasProperty(window, XCB_ATOM_WM_TRANSIENT_FOR))
            return false;
        bool ok = false;
        const quint32 leader = cardinal(window, wmClientLeader, XCB_ATOM_WINDOW, &ok);
        return !(ok && leader == window);
    }

    // Top-level windows from the top of the stack down; a window manager's
    // frame is looked into for the client window it holds.
    QList<xcb_window_t> topLevels()
    {
        QList<xcb_window_t> result;
        const QList<xcb_window_t> stack = children(root);
        for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
            result.append(*it);
            if (pidOf(*it) < 0) {
                for (xcb_window_t inner : children(*it))
                    result.append(inner);
            }
        }
        return result;
    }

    // A window this connection made: one of Qt's.
    bool ownWindow(xcb_window_t window) const
    {
        const xcb_setup_t* setup = xcb_get_setup(c);
        return (window & ~setup->resource_id_mask) == setup->resource_id_base;
    }

    // The events this connection asks for on another program's window: the
    // properties of a window that may be the one waited for, the fate and the
    // focus moves of a followed one.
    void selectEvents(xcb_window_t window)
    {
        quint32 mask = 0;
        if (watched.contains(window))
            mask |= XCB_EVENT_MASK_PROPERTY_CHANGE;
        if (followed.contains(window))
            mask |= XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;
        // The window may be gone already: nothing to select then, and nothing to report.
        quietly(xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask));
    }

    // Drops the server's complaint, should the request fail (a window that
    // has gone meanwhile): nobody waits for the answer.
    void quietly(xcb_void_cookie_t cookie) { xcb_discard_reply(c, cookie.sequence); }

    // A press and release of a key, sent to window with event mask 0: delivered
    // to the window's owner whatever it selected. The toolkit reads keys
    // through its input extension and drops core key events that were sent
    // with a mask. Not flushed.
    void sendKey(xcb_window_t window, xcb_keycode_t keycode, quint16 state)
    {
        xcb_key_press_event_t key{};
        key.detail = keycode;
        key.time = XCB_CURRENT_TIME;
        key.root = root;
        key.event = window;
        key.child = XCB_NONE;
        key.same_screen = 1;
        key.state = state;
        for (const quint8 type : {quint8(XCB_KEY_PRESS), quint8(XCB_KEY_RELEASE)}) {
            key.response_type = type;
            quietly(xcb_send_event_checked(c, 1, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&key)));
        }
    }

    const QList<xcb_window_t>& currentFocusPath()
    {
        if (!focusPathKnown) {
            focusPath.clear();
            Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            // None (0) and PointerRoot (1): no window holds the keyboard.
            xcb_window_t window = reply ? reply->focus : 0;
            for (int depth = 0; window > 1 && depth < 64; ++depth) {
                focusPath.append(window);
                if (window == root || ownWindow(window))
                    break;
                window = parentOf(window);
            }
            focusPathKnown = true;
        }
        return focusPath;
    }

    void flush() { xcb_flush(c); }
};

X11WindowSystem* X11WindowSystem::create()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !x11->display())
        return nullptr;
    auto d = std::make_unique<Private>();
    d->display = x11->display();
    d->c = x11->connection();
    d->root = xcb_setup_roots_iterator(xcb_get_setup(d->c)).data->root;
    // Made while the first window is: every question goes out before the
    // first answer is waited for, one round trip to the X server for all.
    const std::pair<xcb_atom_t*, const char*> atoms[] = {
        {&d->netWmPid, "_NET_WM_PID"},
        {&d->wmClientLeader, "WM_CLIENT_LEADER"},
        {&d->wmProtocols, "WM_PROTOCOLS"},
        {&d->wmDeleteWindow, "WM_DELETE_WINDOW"},
        {&d->netWmName, "_NET_WM_NAME"},
        {&d->utf8String, "UTF8_STRING"},
        {&d->netActiveWindow, "_NET_ACTIVE_WINDOW"},
        {&d->targets, "TARGETS"},
        {&d->timestamp, "TIMESTAMP"},
    };
    xcb_intern_atom_cookie_t atomCookies[std::size(atoms)];
    for (std::size_t i = 0; i < std::size(atoms); ++i)
        atomCookies[i] = xcb_intern_atom(d->c, 0, static_cast<quint16>(std::strlen(atoms[i].second)), atoms[i].second);
    // The window manager announces the active window on the root; keep
    // whatever this connection (Qt) already listens to there.
    const xcb_get_window_attributes_cookie_t attrsCookie = xcb_get_window_attributes(d->c, d->root);
    for (std::size_t i = 0; i < std::size(atoms); ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(d->c, atomCookies[i], nullptr));
        *atoms[i].first = reply ? reply->atom : 0;
    }
    Reply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(d->c, attrsCookie, nullptr));
    // Xlib reads the keyboard map on its first key look-up: now, rather than
    // with the first key typed into twenty sessions.
    XKeysymToKeycode(d->display, XK_Return);
    const quint32 mask = (attrs ? attrs->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(d->c, d->root, XCB_CW_EVENT_MASK, &mask);
    d->flush();
    return new X11WindowSystem(std::move(d));
}

X11WindowSystem::X11WindowSystem(std::unique_ptr<Private> privateData) : d(std::move(privateData))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11WindowSystem::~X11WindowSystem()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

WindowHandle X11WindowSystem::processTopWindow(qint64 pid)
{
    for (xcb_window_t window : d->topLevels()) {
        if (d->isMainWindow(window, pid))
            return window;
    }
    return 0;
}

WindowHandle X11WindowSystem::findProcessWindowByClass(qint64 pid, const QString& className)
{
    for (xcb_window_t window : d->topLevels()) {
        if (d->pidOf(window) != pid)
            continue;
        // WM_CLASS holds "instance\0class\0"; the title stands in for classes
        // that toolkits do not set apart (a settings box shares its program's class).
        const QList<QByteArray> names = d->property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
        for (const QByteArray& name : names) {
            if (!name.isEmpty() && QString::fromLocal8Bit(name) == className)
                return window;
        }
        if (windowTitle(window) == className)
            return window;
    }
    return 0;
}

void X11WindowSystem::candidate(WindowHandle window)
{
    const qint64 pid = d->pidOf(static_cast<xcb_window_t>(window));
    if (pid < 0 || !d->waiting.contains(pid) || d->found.contains(pid))
        return;
    if (d->isMainWindow(static_cast<xcb_window_t>(window), pid))
        take(window, pid);
}

bool X11WindowSystem::take(WindowHandle handle, qint64 pid)
{
    const auto window = static_cast<xcb_window_t>(handle);
    const QSize size = d->waiting.value(pid);
    if (size.isValid()) {
        bool overrideRedirect = false;
        quint8 mapState = XCB_MAP_STATE_UNMAPPED;
        // Only a window the window manager has not seen yet can be moved away
        // silently; a mapped one is withdrawn properly when it is adopted.
        if (d->attributes(window, &overrideRedirect, &mapState) && mapState == XCB_MAP_STATE_UNMAPPED &&
            d->parentOf(window) == d->root) {
            if (!d->park) {
                d->park = xcb_generate_id(d->c);
                const quint32 values[] = {1};
                xcb_create_window(d->c, XCB_COPY_FROM_PARENT, d->park, d->root, -10000, -10000, 4000, 3000, 0,
                                  XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                                  values);
            }
            xcb_reparent_window(d->c, window, d->park, 0, 0);
            const quint32 geometry[] = {static_cast<quint32>(size.width()), static_cast<quint32>(size.height())};
            xcb_configure_window(d->c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, geometry);
            xcb_change_save_set(d->c, XCB_SET_MODE_INSERT, window);
            d->flush();
        }
    }
    d->found.insert(pid, window);
    for (QEventLoop* loop : std::as_const(d->loops))
        loop->quit();
    return true;
}

void X11WindowSystem::watchRoot()
{
    if (d->watchingRoot)
        return;
    // Keep whatever this connection (Qt) already listens to on the root window.
    Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(d->c, xcb_get_window_attributes(d->c, d->root), nullptr));
    const quint32 mask = (attrs ? attrs->your_event_mask : 0) | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(d->c, d->root, XCB_CW_EVENT_MASK, &mask);
    d->flush();
    d->watchingRoot = true;
}

QList<WindowHandle> X11WindowSystem::processWindows(qint64 pid)
{
    QList<WindowHandle> result;
    for (xcb_window_t window : d->topLevels()) {
        bool overrideRedirect = false;
        quint8 mapState = XCB_MAP_STATE_UNMAPPED;
        if (d->pidOf(window) == pid && d->attributes(window, &overrideRedirect, &mapState) && !overrideRedirect &&
            mapState == XCB_MAP_STATE_VIEWABLE)
            result.append(window);
    }
    return result;
}

void X11WindowSystem::watchProcessWindows(qint64 pid, bool watch)
{
    if (watch) {
        watchRoot();
        ++d->shownWatch[pid];
    } else if (d->shownWatch.contains(pid) && --d->shownWatch[pid] <= 0) {
        d->shownWatch.remove(pid);
    }
}

WindowHandle X11WindowSystem::waitForProcessTopWindow(qint64 pid, int timeoutMs, QSize parkSize)
{
    watchRoot();
    d->waiting.insert(pid, parkSize);
    d->found.remove(pid);

    // A window made before we listened is found by looking.
    if (const WindowHandle existing = processTopWindow(pid))
        take(existing, pid);

    if (!d->found.contains(pid)) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        // A property set before our selection took effect sends no event: look again now and then.
        QTimer look;
        connect(&look, &QTimer::timeout, &loop, [&] {
            if (const WindowHandle late = processTopWindow(pid))
                take(late, pid);
        });
        d->loops.append(&loop);
        deadline.start(timeoutMs);
        look.start(50);
        while (!d->found.contains(pid) && deadline.isActive())
            loop.exec();
        d->loops.removeOne(&loop);
    }
    const WindowHandle result = d->found.value(pid, 0);
    d->waiting.remove(pid);
    d->found.remove(pid);
    if (d->waiting.isEmpty()) {
        const QSet<xcb_window_t> watched = std::exchange(d->watched, {});
        for (xcb_window_t window : watched)
            d->selectEvents(window); // nothing, unless it is followed
        d->flush();
    }
    return result;
}

bool X11WindowSystem::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(result);
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    switch (event->response_type & ~0x80) {
    case XCB_CREATE_NOTIFY: {
        if (d->waiting.isEmpty())
            return false;
        auto* create = reinterpret_cast<xcb_create_notify_event_t*>(event);
        if (create->parent != d->root || create->override_redirect)
            return false;
        // Our own windows are not searched: selecting events on them here
        // would replace the events Qt listens to on them.
        const xcb_setup_t* setup = xcb_get_setup(d->c);
        if ((create->window & ~setup->resource_id_mask) == setup->resource_id_base)
            return false;
        // Its properties may not be set yet: listen for them.
        d->watched.insert(create->window);
        d->selectEvents(create->window);
        d->flush();
        candidate(create->window);
        return false;
    }
    case XCB_MAP_NOTIFY: {
        auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (map->event != d->root || map->override_redirect || d->shownWatch.isEmpty())
            return false;
        // Under a window manager the window mapped on the root is its frame,
        // and the program's window lies inside it.
        QList<xcb_window_t> candidates{map->window};
        for (int depth = 0; depth < 2 && !candidates.isEmpty(); ++depth) {
            QList<xcb_window_t> inner;
            for (xcb_window_t window : std::as_const(candidates)) {
                const qint64 pid = d->pidOf(window);
                if (pid >= 0) {
                    if (d->shownWatch.contains(pid))
                        Q_EMIT processWindowShown(window, pid);
                    continue;
                }
                inner += d->children(window);
            }
            candidates = inner;
        }
        return false;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (property->window == d->root) {
            if (property->atom == d->netActiveWindow) {
                const xcb_window_t active = static_cast<xcb_window_t>(activeWindow());
                if (active != d->activeWindow) {
                    d->activeWindow = active;
                    Q_EMIT activeWindowChanged(active);
                }
            }
            return false;
        }
        if (d->watched.contains(property->window) && !d->waiting.isEmpty())
            candidate(property->window);
        return false;
    }
    case XCB_BUTTON_PRESS: {
        auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
        const auto it = d->clickFocus.constFind(press->event);
        if (it == d->clickFocus.constEnd())
            return false;
        setInputFocus(it.value());
        // The click goes on to the window under the pointer.
        xcb_allow_events(d->c, XCB_ALLOW_REPLAY_POINTER, press->time);
        d->flush();
        Q_EMIT clickedInto(press->event, press->time);
        return true;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        // Focus In and Out events share their layout.
        auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(event);
        // Grabs (menus) move no focus.
        if (focus->mode != XCB_NOTIFY_MODE_NORMAL && focus->mode != XCB_NOTIFY_MODE_WHILE_GRABBED)
            return false;
        // A move into or out of a followed window (or a window inside it)
        // reaches that window, as any move among ours reaches one of ours.
        focusMoved();
        // The virtual kinds go to windows the focus only passed through, the
        // pointer kinds follow the pointer.
        if ((event->response_type & ~0x80) != XCB_FOCUS_IN || !d->ownWindow(focus->event))
            return false;
        if (focus->detail != XCB_NOTIFY_DETAIL_ANCESTOR && focus->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
            focus->detail != XCB_NOTIFY_DETAIL_NONLINEAR)
            return false;
        Q_EMIT focusArrived(focus->event, focus->detail == XCB_NOTIFY_DETAIL_INFERIOR);
        return false;
    }
    case XCB_UNMAP_NOTIFY: {
        auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        // Reported to the window itself; the root's copy of a top-level's is not counted twice.
        if (unmap->event == unmap->window && d->followed.contains(unmap->window))
            Q_EMIT windowHidden(unmap->window);
        return false;
    }
    case XCB_DESTROY_NOTIFY: {
        auto* destroy = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        if (destroy->event == destroy->window && d->followed.remove(destroy->window))
            Q_EMIT windowDestroyed(destroy->window);
        return false;
    }
    case XCB_SELECTION_REQUEST: {
        auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
        const bool contents = request->target != d->targets && request->target != d->timestamp;
        // Qt answers it as soon as this returns.
        Q_EMIT selectionRequested(request->requestor, contents);
        return false;
    }
    default:
        return false;
    }
}

bool X11WindowSystem::isWindow(WindowHandle window)
{
    return window && d->attributes(static_cast<xcb_window_t>(window), nullptr, nullptr);
}

bool X11WindowSystem::isViewable(WindowHandle window)
{
    quint8 mapState = XCB_MAP_STATE_UNMAPPED;
    return window && d->attributes(static_cast<xcb_window_t>(window), nullptr, &mapState) &&
           mapState == XCB_MAP_STATE_VIEWABLE;
}

QString X11WindowSystem::windowTitle(WindowHandle window)
{
    const QByteArray utf8 = d->property(static_cast<xcb_window_t>(window), d->netWmName, d->utf8String);
    if (!utf8.isEmpty())
        return QString::fromUtf8(utf8);
    return QString::fromLocal8Bit(d->property(static_cast<xcb_window_t>(window), XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
}

QRect X11WindowSystem::windowRect(WindowHandle handle)
{
    const auto window = static_cast<xcb_window_t>(handle);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(d->c, xcb_get_geometry(d->c, window), nullptr));
    if (!geometry)
        return {};
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        d->c, xcb_translate_coordinates(d->c, window, d->root, 0, 0), nullptr));
    if (!origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

QList<WindowHandle> X11WindowSystem::childWindows(WindowHandle window)
{
    QList<WindowHandle> result;
    for (xcb_window_t child : d->children(static_cast<xcb_window_t>(window)))
        result.append(child);
    return result;
}

WindowHandle X11WindowSystem::findProcessPopup(qint64 pid)
{
    const QList<xcb_window_t> stack = d->children(d->root);
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        bool overrideRedirect = false;
        quint8 mapState = XCB_MAP_STATE_UNMAPPED;
        if (d->attributes(*it, &overrideRedirect, &mapState) && overrideRedirect &&
            mapState == XCB_MAP_STATE_VIEWABLE && d->pidOf(*it) == pid)
            return *it;
    }
    return 0;
}

void X11WindowSystem::postButton(WindowHandle handle, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                 QPoint pos)
{
    int number = 0;
    switch (button) {
    case Qt::LeftButton: number = 1; break;
    case Qt::MiddleButton: number = 2; break;
    case Qt::RightButton: number = 3; break;
    default: return;
    }
    const auto window = static_cast<xcb_window_t>(handle);
    if (!isWindow(handle))
        return;
    const QRect onScreen = windowRect(handle);
    // Toolkits such as GTK follow the pointer by its crossing events and drop
    // a press on a window they believe the pointer is not over: the pointer
    // "enters" the window and its program's outer windows first.
    for (xcb_window_t inside = window; inside != d->root && inside != XCB_NONE && sameClient(inside, window);
         inside = d->parentOf(inside)) {
        const QRect area = windowRect(inside);
        xcb_enter_notify_event_t enter{};
        enter.response_type = XCB_ENTER_NOTIFY;
        enter.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        enter.time = XCB_CURRENT_TIME;
        enter.root = d->root;
        enter.event = inside;
        enter.child = XCB_NONE;
        enter.root_x = static_cast<qint16>(onScreen.x() + pos.x());
        enter.root_y = static_cast<qint16>(onScreen.y() + pos.y());
        enter.event_x = static_cast<qint16>(enter.root_x - area.x());
        enter.event_y = static_cast<qint16>(enter.root_y - area.y());
        enter.mode = XCB_NOTIFY_MODE_NORMAL;
        enter.same_screen_focus = 2; // same screen, no focus
        xcb_send_event(d->c, 1, inside, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&enter));
    }
    xcb_button_press_event_t press{};
    press.detail = static_cast<xcb_button_t>(number);
    press.time = XCB_CURRENT_TIME;
    press.root = d->root;
    press.event = window;
    press.child = XCB_NONE;
    press.event_x = static_cast<qint16>(pos.x());
    press.event_y = static_cast<qint16>(pos.y());
    press.root_x = static_cast<qint16>(onScreen.x() + pos.x());
    press.root_y = static_cast<qint16>(onScreen.y() + pos.y());
    press.same_screen = 1;
    press.state = stateFor(modifiers);
    press.response_type = XCB_BUTTON_PRESS;
    xcb_send_event(d->c, 1, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&press));
    press.response_type = XCB_BUTTON_RELEASE;
    press.state |= static_cast<quint16>(XCB_BUTTON_MASK_1 << (number - 1));
    xcb_send_event(d->c, 1, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&press));
    d->flush();
}

void X11WindowSystem::move(WindowHandle window, QPoint pos)
{
    const quint32 values[] = {static_cast<quint32>(pos.x()), static_cast<quint32>(pos.y())};
    xcb_configure_window(d->c, static_cast<xcb_window_t>(window), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    d->flush();
}

bool X11WindowSystem::adopt(WindowHandle handle, WindowHandle parentHandle, QPoint pos)
{
    const auto window = static_cast<xcb_window_t>(handle);
    const auto parent = static_cast<xcb_window_t>(parentHandle);
    bool overrideRedirect = false;
    quint8 mapState = XCB_MAP_STATE_UNMAPPED;
    if (!d->attributes(window, &overrideRedirect, &mapState))
        return false;
    xcb_window_t current = d->parentOf(window);
    if (current != d->park && current != parent && (mapState != XCB_MAP_STATE_UNMAPPED || current != d->root)) {
        // A window the window manager manages must be withdrawn first, or the
        // manager keeps it unmapped in its own idea of where it lives.
        xcb_unmap_window(d->c, window);
        xcb_unmap_notify_event_t unmap{};
        unmap.response_type = XCB_UNMAP_NOTIFY;
        unmap.event = d->root;
        unmap.window = window;
        xcb_send_event(d->c, 0, d->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&unmap));
        d->flush();
        QElapsedTimer timer;
        timer.start();
        while (d->parentOf(window) != d->root && timer.elapsed() < 1000) {
            QThread::msleep(5);
            QCoreApplication::processEvents();
        }
    }
    xcb_reparent_window(d->c, window, parent, static_cast<qint16>(pos.x()), static_cast<qint16>(pos.y()));
    xcb_change_save_set(d->c, XCB_SET_MODE_INSERT, window);
    xcb_map_window(d->c, window);
    d->flush();
    return true;
}

void X11WindowSystem::release(WindowHandle handle)
{
    const auto window = static_cast<xcb_window_t>(handle);
    if (!isWindow(handle))
        return;
    xcb_unmap_window(d->c, window);
    xcb_reparent_window(d->c, window, d->root, 0, 0);
    xcb_change_save_set(d->c, XCB_SET_MODE_DELETE, window);
    d->flush();
}

void X11WindowSystem::moveResize(WindowHandle window, const QRect& rect)
{
    const quint32 values[] = {static_cast<quint32>(rect.x()), static_cast<quint32>(rect.y()),
                              static_cast<quint32>(qMax(1, rect.width())), static_cast<quint32>(qMax(1, rect.height()))};
    xcb_configure_window(d->c, static_cast<xcb_window_t>(window),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    d->flush();
}

void X11WindowSystem::raise(WindowHandle window)
{
    const quint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(d->c, static_cast<xcb_window_t>(window), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    d->flush();
}

void X11WindowSystem::postClose(WindowHandle handle)
{
    const auto window = static_cast<xcb_window_t>(handle);
    const QByteArray protocols = d->property(window, d->wmProtocols, XCB_ATOM_ATOM);
    bool deletable = false;
    for (int i = 0; i + 4 <= protocols.size(); i += 4) {
        xcb_atom_t atom = 0;
        std::memcpy(&atom, protocols.constData() + i, 4);
        deletable = deletable || atom == d->wmDeleteWindow;
    }
    // Without the protocol a program has no polite way to be asked; it is
    // never killed from here.
    if (!deletable)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = d->wmProtocols;
    message.data.data32[0] = d->wmDeleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(d->c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    d->flush();
}

void X11WindowSystem::setInputFocus(WindowHandle handle)
{
    const auto window = static_cast<xcb_window_t>(handle);
    quint8 mapState = XCB_MAP_STATE_UNMAPPED;
    // Focusing a window that cannot be seen is an error on X.
    if (!d->attributes(window, nullptr, &mapState) || mapState != XCB_MAP_STATE_VIEWABLE)
        return;
    xcb_set_input_focus(d->c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    d->flush();
    focusMoved();
}

WindowHandle X11WindowSystem::inputFocus()
{
    Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(d->c, xcb_get_input_focus(d->c), nullptr));
    return reply ? reply->focus : 0;
}

bool X11WindowSystem::hasInputFocus(WindowHandle window)
{
    xcb_window_t focus = static_cast<xcb_window_t>(inputFocus());
    for (int depth = 0; focus > 1 && focus != d->root && depth < 64; ++depth) {
        if (focus == window)
            return true;
        focus = d->parentOf(focus);
    }
    return false;
}

bool X11WindowSystem::watchedWindowHasFocus(WindowHandle window)
{
    return window && d->currentFocusPath().contains(static_cast<xcb_window_t>(window));
}

void X11WindowSystem::focusMoved()
{
    d->focusPathKnown = false;
    if (d->focusReportScheduled)
        return;
    d->focusReportScheduled = true;
    // Once the events that came with this one are in: a click moves the focus
    // through several windows at once.
    QTimer::singleShot(0, this, [this] {
        d->focusReportScheduled = false;
        const QList<xcb_window_t> path = d->currentFocusPath();
        if (path == d->reportedFocusPath)
            return;
        d->reportedFocusPath = path;
        Q_EMIT inputFocusChanged();
    });
}

void X11WindowSystem::watchWindow(WindowHandle handle, bool watch)
{
    const auto window = static_cast<xcb_window_t>(handle);
    // Our own windows keep the events Qt chose for them.
    if (!window || d->ownWindow(window))
        return;
    if (watch ? d->followed.contains(window) : !d->followed.contains(window))
        return;
    if (watch)
        d->followed.insert(window);
    else
        d->followed.remove(window);
    d->selectEvents(window);
    d->flush();
    // Its focus moves were not reported until now.
    if (watch)
        focusMoved();
}

void X11WindowSystem::activateTopLevel(WindowHandle handle)
{
    // Source 2 ("pager"): the user asked for it elsewhere, so window managers
    // that hold back requests from applications still follow it.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(handle);
    message.type = d->netActiveWindow;
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = 0;
    xcb_send_event(d->c, 0, d->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    d->flush();
}

WindowHandle X11WindowSystem::activeWindow()
{
    const QByteArray value = d->property(d->root, d->netActiveWindow, XCB_ATOM_WINDOW);
    if (value.size() < 4)
        return 0;
    xcb_window_t window = 0;
    std::memcpy(&window, value.constData(), 4);
    return window;
}

WindowHandle X11WindowSystem::screenRoot()
{
    return d->root;
}

void X11WindowSystem::focusOnClick(WindowHandle area, WindowHandle target)
{
    const auto window = static_cast<xcb_window_t>(area);
    d->clickFocus.insert(window, static_cast<xcb_window_t>(target));
    xcb_grab_button(d->c, 0, window, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                    XCB_NONE, XCB_BUTTON_INDEX_ANY, XCB_MOD_MASK_ANY);
    d->flush();
}

void X11WindowSystem::stopFocusOnClick(WindowHandle area)
{
    const auto window = static_cast<xcb_window_t>(area);
    if (!d->clickFocus.remove(window))
        return;
    xcb_ungrab_button(d->c, XCB_BUTTON_INDEX_ANY, window, XCB_MOD_MASK_ANY);
    d->flush();
}

void X11WindowSystem::postNativeKey(WindowHandle window, quint32 nativeScanCode, quint32 nativeModifiers)
{
    postNativeKeyToWindows({window}, nativeScanCode, nativeModifiers);
}

void X11WindowSystem::postNativeKeyToWindows(const QList<WindowHandle>& windows, quint32 nativeScanCode,
                                             quint32 nativeModifiers)
{
    if (!nativeScanCode)
        return;
    // Nothing asks whether the windows still exist: the server passes over
    // one that has gone, and a question per window would cost a round trip each.
    for (const WindowHandle window : windows) {
        if (window)
            d->sendKey(static_cast<xcb_window_t>(window), static_cast<xcb_keycode_t>(nativeScanCode),
                       static_cast<quint16>(nativeModifiers));
    }
    d->flush();
}

bool X11WindowSystem::sameClient(WindowHandle a, WindowHandle b)
{
    // The server hands every connection its own range of resource ids: the
    // bits above the id mask name the client.
    const quint32 mask = xcb_get_setup(d->c)->resource_id_mask;
    return a && b && (a & ~WindowHandle(mask)) == (b & ~WindowHandle(mask));
}

void X11WindowSystem::postKeyToWindow(WindowHandle window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    sendKeyWithModifier(window, key, modifiers);
    // Give the target's answer (a paste request, say) a chance to be served.
    QCoreApplication::processEvents();
}

void X11WindowSystem::sendKeyWithModifier(WindowHandle window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    sendKeyToWindows({window}, key, modifiers);
}

void X11WindowSystem::sendKeyToWindows(const QList<WindowHandle>& windows, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    const quint32 keysym = keysymFor(key, modifiers);
    if (!keysym)
        return;
    postNativeKeyToWindows(windows, XKeysymToKeycode(d->display, keysym), stateFor(modifiers));
}

QString x11DisplayProblem(const QByteArray& display)
{
    if (display.isEmpty())
        return QCoreApplication::translate("korvane::platform",
                                           "korvane: no X11 display: DISPLAY is not set. Korvane needs an X server "
                                           "(in a Wayland session XWayland) to show its windows and host its sessions.");
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const int failure = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (failure == 0)
        return {};
    return QCoreApplication::translate("korvane::platform",
                                       "korvane: cannot connect to the X11 display \"%1\". Korvane needs an X server "
                                       "(in a Wayland session XWayland) to show its windows and host its sessions.")
        .arg(QString::fromLocal8Bit(display));
}

} // namespace korvane::platform
