// SPDX-License-Identifier: MIT
#pragma once
// What sway's layout tree (its IPC's GET_TREE reply, JSON) says of the
// program's window.
#include <QByteArray>
#include <QtGlobal>

struct SwayView {
    // sway shows the window: an XWayland view with the window's X id and
    // the program's pid. The X id is the server's, and no other program on
    // it can give its own window that id (a title, a class or a pid others
    // can set); the pid keeps out a window of another X server that has the
    // same id, where SWAYSOCK names a sway the program does not run under.
    bool found = false;
    qint64 conId = 0;              // sway's name for it in commands
    bool workspaceShown = false;   // its workspace is on an output
    bool focused = false;          // it has sway's focus
    // Another view is fullscreen on the workspace the user is on, or over
    // all of them.
    bool othersFullScreen = false;
};

// `tree` as sway sends it; `window` the X id, `pid` the program's. Nothing
// found in anything else (an i3 tree names no XWayland view, so it never
// matches).
SwayView swayViewOf(const QByteArray &tree, quint32 window, qint64 pid);
