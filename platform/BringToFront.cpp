// SPDX-License-Identifier: MIT
#include "platform/BringToFront.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtGui/private/qtx11extras_p.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// EWMH source indication "pager": the request comes on the user's behalf, so
// the window manager applies no focus-stealing prevention. That is what an
// alarm the user armed needs; the stay-on-top hint alone loses to another
// program's focused fullscreen window, to another workspace and to a
// minimised state.
constexpr quint32 sourcePager = 2;
constexpr quint32 allDesktops = 0xFFFFFFFF;

struct Atoms {
    xcb_atom_t currentDesktop, wmDesktop, activeWindow, supportingWmCheck;
};

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

const Atoms &atomsOf(xcb_connection_t *c)
{
    static const Atoms atoms{intern(c, "_NET_CURRENT_DESKTOP"), intern(c, "_NET_WM_DESKTOP"),
                             intern(c, "_NET_ACTIVE_WINDOW"), intern(c, "_NET_SUPPORTING_WM_CHECK")};
    return atoms;
}

// The first 32-bit value of a window's property, if it has one of that type.
std::optional<quint32> property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1), nullptr);
    std::optional<quint32> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const quint32 *>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

void sendToRoot(xcb_connection_t *c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                quint32 d0, quint32 d1 = 0, quint32 d2 = 0)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
}

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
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
// and again at every call, over whatever was raised since.
void coverScreen(QWidget &window, bool active)
{
    if (const QScreen *screen = window.screen(); screen && window.geometry() != screen->geometry())
        window.setGeometry(screen->geometry());
    window.raise();
    if (!active)
        window.activateWindow();
}

// Brings the window to the user's workspace, then asks for it to be active.
void askWindowManager(xcb_connection_t *c, xcb_window_t root, xcb_window_t id, const Atoms &atoms)
{
    const std::optional<quint32> current = property(c, root, atoms.currentDesktop, XCB_ATOM_CARDINAL);
    const std::optional<quint32> ours = property(c, id, atoms.wmDesktop, XCB_ATOM_CARDINAL);
    if (current && ours != current && ours != allDesktops)
        sendToRoot(c, root, id, atoms.wmDesktop, *current, sourcePager);

    // A timestamp the window manager can compare with its last user event:
    // 0 ("now") is refused or logged as a bug by some.
    sendToRoot(c, root, id, atoms.activeWindow, sourcePager, QX11Info::getTimestamp(), XCB_NONE);
    xcb_flush(c);
}

} // namespace

unsigned long windowSystemTime() { return x11Connection() ? QX11Info::getTimestamp() : 0; }

bool windowManagerRunning()
{
    xcb_connection_t *c = x11Connection();
    return !c || property(c, QX11Info::appRootWindow(), atomsOf(c).supportingWmCheck, XCB_ATOM_WINDOW).has_value();
}

void bringToFront(QWidget &window, bool active)
{
    xcb_connection_t *c = x11Connection();
    if (!c) {
        raiseThroughQt(window, active);
        return;
    }
    // Qt's own connection, so the messages follow the state requests Qt has
    // queued for this window instead of overtaking them.
    const xcb_window_t root = QX11Info::appRootWindow();
    const Atoms &atoms = atomsOf(c);
    if (!property(c, root, atoms.supportingWmCheck, XCB_ATOM_WINDOW))
        coverScreen(window, active);
    else if (!active)
        askWindowManager(c, root, xcb_window_t(window.winId()), atoms);
}
