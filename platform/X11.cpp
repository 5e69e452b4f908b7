// SPDX-License-Identifier: MIT
// Qt's X11 connection and atoms by name.
#include "platform/X11.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
}

quint32 x11Atom(const char *name)
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return 0;
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

quint32 x11WindowOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? quint32(handle->winId()) : 0;
}
