// SPDX-License-Identifier: MIT
// Bringing a window in front of the user on X11: what the server and the
// window manager say of it read at once, then the EWMH requests the
// takeover's decision made of that sent on Qt's own connection, or the
// window's own geometry and raise where no EWMH window manager runs.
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
constexpr quint32 stateRemove = 0;
constexpr quint32 stateAdd = 1;

struct Atoms {
    xcb_atom_t currentDesktop, wmDesktop, activeWindow, supportingWmCheck, supported, wmState, netWmState,
        shaded, hidden, fullScreen, maximizedVert, maximizedHorz, above, frameExtents, moveResize, showingDesktop;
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
                               "_NET_MOVERESIZE_WINDOW",     "_NET_SHOWING_DESKTOP"};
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

// The number of the X screen whose root that is; none where it is no
// screen's.
std::optional<int> screenNumberOf(xcb_connection_t *c, xcb_window_t root)
{
    int number = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++number)
        if (it.data->root == root)
            return number;
    return std::nullopt;
}

// Qt's screen for X screen `number`. Qt makes the monitors of one X screen
// virtual siblings of each other, and lists the X screens' in their order
// but for the display's default screen's, which come first (the primary
// screen is one of them). The default screen is the one the display's name
// says, as Qt's connection took it from DISPLAY. Checked against the X
// screen's size, so a screen Qt added later, at the end of its list, or a
// display named otherwise, moves nothing: none then.
QScreen *qtScreenOf(xcb_connection_t *c, int number)
{
    int defaultNumber = 0;
    char *host = nullptr;
    int display = 0;
    const bool parsed = xcb_parse_display(nullptr, &host, &display, &defaultNumber);
    std::free(host);
    std::vector<QList<QScreen *>> groups;
    for (QScreen *screen : QGuiApplication::screens())
        if (std::none_of(groups.begin(), groups.end(), [&](const QList<QScreen *> &group) { return group.contains(screen); }))
            groups.push_back(screen->virtualSiblings());
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int count = xcb_setup_roots_length(setup);
    if (!parsed || int(groups.size()) != count || number < 0 || number >= count || defaultNumber >= count)
        return nullptr;
    const QList<QScreen *> &group =
        groups[number == defaultNumber ? 0 : number < defaultNumber ? number + 1 : number];
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < number; ++i)
        xcb_screen_next(&it);
    QRect joined;
    for (const QScreen *screen : group)
        joined |= screen->geometry();
    const qreal ratio = group.front()->devicePixelRatio();
    if (qAbs(qRound(joined.width() * ratio) - it.data->width_in_pixels) > 1 ||
        qAbs(qRound(joined.height() * ratio) - it.data->height_in_pixels) > 1)
        return nullptr;
    return group.front();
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

// A window's _NET_WM_STATE says fullscreen, from the answer to askProperty.
bool saysFullScreen(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    return contains(takeProperty(c, cookie), atomsOf(c).fullScreen);
}

// The root's child the window lies in: its frame, or itself where it has
// none. Asked further up only where the frame nests it deeper than one.
xcb_window_t topLevelOf(xcb_connection_t *c, const Place &place, const std::vector<xcb_window_t> &stacking,
                        xcb_window_t id)
{
    if (place.parent == place.root)
        return id;
    if (std::find(stacking.begin(), stacking.end(), place.parent) != stacking.end())
        return place.parent;
    xcb_window_t window = place.parent;
    for (int depth = 0; depth < 8; ++depth) { // frames nest a few windows deep at most
        const Place up = placeOf(c, window);
        if (up.parent == XCB_NONE)
            return XCB_NONE;
        if (up.parent == place.root)
            return window;
        window = up.parent;
    }
    return XCB_NONE;
}

