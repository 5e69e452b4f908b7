// SPDX-License-Identifier: MIT
#pragma once
// The program's own requests to the X server, on Qt's connection so they
// follow what Qt has queued for the same windows.
#include <QtGlobal>

struct xcb_connection_t;
class QWidget;

// Qt's connection to the X server; nullptr on any other platform.
xcb_connection_t *x11Connection();

// An atom by name (made if the server lacks it); 0 off X11.
quint32 x11Atom(const char *name);

// The X window a shown top-level widget is in now: its window handle's,
// which Qt keeps current when it makes the window anew (on another X
// screen); QWidget::winId() keeps the first one's. 0 without a handle.
quint32 x11WindowOf(const QWidget &window);
