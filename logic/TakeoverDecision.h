// SPDX-License-Identifier: MIT
#pragma once
// The takeover's decision: from one reading of what the X server and the
// window manager say of the window, and from what earlier calls asked, what
// to ask of Qt and of the window manager now. Every window manager's way
// with the window is one named rule below; tests/test_takeoverdecision.cpp
// holds each rule's rows (what was seen, on which window manager).
#include "logic/SwayTree.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <array>
#include <optional>
#include <vector>

// A window the server stacks over ours, as far as the rules need it.
struct StackedAbove {
    bool viewable = false;    // mapped and shown: not minimised, not on another workspace
    bool checkWindow = false; // the window manager's own check window, never looked into
    bool othersFullScreen = false; // holds another program's window that says fullscreen
};

// One reading of the window: what the server and the window manager say of
// it now. The stacking and the active window's state are read only where
// the reading was planned with them (planReading).
struct WindowReading {
    bool x11 = false;     // on an X display: nothing else is read otherwise
    bool managed = false; // a window manager runs: framed the window, or gave it WM_STATE, or says so
    bool ewmh = false;    // it speaks the desktop protocol (EWMH): names its check window on the root
    // What the window manager offers (_NET_SUPPORTED).
    bool offersFullScreen = false, offersMaximisedVert = false, offersMaximisedHorz = false, offersAbove = false,
         offersMoveResize = false;
    // What it shows of the window (_NET_WM_STATE).
    bool fullScreen = false, maximisedVert = false, maximisedHorz = false, above = false, hidden = false,
         shaded = false;
    std::optional<quint32> currentDesktop, desktop; // the user's workspace, and the window's
    bool viewable = false;                          // the server shows the window itself (activeState)
    bool unmapped = false;         // the server holds the window itself unmapped
    std::optional<quint32> wmState; // its WM_STATE (1 normal, 3 iconic); none where no window manager gave one
    bool showingDesktop = false;   // the window manager shows the desktop (_NET_SHOWING_DESKTOP)
    bool othersFullScreenActive = false; // the active window is another program's fullscreen one
    bool activeOurs = false; // the window manager names the window itself the active one (activeState)
    std::vector<StackedAbove> over; // the windows over ours, bottom to top (with the stacking only)
    // Geometry, in Qt's coordinates but for the extents (server pixels).
    QRect frame;   // the window's frame as Qt has it
    QRect monitor; // the free area of the monitor the window lies on most; empty if unknown
    QPoint screenOrigin;
    qreal pixelRatio = 1.0;
    std::array<quint32, 4> frameExtents{}; // left, right, top, bottom (monitor)
    // What sway's own IPC says of the window, where sway listens on it.
    SwayView sway;
    // The X screens (:N.0, :N.1, ...) the window and the pointer are on;
    // unknown off X11 and where the display has one screen only; the
    // pointer's unknown too where Qt has no screen known to be that one.
    std::optional<int> windowScreen, pointerScreen;
    // What the requests go to; no rule looks at it.
    quint32 root = 0, window = 0;
    unsigned long time = 0; // the window system's clock as the reading took it
};

// What earlier calls asked and saw, one name each.
struct TakeoverState {
    bool takenOver = false;  // an earlier tick took the screen over
    bool fullScreen = false; // maximised and on top is not enough here: fullscreen as well, until the end
    bool sizeAsked = false;  // the last tick asked the window manager for the monitor's area
    bool activationAsked = false; // the last tick asked the window manager to activate the window
    std::optional<int> screenAsked = std::nullopt; // the X screen the window was last moved to
    bool remapped = false; // the window was withdrawn and mapped again, once, where it lies
};

// The window as Qt holds it when the call begins.
struct QtWindow {
    bool onTop = false; // the stay-on-top flag
    bool minimised = false, maximised = false, fullScreen = false;
    bool hidden = false;
    bool active = false; // Qt's active window
};

