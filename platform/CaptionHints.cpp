// SPDX-License-Identifier: MIT
// The window's caption hints for the window manager.
#include "platform/CaptionHints.h"

#include "platform/X11.h"

#include <QWidget>

#include <xcb/xcb.h>

namespace {

// The Motif hints' fields and bits.
enum : quint32 {
    functionsGiven = 1, decorationsGiven = 2,
    resize = 2, move = 4, minimise = 8, maximise = 16, close = 32,
    border = 2, resizeHandles = 4, title = 8,
};

} // namespace

void askForTitleAndBorder(QWidget &window)
{
    xcb_connection_t *c = x11Connection();
    // Asked once: the server's answer stands for the connection's life, and
    // asking costs a round trip on the takeover's first tick.
    static const quint32 hints = x11Atom("_MOTIF_WM_HINTS");
    if (!c || !hints || !window.windowHandle())
        return;
    const quint32 value[5] = {functionsGiven | decorationsGiven, resize | move | minimise | maximise | close,
                              border | resizeHandles | title, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(x11WindowOf(window)), hints, hints, 32, 5, value);
    xcb_flush(c);
}
