// SPDX-License-Identifier: MIT
// Bringing a window in front of the user on X11, through the window manager's
// EWMH requests on Qt's own connection, or by itself where none runs.
#include "platform/BringToFront.h"

#include "platform/X11.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/sync.h>
#include <xcb/xcb.h>
#include <xcb/xinerama.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// EWMH source indication "pager": the request comes on the user's behalf, so
// the window manager applies no focus-stealing prevention. That is what an
// alarm the user armed needs; the stay-on-top hint alone loses to another
// program's focused fullscreen window, to another workspace and to a
// minimised state.
constexpr quint32 sourcePager = 2;
constexpr quint32 allDesktops = 0xFFFFFFFF;
constexpr quint32 stateRemove = 0;
constexpr quint32 stateAdd = 1;

struct Atoms {
    xcb_atom_t currentDesktop, wmDesktop, activeWindow, supportingWmCheck, supported, wmState, netWmState,
        shaded, hidden, fullScreen, maximizedVert, maximizedHorz, above, frameExtents, moveResize;
};

const Atoms &atomsOf(xcb_connection_t *c)
{
    static const Atoms atoms = [c] {
        const char *names[] = {"_NET_CURRENT_DESKTOP",       "_NET_WM_DESKTOP",
                               "_NET_ACTIVE_WINDOW",         "_NET_SUPPORTING_WM_CHECK",
                               "_NET_SUPPORTED",             "WM_STATE",
                               "_NET_WM_STATE",              "_NET_WM_STATE_SHADED",
                               "_NET_WM_STATE_HIDDEN",       "_NET_WM_STATE_FULLSCREEN",
                               "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                               "_NET_WM_STATE_ABOVE",        "_NET_FRAME_EXTENTS",
                               "_NET_MOVERESIZE_WINDOW"};
        constexpr std::size_t count = sizeof names / sizeof *names;
        static_assert(count * sizeof(xcb_atom_t) == sizeof(Atoms));
        xcb_intern_atom_cookie_t cookies[count];
        for (std::size_t i = 0; i < count; ++i) // all asked before any answer is awaited
            cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
        xcb_atom_t values[count];
        for (std::size_t i = 0; i < count; ++i) {
            xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
            values[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
        }
        Atoms result;
        std::memcpy(&result, values, sizeof result);
        return result;
    }();
    return atoms;
}

xcb_get_property_cookie_t askProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    return xcb_get_property(c, 0, window, name, type, 0, 4096);
}