// The windows the server stacks over ours, each looked into for a program's
// window (the one carrying WM_STATE, itself or inside its frame) that says
// fullscreen. Read from the X server itself: the window manager's own lists
// may lag (pekwm 0.1.18 still left its newest window out of
// _NET_CLIENT_LIST half a minute on), and not all publish the stacking. One
// round trip for whether each is shown, then one per level of the frames
// (a few at most); a window not shown and the check window, which no rule
// counts, are not looked into. Every reply is taken, or it would stay queued
// on Qt's connection.
std::vector<StackedAbove> readAbove(xcb_connection_t *c, const Place &place, const std::vector<xcb_window_t> &stacking,
                                    xcb_window_t id, std::optional<quint32> checkWindow)
{
    const Atoms &atoms = atomsOf(c);
    const auto ours = std::find(stacking.begin(), stacking.end(), topLevelOf(c, place, stacking, id));
    if (ours == stacking.end())
        return {};
    const std::vector<xcb_window_t> over(ours + 1, stacking.end());
    std::vector<xcb_get_window_attributes_cookie_t> shown;
    for (xcb_window_t window : over)
        shown.push_back(xcb_get_window_attributes(c, window));
    std::vector<StackedAbove> above(over.size());
    std::vector<bool> found(over.size()); // the first program's window in a frame is the one it holds
    struct Look {
        std::size_t index;
        xcb_window_t window;
    };
    std::vector<Look> level;
    for (std::size_t i = 0; i < over.size(); ++i) {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(c, shown[i], nullptr);
        // Not judged by override-redirect: pekwm sets it on its frames.
        above[i].viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        above[i].checkWindow = checkWindow && over[i] == *checkWindow;
        if (above[i].viewable && !above[i].checkWindow)
            level.push_back({i, over[i]});
    }
    for (int depth = 0; depth <= 3 && !level.empty(); ++depth) { // frames nest a few windows deep at most
        struct Asked {
            xcb_get_property_cookie_t wmState, state;
            std::optional<xcb_query_tree_cookie_t> tree;
        };
        std::vector<Asked> asked;
        for (const Look &look : level)
            asked.push_back({askProperty(c, look.window, atoms.wmState, atoms.wmState),
                             askProperty(c, look.window, atoms.netWmState, XCB_ATOM_ATOM),
                             depth < 3 ? std::optional(xcb_query_tree(c, look.window)) : std::nullopt});
        std::vector<Look> next;
        for (std::size_t k = 0; k < level.size(); ++k) {
            const bool client = !takeProperty(c, asked[k].wmState).empty();
            const bool fullScreen = saysFullScreen(c, asked[k].state);
            xcb_query_tree_reply_t *tree =
                asked[k].tree ? xcb_query_tree_reply(c, *asked[k].tree, nullptr) : nullptr;
            if (client && !found[level[k].index]) {
                found[level[k].index] = true;
                above[level[k].index].othersFullScreen = level[k].window != id && fullScreen;
            } else if (!client && tree) {
                const xcb_window_t *child = xcb_query_tree_children(tree);
                for (int n = xcb_query_tree_children_length(tree); n > 0; --n, ++child)
                    next.push_back({level[k].index, *child});
            }
            std::free(tree);
        }
        next.erase(std::remove_if(next.begin(), next.end(), [&](const Look &look) { return found[look.index]; }),
                   next.end());
        level = std::move(next);
    }
    return above;
}

// The heads of a screen that Xinerama alone tells, in Qt's coordinates; none
// where RandR tells the monitors (Qt has one screen for each then).
std::optional<xcb_xinerama_query_screens_cookie_t> askHeads(xcb_connection_t *c)
{
    const xcb_query_extension_reply_t *xinerama = xcb_get_extension_data(c, &xcb_xinerama_id);
    if (!xinerama || !xinerama->present || QGuiApplication::screens().size() != 1)
        return std::nullopt;
    return xcb_xinerama_query_screens(c);
}

