// SPDX-License-Identifier: MIT
#pragma once
// Bringing a shown top-level window in front of the user on X11: what the
// server and the window manager say of it, read at once, and the requests a
// decision made of that reading (logic/TakeoverDecision) sent on Qt's own
// connection, or by the window itself where no window manager runs. For an
// alarm the user set themselves; not for anything that merely wants
// attention. Decides nothing.
#include "logic/TakeoverDecision.h"

class QWidget;

// The names and the server's clock the readings use, asked ahead of the
// first one (once per process; later calls cost nothing).
void prepareBringToFront();

// One reading of the window, with what `plan` asks for beyond it; off X11,
// only Qt's geometry, `x11` false.
WindowReading readWindow(const QWidget &window, const ReadingPlan &plan);

// Moves the window to X screen `number` of the display (made anew there
// by Qt, hidden until shown again); false, and the window left as it is,
// where Qt has no screen known to be that one.
bool moveToXScreen(QWidget &window, int number);

// Sends `asks`, made from `seen`, to the window manager (or to Qt where there
// is none, or no X11).
void sendRequests(QWidget &window, const WindowReading &seen, const WindowManagerRequests &asks);

// The window system's clock, in the milliseconds its input events carry
// (QInputEvent::timestamp()); 0 where there is none to ask.
unsigned long windowSystemTime();