// A window's 32-bit property of that type (XCB_ATOM_ANY: any), empty if it
// has none, from the answer to askProperty.
std::vector<quint32> takeProperty(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
    std::vector<quint32> values;
    if (reply && reply->format == 32) {
        const auto *first = static_cast<const quint32 *>(xcb_get_property_value(reply));
        values.assign(first, first + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

std::vector<quint32> property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    return takeProperty(c, askProperty(c, window, name, type));
}

std::optional<quint32> firstValue(const std::vector<quint32> &values)
{
    return values.empty() ? std::nullopt : std::optional<quint32>(values.front());
}

bool contains(const std::vector<quint32> &values, quint32 value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

void sendToRoot(xcb_connection_t *c, xcb_window_t root, xcb_window_t window, xcb_atom_t type, quint32 d0,
                quint32 d1 = 0, quint32 d2 = 0, quint32 d3 = 0, quint32 d4 = 0)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = d3;
    event.data.data32[4] = d4;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
}

// Where the window is in the window tree: its screen's root, and its parent
// (the root itself unless a window manager framed it).
struct Place {
    xcb_window_t root = XCB_NONE, parent = XCB_NONE;
};

Place placeOf(xcb_connection_t *c, xcb_window_t window)
{
    xcb_query_tree_reply_t *reply = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    Place place;
    if (reply)
        place = {reply->root, reply->parent};
    std::free(reply);
    return place;
}

// The root of the window's screen: known from the connection where the
// display has one screen, as nearly every one has; asked otherwise.
xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    return xcb_setup_roots_length(setup) == 1 ? xcb_setup_roots_iterator(setup).data->root : placeOf(c, window).root;
}

// The SYNC extension's system counter that runs with the server's
// timestamps; XCB_NONE where the server has none. The list is read as the
// protocol lays it out (counter, 8-byte resolution, name length, name, padded
// to 4 bytes): libxcb's iterator over it steps one byte short per entry
// (seen with libxcb 1.15) and reads the names askew.
xcb_sync_counter_t serverTimeCounter(xcb_connection_t *c)
{
    std::free(xcb_sync_initialize_reply(
        c, xcb_sync_initialize(c, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION), nullptr));
    xcb_sync_list_system_counters_reply_t *reply =
        xcb_sync_list_system_counters_reply(c, xcb_sync_list_system_counters(c), nullptr);
    xcb_sync_counter_t found = XCB_NONE;
    if (reply) {
        static const char wanted[] = "SERVERTIME";
        constexpr std::size_t nameAt = 14;
        const auto *entry = reinterpret_cast<const unsigned char *>(reply + 1);
        const unsigned char *end = entry + std::size_t(reply->length) * 4;
        for (quint32 i = 0; i < reply->counters_len && entry + nameAt <= end; ++i) {
            xcb_sync_counter_t counter;
            quint16 length;
            std::memcpy(&counter, entry, sizeof counter);
            std::memcpy(&length, entry + 12, sizeof length);
            if (entry + nameAt + length > end)
                break;
            if (length == sizeof wanted - 1 && std::memcmp(entry + nameAt, wanted, length) == 0) {
                found = counter;
                break;
            }
            entry += (nameAt + length + 3) & ~std::size_t(3);
        }
    }
    std::free(reply);
    return found;
}

// The window system's clock, asked of the server on Qt's connection (a
// round trip, 85 µs here on Xvfb, with no event to wait for, which Qt's
// event loop would take first): the same milliseconds a PropertyNotify
// carries at that moment. Nothing asked where the server has no such clock.
std::optional<xcb_sync_query_counter_cookie_t> askTime(xcb_connection_t *c)
{
    static const xcb_sync_counter_t counter = serverTimeCounter(c);
    return counter == XCB_NONE ? std::nullopt : std::optional(xcb_sync_query_counter(c, counter));
}

unsigned long takeTime(xcb_connection_t *c, const std::optional<xcb_sync_query_counter_cookie_t> &asked)
{
    if (!asked)
        return 0;
    xcb_sync_query_counter_reply_t *reply = xcb_sync_query_counter_reply(c, *asked, nullptr);
    // The server's timestamps are the counter's low 32 bits.
    const unsigned long time = reply ? reply->counter_value.lo : 0;
    std::free(reply);
    return time;
}

// What the server and the window manager say of the window and its screen,
// asked all at once and awaited together: one round trip. Asked one by one,
// the takeover's first tick waited on the server a dozen times before its
// first tone, about 0.15 ms each here and up to 1 ms while the window
// manager answers the maximising. Every reply is taken, or it would stay
// queued on Qt's connection.
struct Sight {
    Place place;
    bool managed = false;
    std::vector<quint32> supported, state, frameExtents;
    std::optional<quint32> currentDesktop, desktop, active, checkWindow;
    // The root's children, bottom to top; read only when asked for.
    std::vector<xcb_window_t> stacking;
    // The window system's clock (see windowSystemTime); read only when asked for.
    unsigned long time = 0;
};

Sight look(xcb_connection_t *c, xcb_window_t id, bool stacking = false, bool time = false)
{
    const Atoms &atoms = atomsOf(c);
    const xcb_window_t root = rootOf(c, id);
    const xcb_query_tree_cookie_t tree = xcb_query_tree(c, id);
    const xcb_get_property_cookie_t check = askProperty(c, root, atoms.supportingWmCheck, XCB_ATOM_WINDOW);
    const xcb_get_property_cookie_t wmState = askProperty(c, id, atoms.wmState, atoms.wmState);
    const xcb_get_property_cookie_t supported = askProperty(c, root, atoms.supported, XCB_ATOM_ATOM);
    const xcb_get_property_cookie_t state = askProperty(c, id, atoms.netWmState, XCB_ATOM_ATOM);
    const xcb_get_property_cookie_t extents = askProperty(c, id, atoms.frameExtents, XCB_ATOM_CARDINAL);
    const xcb_get_property_cookie_t current = askProperty(c, root, atoms.currentDesktop, XCB_ATOM_CARDINAL);
    const xcb_get_property_cookie_t desktop = askProperty(c, id, atoms.wmDesktop, XCB_ATOM_CARDINAL);
    const xcb_get_property_cookie_t active = askProperty(c, root, atoms.activeWindow, XCB_ATOM_WINDOW);
    const std::optional<xcb_query_tree_cookie_t> children =
        stacking ? std::optional(xcb_query_tree(c, root)) : std::nullopt;
    const std::optional<xcb_sync_query_counter_cookie_t> clock = time ? askTime(c) : std::nullopt;

    Sight sight;
    if (xcb_query_tree_reply_t *reply = xcb_query_tree_reply(c, tree, nullptr)) {
        sight.place = {reply->root, reply->parent};
        std::free(reply);
    }
    sight.checkWindow = firstValue(takeProperty(c, check));
    const bool hasWmState = !takeProperty(c, wmState).empty();
    // A window manager that speaks EWMH names its check window on the root;
    // one that does not still frames the windows it manages or gives them
    // WM_STATE, which nothing else does. Not probed by selecting the root's
    // substructure redirect: where that succeeded this program would be the
    // window manager for a moment, and the windows other programs map then
    // would never show. A window gone meanwhile is nobody's.
    sight.managed = sight.place.parent != XCB_NONE &&
                    (sight.place.parent != sight.place.root || sight.checkWindow || hasWmState);
    sight.supported = takeProperty(c, supported);
    sight.state = takeProperty(c, state);
    sight.frameExtents = takeProperty(c, extents);
    sight.currentDesktop = firstValue(takeProperty(c, current));
    sight.desktop = firstValue(takeProperty(c, desktop));
    sight.active = firstValue(takeProperty(c, active));
    if (children) {
        if (xcb_query_tree_reply_t *reply = xcb_query_tree_reply(c, *children, nullptr)) {
            const xcb_window_t *first = xcb_query_tree_children(reply);
            sight.stacking.assign(first, first + xcb_query_tree_children_length(reply));
            std::free(reply);
        }
    }
    sight.time = takeTime(c, clock);
    return sight;
}

// No window manager protocol to speak to: Qt's platform is asked for it.
void raiseThroughQt(QWidget &window, bool active)
{
    if (active)
        return;
    window.raise();
    window.activateWindow();
}

// Nobody maximises, stacks or focuses windows: the window does it itself,
// and again at every call, over whatever was raised since. Never where a
// window manager runs: it would undo the geometry, or worse, leave the
// window believing in a size it does not have.
void coverScreen(QWidget &window, bool active)
{
    if (const QScreen *screen = window.screen(); screen && window.geometry() != screen->geometry())
        window.setGeometry(screen->geometry());
    window.raise();
    if (!active)
        window.activateWindow();
}

void toCurrentDesktop(xcb_connection_t *c, const Sight &sight, xcb_window_t id)
{
    const std::optional<quint32> current = sight.currentDesktop, ours = sight.desktop;
    if (current && ours != current && ours != allDesktops)
        sendToRoot(c, sight.place.root, id, atomsOf(c).wmDesktop, *current, sourcePager);
}

// Rolled up to its title bar: active or not, the user sees no alarm.
void unroll(xcb_connection_t *c, const Sight &sight, xcb_window_t id)
{
    const Atoms &atoms = atomsOf(c);
    if (contains(sight.state, atoms.shaded))
        sendToRoot(c, sight.place.root, id, atoms.netWmState, stateRemove, atoms.shaded, XCB_NONE, sourcePager);
}

// The window system's clock as `sight` read it, or asked now where it was not.
unsigned long timeOf(const Sight &sight)
{
    return sight.time ? sight.time : windowSystemTime();
}

// Brings the window to the user's workspace, then asks for it to be active.
void askWindowManager(xcb_connection_t *c, const Sight &sight, xcb_window_t id)
{
    toCurrentDesktop(c, sight, id);

    // A timestamp the window manager can compare with its last user event:
    // 0 ("now") is refused or logged as a bug by some.
    sendToRoot(c, sight.place.root, id, atomsOf(c).activeWindow, sourcePager, quint32(timeOf(sight)), XCB_NONE);
}

bool viewable(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return shown;
}

// The area the window's monitor leaves to windows, in Qt's coordinates.
// Where the X server tells its monitors through RandR, Qt has one screen per
// monitor. Where it tells them only through Xinerama (as Xorg does with
// Xinerama on, which turns RandR off), Qt has a single screen over all of
// them and window managers maximise to one head: there the monitor is the
// head the window's frame lies on most, within the screen's free area.
QRect monitorArea(const QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return {};
    const QRect area = screen->availableGeometry();
    xcb_connection_t *c = x11Connection();
    const xcb_query_extension_reply_t *xinerama = c ? xcb_get_extension_data(c, &xcb_xinerama_id) : nullptr;
    if (!xinerama || !xinerama->present || QGuiApplication::screens().size() != 1)
        return area;
    xcb_xinerama_query_screens_reply_t *heads =
        xcb_xinerama_query_screens_reply(c, xcb_xinerama_query_screens(c), nullptr);
    if (!heads)
        return area;
    const xcb_xinerama_screen_info_t *head = xcb_xinerama_query_screens_screen_info(heads);
    const int count = xcb_xinerama_query_screens_screen_info_length(heads);
    // Heads are in the server's pixels; Qt scales sizes and keeps the
    // screen's origin.
    const qreal ratio = window.devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    QRect best;
    int bestShare = -1; // stays so with one head: the screen is that head
    for (int i = 0; count > 1 && i < count; ++i) {
        const QRect rect(origin + (QPoint(head[i].x_org, head[i].y_org) - origin) / ratio,
                         QSize(head[i].width, head[i].height) / ratio);
        const QRect shared = rect & window.frameGeometry();
        const int share = shared.isEmpty() ? 0 : shared.width() * shared.height();
        if (share > bestShare)
            best = rect, bestShare = share;
    }
    std::free(heads);
    return bestShare < 0 ? area : best & area;
}

// The window's frame takes most of `area` each way (an empty area: nothing
// to cover).
bool covers(const QWidget &window, const QRect &area)
{
    const QRect frame = window.frameGeometry();
    return area.isEmpty() || (frame.width() * 10 >= area.width() * 9 && frame.height() * 10 >= area.height() * 9);
}

// The root's child the window lies in: its frame, or itself where it has
// none. Asked further up only where the frame nests it deeper than one.
xcb_window_t topLevelOf(xcb_connection_t *c, const Sight &sight, xcb_window_t id)
{
    const xcb_window_t root = sight.place.root;
    if (sight.place.parent == root)
        return id;
    if (std::find(sight.stacking.begin(), sight.stacking.end(), sight.place.parent) != sight.stacking.end())
        return sight.place.parent;
    xcb_window_t window = sight.place.parent;
    for (int depth = 0; depth < 8; ++depth) { // frames nest a few windows deep at most
        const Place place = placeOf(c, window);
        if (place.parent == XCB_NONE)
            return XCB_NONE;
        if (place.parent == root)
            return window;
        window = place.parent;
    }
    return XCB_NONE;
}

// The window of a program that a top-level window of the root holds: the
// one carrying WM_STATE, itself or inside its frame; XCB_NONE where there is
// none (the window manager's own windows).
xcb_window_t clientIn(xcb_connection_t *c, xcb_window_t window, const Atoms &atoms, int depth = 0)
{
    if (!property(c, window, atoms.wmState, atoms.wmState).empty())
        return window;
    if (depth == 3) // frames nest a few windows deep at most
        return XCB_NONE;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return XCB_NONE;
    const xcb_window_t *first = xcb_query_tree_children(tree);
    const xcb_window_t *const end = first + xcb_query_tree_children_length(tree);
    xcb_window_t client = XCB_NONE;
    for (const xcb_window_t *child = first; child != end && client == XCB_NONE; ++child)
        client = clientIn(c, *child, atoms, depth + 1);
    std::free(tree);
    return client;
}

bool fullScreen(xcb_connection_t *c, xcb_window_t window, const Atoms &atoms)
{
    return contains(property(c, window, atoms.netWmState, XCB_ATOM_ATOM), atoms.fullScreen);
}

// The window manager names another program's fullscreen window as the active one.
bool othersFullScreenActive(xcb_connection_t *c, const Sight &sight, xcb_window_t id)
{
    const std::optional<quint32> active = sight.active;
    return active && *active != id && *active != XCB_NONE && fullScreen(c, *active, atomsOf(c));
}

// Another program's fullscreen window has the focus or is shown over this
// one. Both read from the X server itself: the window manager's own lists
// may lag (pekwm 0.1.18 still left its newest window out of
// _NET_CLIENT_LIST half a minute on), and not all publish the stacking. Only
// windows on the screen count: never a fullscreen window minimised or on
// another workspace, whose frame the window manager has unmapped, nor ours.
// `sight` taken with the stacking.
bool underOthersFullScreen(xcb_connection_t *c, const Sight &sight, xcb_window_t id)
{
    if (othersFullScreenActive(c, sight, id))
        return true;

    const Atoms &atoms = atomsOf(c);
    const std::vector<xcb_window_t> &order = sight.stacking;
    const auto ours = std::find(order.begin(), order.end(), topLevelOf(c, sight, id));
    if (ours == order.end())
        return false;
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (auto above = ours + 1; above != order.end(); ++above) // asked all at once: one round trip
        cookies.push_back(xcb_get_window_attributes(c, *above));
    bool covered = false;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(c, cookies[i], nullptr);
        // Not judged by override-redirect: pekwm sets it on its frames.
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        const xcb_window_t window = ours[1 + std::ptrdiff_t(i)];
        // The window manager's check window holds no program's window;
        // looking into it costs two round trips, and openbox keeps it mapped
        // off screen over every other.
        if (!shown || covered || window == sight.checkWindow)
            continue; // every reply is taken, or it would stay queued
        const xcb_window_t client = clientIn(c, window, atoms);
        covered = client != XCB_NONE && client != id && fullScreen(c, client, atoms);
    }
    return covered;
}

} // namespace