std::vector<QRect> takeHeads(xcb_connection_t *c, const std::optional<xcb_xinerama_query_screens_cookie_t> &asked,
                             const QWidget &window, const QScreen &screen)
{
    std::vector<QRect> heads;
    xcb_xinerama_query_screens_reply_t *reply = asked ? xcb_xinerama_query_screens_reply(c, *asked, nullptr) : nullptr;
    if (!reply)
        return heads;
    const xcb_xinerama_screen_info_t *head = xcb_xinerama_query_screens_screen_info(reply);
    // Heads are in the server's pixels; Qt scales sizes and keeps the
    // screen's origin.
    const qreal ratio = window.devicePixelRatio();
    const QPoint origin = screen.geometry().topLeft();
    for (int i = 0; i < xcb_xinerama_query_screens_screen_info_length(reply); ++i)
        heads.emplace_back(origin + (QPoint(head[i].x_org, head[i].y_org) - origin) / ratio,
                           QSize(head[i].width, head[i].height) / ratio);
    std::free(reply);
    return heads;
}

} // namespace

void prepareBringToFront()
{
    if (xcb_connection_t *c = x11Connection()) {
        atomsOf(c);
        takeTime(c, askTime(c));
    }
}

unsigned long windowSystemTime()
{
    xcb_connection_t *c = x11Connection();
    return c ? takeTime(c, askTime(c)) : 0;
}