// What one call asks of the reading beyond the window itself.
struct ReadingPlan {
    bool stacking = false;    // the windows over ours, for another program's fullscreen one
    // Whether the active window is another program's fullscreen one, and
    // whether the server shows ours.
    bool activeState = false;
    // The Xinerama heads, for the monitor the window lies on, and the
    // window's frame extents, for its area.
    bool monitor = false;
};

enum class StateAsk {
    none,
    add,       // asked again, as Qt asked it
    offThenOn, // asked off, then on, in one go
};

// What goes to the window manager (or, without one, to Qt), in this order:
// the desktop shown no more or the window mapped anew, unroll, the states,
// the workspace, the activation, the focus.
struct WindowManagerRequests {
    bool leaveShowingDesktop = false; // the desktop shown no more: every window back
    bool mapAgain = false;            // the window mapped anew, for the window manager to take
    bool unroll = false;
    StateAsk fullScreen = StateAsk::none, maximised = StateAsk::none, above = StateAsk::none;
    std::optional<quint32> desktop; // moved to the user's workspace
    bool activate = false;          // EWMH activation, as a pager
    bool focusOwnWindow = false;    // the server's input focus set on the window itself
    std::optional<QRect> monitorArea; // asked by size (server pixels, the frame's corner)
    bool coverScreen = false;         // no window manager: the window covers the screen and raises itself
    bool remap = false;               // withdrawn and mapped again first of all: managed anew where it lies
    bool raise = false, activateThroughQt = false; // no X11, or no window manager on a second start
};

struct TakeoverRequests {
    TakeoverState next;
    bool active = false;     // the window was already the active one
    bool stayOnTop = false;  // the stay-on-top flag set now (the window's hints change)
    // The window moved to this X screen first (made anew there by Qt):
    // nothing then goes to the window manager until the next reading.
    std::optional<int> moveToScreen;
    WindowManagerRequests beforeHints; // sent before the hints change
    // Qt asked for this state (the window shown as well); none: it has it.
    std::optional<QtWindow> qtState;
    WindowManagerRequests requests; // sent after Qt's own requests
    QByteArray swayCommands; // sent last, on sway's IPC; empty: nothing to ask
    bool lookAgainSoon = false;     // a second look a moment later (decideSecondLook)
};

// Another program's fullscreen window takes the user's eyes: it is active, or
// the server shows it over ours.
bool underOthersFullScreen(const WindowReading &seen);

// Rule "sway's workspace and focus", as sway's commands; empty where sway
// has nothing to do or is not there.
QByteArray swayCommands(const SwayView &view);
// Another program's fullscreen window is stacked over ours and shown.
bool othersFullScreenOver(const WindowReading &seen);

// The window's frame takes most of `area` each way (an empty area: nothing to cover).
bool covers(const QRect &frame, const QRect &area);

// The monitor the frame lies on most among Xinerama's heads (Qt's
// coordinates), within the screen's free area; that area itself with one
// head or none.
QRect monitorOf(const std::vector<QRect> &heads, const QRect &frame, const QRect &available);

ReadingPlan planReading(const TakeoverState &was, const QtWindow &qt);

// A takeover tick (or a second start while taken over, `qt.active` false):
// on top, maximised, fullscreen where that is needed, and in front.
TakeoverRequests decideTakeover(const WindowReading &seen, const TakeoverState &was, const QtWindow &qt);

// A second look, a moment after the takeover's first tick, where that tick
// saw another program's fullscreen window active: the focus where the
// activation was refused, fullscreen from then on where the window manager
// has answered and still keeps that window over ours; nothing otherwise, the
// next tick judging as ever.
TakeoverRequests decideSecondLook(const WindowReading &seen, const TakeoverState &was, const QtWindow &qt);

// A second start before any takeover: the window comes to the front as it
// is, un-minimised.
TakeoverRequests decideComeForward(const WindowReading &seen, const QtWindow &qt);

// A window manager has come to manage the screen: the window, shown by Qt,
// shown again where no window manager holds it. `held`: one holds it (or
// nothing is left to do), so nothing more is to be looked at.
struct KeepShownRequests {
    bool held = false;
    WindowManagerRequests requests;
};
KeepShownRequests decideKeepShown(const WindowReading &seen, const QtWindow &qt);