unsigned long windowSystemTime()
{
    xcb_connection_t *c = x11Connection();
    return c ? takeTime(c, askTime(c)) : 0;
}

void comeToCurrentDesktop(QWidget &window)
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    const auto id = xcb_window_t(window.winId());
    const Sight sight = look(c, id);
    if (!sight.managed)
        return;
    toCurrentDesktop(c, sight, id);
    unroll(c, sight, id);
    xcb_flush(c);
}

bool windowManagerRunning(const QWidget &window)
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return true;
    return look(c, xcb_window_t(window.winId())).managed;
}

bool needsFullScreen(const QWidget &window, bool settled)
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return false;
    const auto id = xcb_window_t(window.winId());
    const Sight sight = look(c, id, settled);
    const Atoms &atoms = atomsOf(c);
    if (!sight.managed)
        return false;
    const std::vector<quint32> &supported = sight.supported;
    if (!contains(supported, atoms.fullScreen))
        return false;
    if (!contains(supported, atoms.maximizedVert) || !contains(supported, atoms.maximizedHorz))
        return true;
    if (!settled)
        return false;
    const std::vector<quint32> &state = sight.state;
    if (contains(state, atoms.hidden) || contains(state, atoms.shaded))
        return false;
    // Maximised one way only is a tile the window manager made of the
    // request (i3 4.24 says MAXIMIZED_VERT for a column of a split): judged
    // by the frame as a full claim is.
    const bool saysMaximised = contains(state, atoms.maximizedVert) || contains(state, atoms.maximizedHorz);
    return underOthersFullScreen(c, sight, id) || (saysMaximised && !covers(window, monitorArea(window)));
}