// What the server and the window manager say of the window and its screen,
// asked all at once and awaited together: one round trip, and one or a few
// more for the windows over ours where the plan asks for them. Asked one by
// one, the takeover's first tick waited on the server a dozen times before
// its first tone, about 0.15 ms each here and up to 1 ms while the window
// manager answers the maximising. Every reply is taken, or it would stay
// queued on Qt's connection. Never meets requests sent between the reading
// and the decision on it: each call reads, decides, then only sends.
WindowReading readWindow(const QWidget &window, const ReadingPlan &plan)
{
    WindowReading seen;
    const QScreen *screen = window.screen();
    seen.frame = window.frameGeometry();
    seen.monitor = screen ? screen->availableGeometry() : QRect();
    seen.screenOrigin = screen ? screen->geometry().topLeft() : QPoint();
    seen.pixelRatio = window.devicePixelRatio();
    xcb_connection_t *c = x11Connection();
    if (!c)
        return seen;
    seen.x11 = true;
    const Atoms &atoms = atomsOf(c);
    const auto id = xcb_window_t(x11WindowOf(window));
    const xcb_window_t root = rootOf(c, id);
    const xcb_query_tree_cookie_t tree = xcb_query_tree(c, id);
    const xcb_get_window_attributes_cookie_t attributes = xcb_get_window_attributes(c, id);
    const xcb_get_property_cookie_t check = askProperty(c, root, atoms.supportingWmCheck, XCB_ATOM_WINDOW);
    const xcb_get_property_cookie_t wmState = askProperty(c, id, atoms.wmState, atoms.wmState);
    const xcb_get_property_cookie_t supported = askProperty(c, root, atoms.supported, XCB_ATOM_ATOM);
    const xcb_get_property_cookie_t state = askProperty(c, id, atoms.netWmState, XCB_ATOM_ATOM);
    const std::optional<xcb_get_property_cookie_t> extents =
        plan.monitor ? std::optional(askProperty(c, id, atoms.frameExtents, XCB_ATOM_CARDINAL)) : std::nullopt;
    const xcb_get_property_cookie_t current = askProperty(c, root, atoms.currentDesktop, XCB_ATOM_CARDINAL);
    const xcb_get_property_cookie_t desktop = askProperty(c, id, atoms.wmDesktop, XCB_ATOM_CARDINAL);
    const xcb_get_property_cookie_t active = askProperty(c, root, atoms.activeWindow, XCB_ATOM_WINDOW);
    const xcb_get_property_cookie_t showingDesktop =
        askProperty(c, root, atoms.showingDesktop, XCB_ATOM_CARDINAL);
    const std::optional<xcb_query_tree_cookie_t> children =
        plan.stacking ? std::optional(xcb_query_tree(c, root)) : std::nullopt;
    const std::optional<xcb_xinerama_query_screens_cookie_t> heads =
        plan.monitor && screen ? askHeads(c) : std::nullopt;
    const std::optional<xcb_sync_query_counter_cookie_t> clock = askTime(c);
    // Where the user is: the root of the X screen the pointer is on, on a
    // display of several.
    const bool severalScreens = xcb_setup_roots_length(xcb_get_setup(c)) > 1;
    const std::optional<xcb_query_pointer_cookie_t> pointer =
        severalScreens ? std::optional(xcb_query_pointer(c, root)) : std::nullopt;

    Place place;
    if (xcb_query_tree_reply_t *reply = xcb_query_tree_reply(c, tree, nullptr)) {
        place = {reply->root, reply->parent};
        std::free(reply);
    }
    if (xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(c, attributes, nullptr)) {
        seen.viewable = plan.activeState && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        seen.unmapped = reply->map_state == XCB_MAP_STATE_UNMAPPED;
        std::free(reply);
    }
    const std::optional<quint32> checkWindow = firstValue(takeProperty(c, check));
    seen.wmState = firstValue(takeProperty(c, wmState));
    const bool hasWmState = seen.wmState.has_value();
    // A window manager that speaks EWMH names its check window on the root;
    // one that does not still frames the windows it manages or gives them
    // WM_STATE, which nothing else does. Not probed by selecting the root's
    // substructure redirect: where that succeeded this program would be the
    // window manager for a moment, and the windows other programs map then
    // would never show. A window gone meanwhile is nobody's.
    seen.managed = place.parent != XCB_NONE && (place.parent != place.root || checkWindow || hasWmState);
    seen.ewmh = seen.managed && checkWindow;
    const std::vector<quint32> offered = takeProperty(c, supported);
    seen.offersFullScreen = contains(offered, atoms.fullScreen);
    seen.offersMaximisedVert = contains(offered, atoms.maximizedVert);
    seen.offersMaximisedHorz = contains(offered, atoms.maximizedHorz);
    seen.offersAbove = contains(offered, atoms.above);
    seen.offersMoveResize = contains(offered, atoms.moveResize);
    const std::vector<quint32> shown = takeProperty(c, state);
    seen.fullScreen = contains(shown, atoms.fullScreen);
    seen.maximisedVert = contains(shown, atoms.maximizedVert);
    seen.maximisedHorz = contains(shown, atoms.maximizedHorz);
    seen.above = contains(shown, atoms.above);
    seen.hidden = contains(shown, atoms.hidden);
    seen.shaded = contains(shown, atoms.shaded);
    if (extents) {
        const std::vector<quint32> frame = takeProperty(c, *extents);
        std::copy_n(frame.begin(), std::min<std::size_t>(frame.size(), 4), seen.frameExtents.begin());
    }
    seen.currentDesktop = firstValue(takeProperty(c, current));
    seen.desktop = firstValue(takeProperty(c, desktop));
    const std::optional<quint32> activeWindow = firstValue(takeProperty(c, active));
    seen.showingDesktop = firstValue(takeProperty(c, showingDesktop)).value_or(0) != 0;
    std::vector<xcb_window_t> stacking;
    if (children) {
        if (xcb_query_tree_reply_t *reply = xcb_query_tree_reply(c, *children, nullptr)) {
            const xcb_window_t *first = xcb_query_tree_children(reply);
            stacking.assign(first, first + xcb_query_tree_children_length(reply));
            std::free(reply);
        }
    }
    if (screen)
        seen.monitor = monitorOf(takeHeads(c, heads, window, *screen), seen.frame, seen.monitor);
    seen.root = place.root;
    seen.window = id;
    seen.time = takeTime(c, clock);
    if (pointer) {
        if (xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(c, *pointer, nullptr)) {
            seen.pointerScreen = screenNumberOf(c, reply->root);
            std::free(reply);
        }
        // A screen the window cannot be moved to is not told.
        if (seen.pointerScreen && !qtScreenOf(c, *seen.pointerScreen))
            seen.pointerScreen.reset();
        seen.windowScreen = screenNumberOf(c, place.root);
    }

    // The active window's state, asked where the plan asks for it and that
    // window is another program's.
    seen.activeOurs = plan.activeState && activeWindow == id;
    if (plan.activeState && activeWindow && *activeWindow != id && *activeWindow != XCB_NONE)
        seen.othersFullScreenActive = saysFullScreen(c, askProperty(c, *activeWindow, atoms.netWmState, XCB_ATOM_ATOM));
    if (plan.stacking && seen.managed)
        seen.over = readAbove(c, place, stacking, id, checkWindow);
    return seen;
}

