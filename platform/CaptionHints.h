// SPDX-License-Identifier: MIT
#pragma once
class QWidget;

// Asks the window manager (_MOTIF_WM_HINTS) to draw a title and a border
// only, no window menu and no buttons, while the window may still be moved,
// resized, minimised, maximised and closed: GNOME, MATE and metacity refuse
// Alt+F4 to a window that may not be closed, and refuse to minimise or
// maximise one that may not be. Window managers that draw a button for each
// thing a window may do (mutter, metacity, openbox) draw them all the same.
//
// Qt writes the same property whenever the window's flags change: call this
// after every such change (creation, the takeover's stay-on-top).
void askForTitleAndBorder(QWidget &window);