bool askForMonitorArea(QWidget &window)
{
    xcb_connection_t *c = x11Connection();
    const QScreen *screen = window.screen();
    if (!c || !screen)
        return false;
    const auto id = xcb_window_t(window.winId());
    const Sight sight = look(c, id);
    const Atoms &atoms = atomsOf(c);
    if (!sight.managed || !contains(sight.supported, atoms.moveResize))
        return false;
    const std::vector<quint32> &state = sight.state;
    if (!contains(state, atoms.maximizedVert) || !contains(state, atoms.maximizedHorz) ||
        contains(state, atoms.hidden) || contains(state, atoms.shaded))
        return false;
    // Read only now: with Xinerama alone it asks the server for its heads.
    const QRect area = monitorArea(window);
    if (covers(window, area))
        return false;

    // The monitor's free area in the X server's pixels: Qt scales sizes and
    // keeps a screen's origin.
    const qreal ratio = window.devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    const QPoint topLeft = origin + (area.topLeft() - origin) * ratio;
    std::vector<quint32> frame = sight.frameExtents; // left, right, top, bottom
    frame.resize(4, 0);
    const int width = qRound(area.width() * ratio) - int(frame[0] + frame[1]);
    const int height = qRound(area.height() * ratio) - int(frame[2] + frame[3]);
    if (width <= 0 || height <= 0)
        return false;
    // North-west gravity: the frame's corner goes to the point; x, y,
    // width and height all given; from a pager, as the other requests.
    constexpr quint32 northWest = 1, allFour = 0xF << 8;
    sendToRoot(c, sight.place.root, id, atoms.moveResize, northWest | allFour | sourcePager << 12, quint32(topLeft.x()),
               quint32(topLeft.y()), quint32(width), quint32(height));
    xcb_flush(c);
    return true;
}

