// SPDX-License-Identifier: MIT
// The takeover's decision, one named rule per window manager's way with the window.
#include "logic/TakeoverDecision.h"

#include <QByteArrayList>

#include <algorithm>

namespace {

constexpr quint32 allDesktops = 0xFFFFFFFF;

// Qt may still hold a minimised window for the active one.
bool isActive(const QtWindow &qt) { return qt.active && !qt.minimised && !qt.hidden; }

bool saysMaximised(const WindowReading &seen) { return seen.maximisedVert || seen.maximisedHorz; }

// Rule "fullscreen where nothing maximises": i3 4.22, bspwm and herbstluftwm
// offer fullscreen and no maximising at all; only fullscreen covers the
// monitor there, from the first tick on.
bool offersFullScreenAlone(const WindowReading &seen)
{
    return seen.offersFullScreen && !(seen.offersMaximisedVert && seen.offersMaximisedHorz);
}

// Rule "fullscreen over another's fullscreen window, or out of a tile": judged
// from what the window manager did with a takeover asked a moment ago
// (`asked`), never from what it has not done yet. pekwm 0.1.18 and Window
// Maker 0.95 stack another program's fullscreen window over the "above"
// layer, and spectrwm 3.4 keeps it over ours: it is the active window, or the
// server shows it over ours. i3 4.24 makes a tile of the maximising (saying
// MAXIMIZED_VERT for a column of a split), which the frame tells. A window
// rolled up or minimised is judged once it is back.
bool maximisingNotEnough(const WindowReading &seen, bool asked)
{
    if (!asked || seen.hidden || seen.shaded)
        return false;
    return underOthersFullScreen(seen) || (saysMaximised(seen) && !covers(seen.frame, seen.monitor));
}

// Rule "fullscreen over another's on sway": sway 1.7 tells its X clients
// nothing of a Wayland window, fullscreen over ours or not; its tree does.
// Asked once the window is on a workspace the user sees: asked while it was
// still on the one the user left, then moved and focused, it showed in
// sway's tree as focused while XWayland gave it neither the activation nor
// the X focus (every time, 3 of 3).
bool overOthersFullScreenOnSway(const WindowReading &seen)
{
    return seen.sway.found && seen.sway.othersFullScreen && seen.sway.workspaceShown;
}

// Rule "the focus after a refused activation": Enlightenment 0.25 refuses the
// activation of a window that is not fullscreen while another program's
// fullscreen window has the focus, yet takes the focus set on the window
// itself, and then ends that window's fullscreen state on its own. So where
// the activation an earlier tick asked was refused (another program's
// fullscreen window is still the active one) the focus is set beside the
// activation asked again. Never in the same flush as an activation nobody
// has refused yet: spectrwm 3.4, on a busy machine, answers the two together
// by naming no active window at all, for good (4 of 8 takeovers with its
// cores busy, 3 of 7 on the shared machine). Only on a window the server
// shows: setting the focus on any other is an error. `asked`: the last call
// asked the activation (none before the first tick of a second start, which
// has no later tick: the focus goes beside its activation at once).
bool focusAfterRefusal(const WindowReading &seen, bool active, bool asked)
{
    return !active && asked && seen.othersFullScreenActive && seen.viewable;
}

// Fullscreen is not judged from the active window while the focus is set
// after a refused activation: Enlightenment 0.25 did not draw a fullscreen
// window that took the focus from another one, and gave the focus back to
// the other as it shrank under the pointer. The next tick judges it from
// what the focus did.
bool needsFullScreen(const WindowReading &seen, bool asked, bool focusing)
{
    if (!seen.managed || !seen.offersFullScreen)
        return false;
    return offersFullScreenAlone(seen) || overOthersFullScreenOnSway(seen) ||
           (!focusing && maximisingNotEnough(seen, asked));
}

// Rule "the monitor's area asked by size": mutter 43 and muffin, where the X
// server tells its monitors through Xinerama alone (no RandR), say the window
// is maximised both ways and leave it its size: they know no monitor to
// fill, and a fullscreen request ends mutter there. So the monitor's free
// area is asked for as a pager would, and fullscreen comes only if that has
// not helped a tick later. Never meets a window that is not maximised both
// ways (the user's own size stays), nor one that covers its monitor, which a
// window manager may take for a wish to leave the maximised state.
std::optional<QRect> monitorAreaRequest(const WindowReading &seen)
{
    if (!seen.managed || !seen.offersMoveResize || !seen.maximisedVert || !seen.maximisedHorz || seen.hidden ||
        seen.shaded || covers(seen.frame, seen.monitor))
        return std::nullopt;
    // In the server's pixels: Qt scales sizes and keeps a screen's origin.
    const QRect &area = seen.monitor;
    const qreal ratio = seen.pixelRatio;
    const QPoint topLeft = seen.screenOrigin + (area.topLeft() - seen.screenOrigin) * ratio;
    const auto &extents = seen.frameExtents;
    const int width = qRound(area.width() * ratio) - int(extents[0] + extents[1]);
    const int height = qRound(area.height() * ratio) - int(extents[2] + extents[3]);
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QRect(topLeft, QSize(width, height));
}

// Rule "a sliver maximised, mapped anew": fvwm3 1.0.6 keeps a window that
// was moved onto another RandR monitor (by the program or a pager) on the
// monitor it first placed it on: maximised, it spans from the new monitor's
// left edge to the old one's right edge, one pixel wide; fullscreen, it
// covers the old monitor; a size asked of a maximised window it ignores. A
// window it manages anew it puts on the monitor it lies on: so the window is
// withdrawn and mapped again, once per takeover, and the maximising asked
// with it. Never meets a window left a usable size (mutter's keeps its own:
// the area is asked for instead), nor one minimised or rolled up.
bool sliverMaximised(const WindowReading &seen)
{
    if (!seen.managed || !seen.ewmh || !seen.maximisedVert || !seen.maximisedHorz || seen.hidden || seen.shaded ||
        seen.monitor.isEmpty())
        return false;
    return seen.frame.width() * 10 < seen.monitor.width() || seen.frame.height() * 10 < seen.monitor.height();
}

// Rule "a lost state asked again": Qt takes its state requests for done.
// spectrwm 3.4 lets one pass that comes while the window arrives from another
// workspace, Enlightenment 0.25 drops "above" again when it reads the window
// type Qt rewrites with the flags, pekwm 0.1.18 never shows "above" and takes
// the request again as the nothing it then is: a state the window manager
// offers and does not show is asked again at every call.
//
// Rule "a forgotten state asked off, then on": Enlightenment 0.25 notes a
// maximising, and the layer "above" puts a window in, as done when asked, and
// takes every later "add" for nothing, though now and then the maximising
// never comes. Taking the state off clears its note. So once `settled` (an
// earlier call asked, and Qt has asked nothing anew since), a state the
// window manager shows not at all while it shows another asked with it (it
// has answered, so this one was lost) is asked off, then on. Never meets a
// window manager that has shown nothing yet (a slow one, under load, may
// still be at it a second on), a state shown one way of two (i3's tile), nor
// a maximising Qt asks for anew: pekwm 0.1.18, asked to maximise, then not,
// then to maximise in one go, leaves the window as the user un-maximised it.
// Not fullscreen, which no window manager was seen to lose so.
// `shownAll`: the state is shown (both ways, for the maximising);
// `shownAny`: any of it is.
StateAsk askAgain(bool wanted, bool offered, bool shownAll, bool shownAny, bool mayForget, bool settled, bool answered)
{
    if (!wanted || !offered || shownAll)
        return StateAsk::none;
    if (mayForget && settled && answered && !shownAny)
        return StateAsk::offThenOn;
    return StateAsk::add;
}

constexpr quint32 normalState = 1, iconicState = 3;

// A window manager holds the window: it is in the normal state or
// minimised (ICCCM WM_STATE), mapped or not (on another workspace).
bool heldByManager(const WindowReading &seen)
{
    return seen.wmState == normalState || seen.wmState == iconicState;
}

// Rule "a window nobody shows, shown again": Qt shows the window, yet the
// server holds it unmapped and no window manager holds it. openbox 3.6
// drops the map request of a window mapped while it starts (after it names
// itself on the root, before it manages windows: some 20 ms on a quiet
// machine, 0.4 s in a busy session start) and shows it never: mapped anew,
// it takes it. ctwm 4.0.3's
// "show desktop" unmaps every window, gives it a WM_STATE of its own (4),
// and takes no map request nor activation until it ends: there the desktop
// is asked to be shown no more, as its own command does. Never meets a
// window the user minimised (Iconic), one on another workspace (its
// WM_STATE kept), one Qt hides (the program's own hide at close) or is
// about to show, which Qt maps itself, nor one minimised through Qt.
void showAgain(const WindowReading &seen, const QtWindow &qt, WindowManagerRequests &r)
{
    if (!seen.x11 || qt.hidden || qt.minimised || !seen.unmapped || heldByManager(seen))
        return;
    r.leaveShowingDesktop = seen.showingDesktop;
    r.mapAgain = !seen.showingDesktop;
}

// Rule "the user's X screen": on a display of several X screens (:N.0,
// :N.1, each its own root and window manager) the user is on the one the
// pointer is on; activating the window on another moves the keyboard there,
// out of the user's sight. So the window is moved to the pointer's screen
// first. Once asked for a screen, never again for the same one: a move that
// did not take is not tried every second, and a window already there stays
// the window it is; the user going to another screen asks anew. Never meets
// one X screen of several monitors (RandR or Xinerama), where the window
// stays and the monitor rule places it, nor a display of one screen, nor a
// session off X11 (a Wayland one): no screens are told there.
std::optional<int> userScreenMove(const WindowReading &seen, const TakeoverState &was)
{
    if (!seen.x11 || !seen.windowScreen || !seen.pointerScreen || *seen.pointerScreen == *seen.windowScreen ||
        was.screenAsked == seen.pointerScreen)
        return std::nullopt;
    return seen.pointerScreen;
}

// The window manager's part of bringing the window in front, `qt` as Qt
// holds the window once its own requests are made.
WindowManagerRequests inFront(const WindowReading &seen, const QtWindow &qt, bool active, bool settled,
                              bool activationAsked)
{
    WindowManagerRequests r;
    // Rule "no X11": Qt's platform is asked to raise and activate.
    if (!seen.x11) {
        r.raise = r.activateThroughQt = !active;
        return r;
    }
    // Rule "no window manager": nobody maximises, stacks or focuses windows,
    // so the window covers the screen and raises itself at every call, over
    // whatever was raised since.
    // Rule "no desktop protocol": one that speaks no EWMH takes none of its
    // requests, yet honours the program's own geometry and raise, as twm
    // 1.0.10 does: the same there.
    if (!seen.managed || !seen.ewmh) {
        r.coverScreen = true;
        r.activateThroughQt = !active;
        return r;
    }
    // Rule "rolled up": active or not, the user sees no alarm in a title bar.
    r.unroll = seen.shaded;
    // Rule "fullscreen alone": while fullscreen, only that is asked again.
    // Enlightenment 0.25 shows a fullscreen window as neither maximised nor
    // above (it stacks fullscreen windows in a layer of their own, as pekwm
    // and Window Maker do) and takes maximising it as leaving fullscreen:
    // asking for both by turns would toggle it every second.
    const bool answered = saysMaximised(seen) || seen.above || seen.fullScreen;
    r.fullScreen =
        askAgain(qt.fullScreen, seen.offersFullScreen, seen.fullScreen, seen.fullScreen, false, settled, answered);
    r.maximised = askAgain(qt.maximised && !qt.fullScreen, seen.offersMaximisedVert && seen.offersMaximisedHorz,
                           seen.maximisedVert && seen.maximisedHorz, saysMaximised(seen), true, settled, answered);
    r.above = askAgain(qt.onTop && !qt.fullScreen, seen.offersAbove, seen.above, seen.above, true, settled, answered);
    // Rule "activation while unsettled or covered": not yet settled (the
    // takeover's first tick, or Qt has just asked anew) or not active, the
    // activation is asked at once; an activation of the active window only
    // raises it. Settled and active, it is asked while another program's
    // fullscreen window covers ours: Window Maker 0.95 stacks a window that
    // turns fullscreen under the fullscreen ones already there and raises it
    // only when asked to activate it.
    r.activate = !active || !settled || underOthersFullScreen(seen);
    // Rule "the user's workspace": brought there with the activation.
    if (r.activate && seen.currentDesktop && seen.desktop != seen.currentDesktop && seen.desktop != allDesktops)
        r.desktop = seen.currentDesktop;
    r.focusOwnWindow = focusAfterRefusal(seen, active, activationAsked);
    return r;
}

} // namespace

