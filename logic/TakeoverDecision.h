// SPDX-License-Identifier: MIT
#pragma once
// The takeover's decision: from one reading of what the X server and the
// window manager say of the window, and from what earlier calls asked, what
// to ask of Qt and of the window manager now. Every window manager's way
// with the window is one named rule below; tests/test_takeoverdecision.cpp
// holds each rule's rows (what was seen, on which window manager).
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
    bool othersFullScreenActive = false; // the active window is another program's fullscreen one
    bool activeOurs = false; // the window manager names the window itself the active one (activeState)
    std::vector<StackedAbove> over; // the windows over ours, bottom to top (with the stacking only)
    // Geometry, in Qt's coordinates but for the extents (server pixels).
    QRect frame;   // the window's frame as Qt has it
    QRect monitor; // the free area of the monitor the window lies on most; empty if unknown
    QPoint screenOrigin;
    qreal pixelRatio = 1.0;
    std::array<quint32, 4> frameExtents{}; // left, right, top, bottom (monitor)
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
// unroll, the states, the workspace, the activation, the focus.
struct WindowManagerRequests {
    bool unroll = false;
    StateAsk fullScreen = StateAsk::none, maximised = StateAsk::none, above = StateAsk::none;
    std::optional<quint32> desktop; // moved to the user's workspace
    bool activate = false;          // EWMH activation, as a pager
    bool focusOwnWindow = false;    // the server's input focus set on the window itself
    std::optional<QRect> monitorArea; // asked by size (server pixels, the frame's corner)
    bool coverScreen = false;         // no window manager: the window covers the screen and raises itself
    bool raise = false, activateThroughQt = false; // no X11, or no window manager on a second start
};

struct TakeoverRequests {
    TakeoverState next;
    bool active = false;     // the window was already the active one
    bool stayOnTop = false;  // the stay-on-top flag set now (the window's hints change)
    WindowManagerRequests beforeHints; // sent before the hints change
    // Qt asked for this state (the window shown as well); none: it has it.
    std::optional<QtWindow> qtState;
    WindowManagerRequests requests; // sent after Qt's own requests
    bool lookAgainSoon = false;     // a second look a moment later (decideSecondLook)
};

// Another program's fullscreen window takes the user's eyes: it is active, or
// the server shows it over ours.
bool underOthersFullScreen(const WindowReading &seen);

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