void bringToFront(QWidget &window, bool active, bool settled)
{
    xcb_connection_t *c = x11Connection();
    if (!c) {
        raiseThroughQt(window, active);
        return;
    }
    // Qt's own connection, so the messages follow the state requests Qt has
    // queued for this window instead of overtaking them.
    const auto id = xcb_window_t(window.winId());
    // Not yet settled (the takeover's first tick, or Qt has just asked
    // anew), the activation is asked for at once, not decided by the walk
    // over the windows above ours (below): the walk's round trips delayed
    // the first tone by 1.5 ms here, and an activation of the active window
    // only raises it. The clock for it read with the rest then: a round trip
    // of its own, after the state requests, waits while the window manager
    // answers them (up to 0.9 ms seen).
    const bool activating = !active || !settled;
    const Sight sight = look(c, id, active && settled, activating);
    if (!sight.managed) {
        coverScreen(window, active);
        return;
    }
    const Atoms &atoms = atomsOf(c);
    const xcb_window_t root = sight.place.root;
    const std::vector<quint32> &state = sight.state;
    unroll(c, sight, id);
    // Qt takes its state requests for done; one the window manager let pass
    // (spectrwm, asked while the window came from another workspace) would
    // stay undone, Qt never asking again, and so would one it undid later
    // (Enlightenment 0.25 drops "above" again when it reads the window type
    // Qt rewrites with the flags). Asked again while the window manager,
    // offering the state, does not show it; pekwm 0.1.18 never shows "above"
    // and takes the request again as the nothing it then is.
    const std::vector<quint32> &supported = sight.supported;
    // Enlightenment 0.25 notes a maximising, and the layer "above" puts a
    // window in, as done when they are asked, and takes every later "add"
    // for nothing, though now and then the maximising never comes and the
    // state it shows never gets "above"; taking the state off clears its
    // note. So, once `settled`, a state asked `offThenOn` that the window
    // manager shows not at all, while it shows another asked with it (it has
    // answered, so this one was lost, not merely not done yet), is asked off,
    // then on, in one go: it ends in the state whatever it made of the first.
    // Never meets a window manager that has shown nothing of the request yet
    // (a slow one, under load, may still be at it a second on), a state it
    // shows, one way of two included (i3's tile, which
    // the fullscreen judgement takes over), nor a maximising Qt asks for anew
    // (`settled` is false then): pekwm 0.1.18, asked to maximise, then not,
    // then to maximise, in one go, leaves the window as the user
    // un-maximised it. pekwm, which never shows "above", gets it off and on
    // at every settled call once maximised, and keeps the window above. Not
    // fullscreen, which no window manager was seen to lose so.
    const bool answered = contains(state, atoms.maximizedVert) || contains(state, atoms.maximizedHorz) ||
                          contains(state, atoms.above) || contains(state, atoms.fullScreen);
    const auto askAgain = [&](bool wanted, xcb_atom_t first, xcb_atom_t second, bool offThenOn) {
        const bool offered = contains(supported, first) && (second == XCB_NONE || contains(supported, second));
        const bool shown = contains(state, first) && (second == XCB_NONE || contains(state, second));
        if (!wanted || !offered || shown)
            return;
        if (offThenOn && settled && answered && !contains(state, first) && !contains(state, second))
            sendToRoot(c, root, id, atoms.netWmState, stateRemove, first, second, sourcePager);
        sendToRoot(c, root, id, atoms.netWmState, stateAdd, first, second, sourcePager);
    };
    // While fullscreen, that alone: Enlightenment 0.25 shows a fullscreen
    // window as neither maximised nor above (it stacks fullscreen windows in a
    // layer of their own over "above", as pekwm and Window Maker do), and
    // takes maximising it as leaving fullscreen: asking for both by turns
    // would toggle it every second.
    const bool fullScreen = window.windowState() & Qt::WindowFullScreen;
    askAgain(fullScreen, atoms.fullScreen, XCB_NONE, false);
    askAgain((window.windowState() & Qt::WindowMaximized) && !fullScreen, atoms.maximizedVert, atoms.maximizedHorz, true);
    askAgain((window.windowFlags() & Qt::WindowStaysOnTopHint) && !fullScreen, atoms.above, XCB_NONE, true);
    // Active is not yet on top: Window Maker 0.95 stacks a window that turns
    // fullscreen under the fullscreen ones already there, and raises it only
    // when asked to activate it. Asked at every call while so covered.
    if (activating || underOthersFullScreen(c, sight, id))
        askWindowManager(c, sight, id);
    // Enlightenment 0.25 refuses the activation of a window that is not
    // fullscreen while another program's fullscreen window has the focus,
    // yet takes the focus set on the window itself, and then ends that
    // window's fullscreen state on its own. Asked for as well the same
    // moment, so it comes before the window would go fullscreen: there a
    // fullscreen window that takes the focus from another one is not drawn
    // at all, and one it activates loses the focus again to the other as it
    // shrinks under the pointer. Only on a window the server shows: setting
    // the focus on any other is an error.
    if (!active && othersFullScreenActive(c, sight, id) && viewable(c, id))
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, xcb_timestamp_t(timeOf(sight)));
    xcb_flush(c);
}