// sway 1.7 keeps a window on its workspace whatever it asks through X11,
// and only marks an activation urgent: the window is moved to the
// workspace the user is on and focused through sway's own commands (the
// focus also ends another window's fullscreen over it there, in 1.7).
// Named by sway's id for the view it found by the window's X id: never a
// title, class or pid, which others' windows can carry. Never asks for
// fullscreen itself: Qt would take sway's fullscreen for a state change
// and ask it off again at the next tick; fullscreen goes through Qt (the
// rule "fullscreen over another's on sway"). Never meets the X11
// requests' workspace rule, as sway's X side tells no workspaces, nor a
// window sway does not show (hidden by Qt: nothing is found for it).
QByteArray swayCommands(const SwayView &view)
{
    if (!view.found)
        return {};
    const QByteArray named = "[con_id=" + QByteArray::number(view.conId) + "] ";
    QByteArrayList commands;
    if (!view.workspaceShown)
        commands << named + "move container to workspace current";
    if (!view.focused || !view.workspaceShown)
        commands << named + "focus";
    return commands.join("; ");
}

bool covers(const QRect &frame, const QRect &area)
{
    return area.isEmpty() || (frame.width() * 10 >= area.width() * 9 && frame.height() * 10 >= area.height() * 9);
}

// Only windows on the screen count: never a fullscreen window minimised or
// on another workspace, whose frame the window manager has unmapped; nor
// the window manager's check window, which holds no program's window
// (openbox keeps it mapped off screen over every other).
bool othersFullScreenOver(const WindowReading &seen)
{
    return std::any_of(seen.over.begin(), seen.over.end(), [](const StackedAbove &window) {
        return window.viewable && !window.checkWindow && window.othersFullScreen;
    });
}

