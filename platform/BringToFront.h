// SPDX-License-Identifier: MIT
#pragma once
class QWidget;

// Puts a shown top-level window in front of the user: on the workspace they
// are looking at, de-iconified, raised and with the keyboard focus, whatever
// other program had it. For an alarm the user set themselves; not for
// anything that merely wants attention. Meant to be called again and again:
// a window manager is asked only while `active` is false; with none
// running, the window covers the screen and is raised every time.
void bringToFront(QWidget &window, bool active);

// The window system's clock, in the milliseconds its input events carry
// (QInputEvent::timestamp()); 0 where there is none to ask.
unsigned long windowSystemTime();

// False on an X display no window manager runs on, where bringToFront makes
// the window cover the screen.
bool windowManagerRunning();