// Hidden first: a shown widget that Qt 6.4 makes anew on another X screen
// stays unmapped there, and show() then maps nothing.
bool moveToXScreen(QWidget &window, int number)
{
    xcb_connection_t *c = x11Connection();
    QScreen *screen = c ? qtScreenOf(c, number) : nullptr;
    if (!screen)
        return false;
    window.hide();
    window.setScreen(screen);
    return true;
}

// Qt's own connection, so the messages follow the state requests Qt has
// queued for this window instead of overtaking them.
void sendRequests(QWidget &window, const WindowReading &seen, const WindowManagerRequests &asks)
{
    if (asks.coverScreen) {
        // Never where an EWMH window manager runs: it would undo the
        // geometry, or worse, leave the window believing in a size it does
        // not have.
        if (const QScreen *screen = window.screen(); screen && window.geometry() != screen->geometry())
            window.setGeometry(screen->geometry());
        window.raise();
    }
    if (asks.raise)
        window.raise();
    if (asks.activateThroughQt)
        window.activateWindow();
    xcb_connection_t *c = x11Connection();
    if (!c || !seen.root)
        return;
    const WindowReading &to = seen;
    const Atoms &atoms = atomsOf(c);
    // Withdrawn as ICCCM has it (the unmap, and a synthetic UnmapNotify for
    // a window manager that may not see the real one), then mapped again at
    // once: the requests below go to the window it then manages anew. The
    // same X window throughout: Qt's hide and show would make a new one.
    if (asks.remap) {
        xcb_unmap_window(c, to.window);
        xcb_unmap_notify_event_t withdrawn{};
        withdrawn.response_type = XCB_UNMAP_NOTIFY;
        withdrawn.event = to.root;
        withdrawn.window = to.window;
        xcb_send_event(c, 0, to.root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&withdrawn));
        xcb_map_window(c, to.window);
    }
    const auto state = [&](StateAsk ask, xcb_atom_t first, xcb_atom_t second) {
        if (ask == StateAsk::offThenOn)
            sendToRoot(c, to.root, to.window, atoms.netWmState, stateRemove, first, second, sourcePager);
        if (ask != StateAsk::none)
            sendToRoot(c, to.root, to.window, atoms.netWmState, stateAdd, first, second, sourcePager);
    };
    if (asks.leaveShowingDesktop)
        sendToRoot(c, to.root, to.root, atoms.showingDesktop, 0);
    if (asks.mapAgain)
        xcb_map_window(c, to.window);
    if (asks.unroll)
        sendToRoot(c, to.root, to.window, atoms.netWmState, stateRemove, atoms.shaded, XCB_NONE, sourcePager);
    state(asks.fullScreen, atoms.fullScreen, XCB_NONE);
    state(asks.maximised, atoms.maximizedVert, atoms.maximizedHorz);
    state(asks.above, atoms.above, XCB_NONE);
    if (asks.monitorArea) {
        // North-west gravity: the frame's corner goes to the point; x, y,
        // width and height all given; from a pager, as the other requests.
        constexpr quint32 northWest = 1, allFour = 0xF << 8;
        const QRect &area = *asks.monitorArea;
        sendToRoot(c, to.root, to.window, atoms.moveResize, northWest | allFour | sourcePager << 12, quint32(area.x()),
                   quint32(area.y()), quint32(area.width()), quint32(area.height()));
    }
    if (asks.desktop)
        sendToRoot(c, to.root, to.window, atoms.wmDesktop, *asks.desktop, sourcePager);
    // A timestamp the window manager can compare with its last user event:
    // 0 ("now") is refused or logged as a bug by some.
    if (asks.activate)
        sendToRoot(c, to.root, to.window, atoms.activeWindow, sourcePager, quint32(to.time), XCB_NONE);
    if (asks.focusOwnWindow)
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, to.window, xcb_timestamp_t(to.time));
    xcb_flush(c);
}