bool underOthersFullScreen(const WindowReading &seen) { return seen.othersFullScreenActive || othersFullScreenOver(seen); }

QRect monitorOf(const std::vector<QRect> &heads, const QRect &frame, const QRect &available)
{
    if (heads.size() < 2)
        return available;
    QRect best;
    int bestShare = -1;
    for (const QRect &head : heads) {
        const QRect shared = head & frame;
        const int share = shared.isEmpty() ? 0 : shared.width() * shared.height();
        if (share > bestShare)
            best = head, bestShare = share;
    }
    return best & available;
}

// The stacking and the active window's state cost round trips of their own:
// read only where a rule may look at them. The first tick looks at neither
// unless the window is not active: another program's fullscreen window
// active then calls for a second look, and a second start before any
// takeover, planned as the same, sets the focus beside its activation.
ReadingPlan planReading(const TakeoverState &was, const QtWindow &qt)
{
    ReadingPlan plan;
    const bool active = isActive(qt);
    plan.stacking = was.takenOver && (!was.fullScreen || active);
    plan.activeState = was.takenOver || !active;
    plan.monitor = was.takenOver;
    return plan;
}

TakeoverRequests decideTakeover(const WindowReading &seen, const TakeoverState &was, const QtWindow &qt)
{
    TakeoverRequests asks;
    asks.next = was;
    asks.next.takenOver = true;
    asks.active = isActive(qt);

    // Rule "the workspace and the unroll before the hints change": jwm 2.4.3
    // loses (leaves unmapped) a window whose hints change while it is on
    // another workspace; Enlightenment 0.25 lets an unroll pass that comes
    // after the hints change and the maximising (2 of 5 rolled-up takeovers
    // stayed rolled up).
    asks.stayOnTop = !qt.onTop;
    if (asks.stayOnTop && seen.x11 && seen.managed) {
        asks.beforeHints.unroll = seen.shaded;
        if (seen.currentDesktop && seen.desktop != seen.currentDesktop && seen.desktop != allDesktops)
            asks.beforeHints.desktop = seen.currentDesktop;
    }

    // Fullscreen from then on where maximised and on top is not enough; a
    // window manager that says maximised and left the window its size is
    // first asked for the monitor's area.
    bool remap = false;
    const bool focusing = focusAfterRefusal(seen, asks.active, was.activationAsked);
    if (!was.fullScreen && !qt.hidden) {
        remap = was.takenOver && !was.remapped && seen.x11 && sliverMaximised(seen);
        const std::optional<QRect> area =
            was.takenOver && !was.sizeAsked && seen.x11 && !remap ? monitorAreaRequest(seen) : std::nullopt;
        if (!area && !remap && needsFullScreen(seen, was.takenOver, focusing))
            asks.next.fullScreen = true;
        asks.next.sizeAsked = area.has_value();
        asks.next.remapped = was.remapped || remap;
        asks.requests.monitorArea = area;
    }

    // Applied again at every tick, so a window the user minimised, restored
    // or sent elsewhere is back within a second; a minimised window still
    // counts as maximised, so the whole state is compared.
    QtWindow after = qt;
    after.onTop = true;
    after.maximised = true;
    after.fullScreen = asks.next.fullScreen;
    after.minimised = false;
    after.hidden = false;
    // Fullscreen, Qt holds the state the window manager shows: spectrwm 3.4
    // drops the maximising there, and Qt's maximised asked again each tick
    // took the window out of fullscreen and back (and once here another
    // program's fullscreen window took the focus back).
    const bool changed = qt.minimised != after.minimised || qt.fullScreen != after.fullScreen ||
                         (!after.fullScreen && !qt.maximised);
    if (changed || qt.hidden)
        asks.qtState = after;
    // Settled: an earlier tick asked, and this one asks Qt for nothing new.
    const bool settled = was.takenOver && !changed;
    const std::optional<QRect> area = asks.requests.monitorArea;
    asks.requests = inFront(seen, after, asks.active, settled, was.activationAsked);
    asks.requests.monitorArea = area;
    asks.swayCommands = swayCommands(seen.sway);
    asks.requests.remap = remap;
    // A window managed anew shows none of the states: all asked again.
    if (remap) {
        asks.requests.maximised = StateAsk::add;
        asks.requests.above = seen.offersAbove ? StateAsk::add : StateAsk::none;
        asks.requests.activate = true;
    }
    // Rule "the workspace first": fvwm3 1.0.6 sets WM_STATE Iconic on a
    // window the user has left on another workspace, so Qt holds it
    // minimised and asks for the maximising anew; after a maximising that
    // comes while the window is elsewhere, it drops the move to the user's
    // workspace that follows, tick after tick (whoever asks). So the move
    // goes before Qt's requests and the window manager's states.
    if (asks.requests.desktop)
        asks.beforeHints.desktop = asks.requests.desktop;
    asks.next.activationAsked = asks.requests.activate;
    asks.lookAgainSoon = !was.takenOver && !asks.next.fullScreen && seen.othersFullScreenActive;
    if (asks.beforeHints.desktop)
        asks.requests.desktop.reset(); // sent already
    if (asks.beforeHints.unroll)
        asks.requests.unroll = false;
    if (!qt.hidden)
        showAgain(seen, after, asks.requests);
    if ((asks.moveToScreen = userScreenMove(seen, was))) {
        // The reading is of the window on the screen it leaves, to a window
        // manager that no longer holds it: the next tick reads it anew. Qt
        // shows it there in the state asked.
        asks.next.screenAsked = asks.moveToScreen;
        asks.next.sizeAsked = false;
        asks.next.activationAsked = false;
        asks.lookAgainSoon = false;
        asks.beforeHints = {};
        asks.requests = {};
        asks.qtState = after;
    }
    return asks;
}

