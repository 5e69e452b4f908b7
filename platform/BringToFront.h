// SPDX-License-Identifier: MIT
#pragma once
class QWidget;

// Puts a shown top-level window in front of the user: on the workspace they
// are looking at, de-iconified, unshaded, raised and with the keyboard focus,
// whatever other program had it, in the maximised or fullscreen state Qt
// holds for it. For an alarm the user set themselves; not
// for anything that merely wants attention. Meant to be called again and
// again: a window manager is asked for the focus while `active` is false or
// the call is not `settled`, and to unshade whenever the window is shaded;
// with none running, the window covers the screen and is raised every time.
// `settled`: an earlier call asked the same a moment ago and Qt has asked
// nothing anew since, so a state still missing was lost, not merely not done
// yet.
void bringToFront(QWidget &window, bool active, bool settled);

// Moves the window to the workspace the user is looking at, where there are
// workspaces, and unrolls it if it is rolled up to its title bar;
// bringToFront does both too. Called as well before a change of the window's
// hints (its flags): jwm loses a window whose hints change while it is on
// another workspace, its frame unmapped wherever the user goes then, and
// Enlightenment 0.25 lets an unroll pass that comes after the hints change
// and the maximising (2 of 5 rolled-up takeovers stayed rolled up).
void comeToCurrentDesktop(QWidget &window);

// Whether maximised and on top is not enough on this window manager, found
// from what it did with the window: it leaves another program's fullscreen
// window over it or active, keeps it short of its monitor though it says it
// is maximised, both ways or one (a tile), or offers fullscreen and no
// maximising at all. Only asking for fullscreen as well then covers the
// monitor. `settled`: the window was asked to be maximised, on top and active
// a moment ago; only then is what the window manager did judged, not merely
// what it has not done yet.
bool needsFullScreen(const QWidget &window, bool settled);

// Where the window manager says the window is maximised both ways yet left
// it short of its monitor, asks it for the monitor's free area by size, as a
// pager would; returns whether it asked. mutter 43 does that where the X
// server offers no RandR, as Xorg's Xinerama leaves it: it knows no monitor
// to fill, keeps the window its size, and a fullscreen request ends it. Never
// meets a window that is not maximised (the user's own size stays), nor a
// maximised one that covers its monitor, which a window manager may take for
// a wish to leave the maximised state.
bool askForMonitorArea(QWidget &window);

// The window system's clock, in the milliseconds its input events carry
// (QInputEvent::timestamp()); 0 where there is none to ask.
unsigned long windowSystemTime();

// False on an X display no window manager runs on, where bringToFront makes
// the window cover the screen. Any window manager counts, one that speaks
// none of the EWMH protocol included: it is seen in what it did to the
// window (framed it, or gave it the ICCCM WM_STATE).
bool windowManagerRunning(const QWidget &window);
