// SPDX-License-Identifier: MIT
#pragma once
// The program's own requests to the X server, on Qt's connection so they
// follow what Qt has queued for the same windows.
#include <QtGlobal>

struct xcb_connection_t;

// Qt's connection to the X server; nullptr on any other platform.
xcb_connection_t *x11Connection();

// An atom by name (made if the server lacks it); 0 off X11.
quint32 x11Atom(const char *name);