// Rule "fullscreen over another's fullscreen window, a moment after the
// first tick": spectrwm 3.4, pekwm 0.1.18 and Window Maker 0.95 activate the
// window within 20-60 ms of the first tick and keep the other program's
// fullscreen window over it all the same, so the red came only with the
// second tick's fullscreen, 1.0-1.1 s after the departure. The first tick
// sees nothing that tells them from xfwm4 4.18, awesome 4.3 and
// Enlightenment 0.25, which drop "above" for fullscreen (or do not draw it)
// and need none there: fullscreen asked at once failed on those three. So
// the window is looked at again a moment later, and judged from what the
// window manager did: it names our window active, so it has answered the
// activation, and still stacks another program's fullscreen window over it.
// Never meets a takeover already fullscreen (a late look after the next
// tick), nor a window rolled up or minimised meanwhile.
//
// Where the other program's fullscreen window is still the active one, the
// activation was refused (Enlightenment 0.25 did so in some takeovers here,
// and the focus came only with the second tick): the focus after a refused
// activation is set by the look rather than a second later. Never meets spectrwm 3.4's answer to an activation
// unless that answer is later than the look: it came 16-60 ms after the
// first tick, 53 ms with its cores busy.
TakeoverRequests decideSecondLook(const WindowReading &seen, const TakeoverState &was, const QtWindow &qt)
{
    TakeoverRequests asks;
    asks.next = was;
    asks.active = isActive(qt);
    if (!was.takenOver || was.fullScreen || qt.hidden || qt.minimised || seen.hidden || seen.shaded)
        return asks;
    if (focusAfterRefusal(seen, asks.active, was.activationAsked)) {
        asks.requests = inFront(seen, qt, asks.active, false, was.activationAsked);
        asks.next.activationAsked = asks.requests.activate;
        return asks;
    }
    if (!seen.managed || !seen.offersFullScreen || !seen.activeOurs || !othersFullScreenOver(seen))
        return asks;
    asks.next.fullScreen = true;
    QtWindow after = qt;
    after.fullScreen = true;
    asks.qtState = after;
    // Not settled: Qt asks anew, and Window Maker raises a window that has
    // just gone fullscreen only when asked to activate it.
    asks.requests = inFront(seen, after, asks.active, false, was.activationAsked);
    asks.next.activationAsked = asks.requests.activate;
    return asks;
}

TakeoverRequests decideComeForward(const WindowReading &seen, const QtWindow &qt)
{
    TakeoverRequests asks;
    QtWindow after = qt;
    after.minimised = false;
    after.hidden = false;
    asks.qtState = after;
    asks.requests = inFront(seen, after, false, false, true);
    asks.swayCommands = swayCommands(seen.sway);
    // Rule "a second start without a window manager": raised and focused,
    // without the covering of the screen the takeover does.
    if (asks.requests.coverScreen) {
        asks.requests.coverScreen = false;
        asks.requests.raise = asks.requests.activateThroughQt = true;
    }
    if (!qt.hidden)
        showAgain(seen, after, asks.requests);
    return asks;
}

KeepShownRequests decideKeepShown(const WindowReading &seen, const QtWindow &qt)
{
    KeepShownRequests asks;
    showAgain(seen, qt, asks.requests);
    // Looked at again until a window manager holds it: one that has just
    // started may drop the map request as it dropped the first.
    asks.held = !seen.x11 || qt.hidden || qt.minimised || heldByManager(seen);
    return asks;
}
