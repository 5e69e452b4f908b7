// SPDX-License-Identifier: MIT
// The takeover's decision, rule by rule: each row is what a reading showed,
// on the window manager (and version) that showed it, and what is asked then.
#include "logic/TakeoverDecision.h"

#include <QTest>

#include <cstring>

// Runs the takeover's decision functions on hand-built inputs and compares what they ask for, with
// no display and no window manager running. Each input joins a reading of the window as the X
// server or sway would tell it, what the tick before remembered, and the states Qt holds; builders
// start from a settled window so that a row changes just what it is about. A slot ending in _data
// fills a table of rows, and the slot of the same name then runs once per row, fetching the
// columns by name. The metatype declarations let these types be stored in such columns.
// Escalations, such as size first and fullscreen after, are tested as separate rows whose
// remembered state stands for the tick before.
Q_DECLARE_METATYPE(WindowReading)
Q_DECLARE_METATYPE(TakeoverState)
Q_DECLARE_METATYPE(QtWindow)
Q_DECLARE_METATYPE(StateAsk)
Q_DECLARE_METATYPE(SwayView)

namespace {

// Used for both the frame and the monitor of a plain reading, so the window covers its monitor
// exactly until a row changes one of the two.
const QRect monitor(0, 0, 1280, 1024);

// Looks for a whole word in a list separated by blanks, so one state's name inside a longer word
// does not count: "full" is not found in "fullscreen", since an "s" follows it. The word must not
// be empty and neither pointer may be null. An empty list holds no word, which is how seen("") and
// qt("") come to mean no state at all.
bool has(const char *words, const char *word)
{
    const std::size_t length = std::strlen(word);
    // After a hit that is part of a longer word the search goes on one character further, so a
    // whole word later in the list is still found. In "unshaded shaded" the hit at 2 is refused
    // for the "n" before it, and the one at 9 is taken.
    for (const char *at = std::strstr(words, word); at; at = std::strstr(at + 1, word))
        if ((at == words || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

// A window manager that offers every state, the window on the user's
// workspace, shown and covering the monitor; `shows` lists the states it
// shows ("max" for both ways), `change` what the row changes.
WindowReading seen(const char *shows, void (*change)(WindowReading &) = nullptr)
{
    // Filled in three steps: what the window manager can do, what it shows, and last the row's own
    // change.
    WindowReading r;
    r.x11 = r.managed = r.ewmh = r.viewable = true;
    r.offersFullScreen = r.offersMaximisedVert = r.offersMaximisedHorz = r.offersAbove = r.offersMoveResize = true;
    // The two directions are kept apart because a window maximised one way is decided differently
    // from one maximised both ways: "vert" alone sets this flag and leaves the horizontal one
    // false.
    r.maximisedVert = has(shows, "max") || has(shows, "vert");
    r.maximisedHorz = has(shows, "max") || has(shows, "horz");
    r.above = has(shows, "above");
    r.fullScreen = has(shows, "fullscreen");
    r.hidden = has(shows, "hidden");
    r.shaded = has(shows, "shaded");
    // Zero is a real workspace number here, not "unknown"; a window manager without workspaces is
    // told by std::nullopt. Both being equal means that no move is due.
    r.currentDesktop = r.desktop = 0;
    r.frame = r.monitor = monitor;
    // Run last, so that a row can override any value set above. It is a plain function pointer, so
    // the lambdas passed here cannot capture anything; the values they need must be constants or
    // written in them.
    if (change)
        change(r);
    return r;
}

// Qt's view: `holds` as for seen ("max", "fullscreen", "minimised",
// "hidden", "active", "ontop").
QtWindow qt(const char *holds)
{
    // A state that is not named is false, so qt("") is a window that is shown, not active, and
    // neither maximised nor on top.
    QtWindow q;
    q.maximised = has(holds, "max");
    q.fullScreen = has(holds, "fullscreen");
    q.minimised = has(holds, "minimised");
    q.hidden = has(holds, "hidden");
    q.active = has(holds, "active");
    q.onTop = has(holds, "ontop");
    return q;
}

// The default state stands for no takeover yet. The decisions hold back on it, because what the
// window shows now is not yet an answer to anything asked.
const TakeoverState firstTick;
// The positional values are: taken over, fullscreen decided, monitor's area asked by size. A
// fourth, used further down, says that an activation was asked the tick before.
const TakeoverState laterTick{true, false, false};

// sway 1.7's X side (wlroots' window manager): fullscreen and maximising
// offered, no "above", no workspaces; what its tree says of the window.
WindowReading onSway(const SwayView &view)
{
    // Maximised is shown and above is not, though Qt may hold the window on top. The missing offer
    // of "above" has to account for that.
    WindowReading r = seen("max");
    r.offersAbove = r.offersMoveResize = false;
    // With no workspace numbers the X11 rule for moving the window has nothing to compare, so a
    // move can come from sway's own commands alone.
    r.currentDesktop = r.desktop = std::nullopt;
    r.sway = view;
    return r;
}

// Builds a view in which sway did find the window, the precondition for its other fields to count.
// The id comes back in the commands, as in "[con_id=5] focus". The words known are "shown",
// "focused" and "othersFullScreen"; an empty list is a window on a workspace that is not shown.
SwayView swayView(qint64 conId, const char *says)
{
    SwayView v;
    v.found = true;
    v.conId = conId;
    v.workspaceShown = has(says, "shown");
    v.focused = has(says, "focused");
    v.othersFullScreen = has(says, "othersFullScreen");
    return v;
}

// Puts two windows over ours, and just the second has the last flag set, the one the fullscreen
// rows rely on. A rule that required the flag but looked no further than the first entry would
// miss it. The signature fits the `change` argument of seen, so rows pass it directly.
void otherFullScreenOver(WindowReading &r)
{
    r.over = {{true, false, false}, {true, false, true}};
}

} // namespace

// It keeps no fields, so no row can depend on one before it and each test can be run alone. Qt
// Test finds the tests as private slots and pairs each with its table by name, so renaming one of
// a pair means renaming the other.
class TestTakeoverDecision : public QObject {
    Q_OBJECT
private slots:
    // Whether maximised and on top is enough, or fullscreen is asked from
    // now on, and whether the monitor's area is asked by size first.
    void fullScreen_data()
    {
        // The values streamed into a row fill the columns in this order, and QFETCH asks for them
        // by these names and with these types. A column added here needs a value in each row.
        QTest::addColumn<WindowReading>("reading");
        QTest::addColumn<TakeoverState>("was");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("areaAsked");
        QTest::newRow("openbox 3.6: maximised over the monitor") << seen("max above") << laterTick << false << false;
        // The frame is 384 x 221 on a monitor of 1280 x 1024 and nothing is shown as maximised,
        // which a later tick would act on. The state alone holds the decision back.
        QTest::newRow("first tick: nothing judged before the window manager answers")
            << seen("", [](WindowReading &r) { r.frame = QRect(622, 14, 384, 221); }) << firstTick << false << false;
        // This is decided on the first tick because it rests on what the window manager offers,
        // not on how it answers. Waiting a tick could not make maximising available.
        QTest::newRow("i3 4.22, bspwm, herbstluftwm: fullscreen offered, no maximising: at once")
            << seen("", [](WindowReading &r) { r.offersMaximisedVert = r.offersMaximisedHorz = false; }) << firstTick
            << true << false;
        // Moving and resizing is offered here, and still the area is not asked by size: that step
        // is for a window shown as maximised both ways. Compare the frame of 384 x 221 further
        // down.
        QTest::newRow("i3 4.24: a column of a split, MAXIMIZED_VERT alone")
            << seen("vert", [](WindowReading &r) { r.frame = QRect(0, 0, 636, 1004); }) << laterTick << true << false;
        // The frame is 638 of 1280 pixels wide although both directions are shown, so the states
        // alone do not prove that the monitor is covered. The size was asked a tick ago, so
        // fullscreen is what remains.
        QTest::newRow("says maximised both ways, still a tile a tick after the area was asked")
            << seen("max above", [](WindowReading &r) { r.frame = QRect(0, 0, 638, 1024); })
            << TakeoverState{true, false, true} << true << false;
        // The frame covers the monitor and maximising is shown. It is the stacking above it that
        // makes this not enough.
        QTest::newRow("pekwm 0.1.18, Window Maker 0.95: another's fullscreen window stacked over ours")
            << seen("max", otherFullScreenOver) << laterTick << true << false;
        // No window is listed as stacked over ours; that the other one is active is enough. The
        // state remembers no activation asked, so there is no refusal to deal with first.
        QTest::newRow("spectrwm 3.4: another's fullscreen window stays active")
            << seen("max above", [](WindowReading &r) { r.othersFullScreenActive = true; }) << laterTick << true
            << false;
        QTest::newRow("a fullscreen window over ours but minimised or elsewhere (unmapped)")
            << seen("max above",
                    [](WindowReading &r) {
                                            // The first flag is false, for a window the server
                                            // does not show. Such a window covers nothing,
                                            // whatever its last flag says.
                                            r.over = {{false, false, true}};
                    })
            << laterTick << false << false;
        QTest::newRow("openbox 3.6: its check window mapped over every other")
            << seen("max above",
                    [](WindowReading &r) {
                                            // All three flags are set, and the middle one takes
                                            // the window out of the count. Without that exception
                                            // this window would push ours into fullscreen on a
                                            // desktop where maximised works.
                                            r.over = {{true, true, true}};
                    })
            << laterTick << false << false;
        // The same window over ours leads to fullscreen when ours is not rolled up. A rolled-up or
        // minimised window cannot cover anything yet, so its reading proves nothing about the
        // window manager.
        QTest::newRow("rolled up: judged once unrolled")
            << seen("max shaded", otherFullScreenOver) << laterTick << false << false;
        QTest::newRow("minimised: judged once back") << seen("max hidden", otherFullScreenOver) << laterTick << false
                                                      << false;
        QTest::newRow("fullscreen not offered (fvwm 2.7 offers none of it)")
            << seen("", [](WindowReading &r) {
                   // With neither way offered there is nothing to escalate to, so the small frame
                   // set below changes no decision.
                   r.offersFullScreen = r.offersMaximisedVert = r.offersMaximisedHorz = false;
                   r.frame = QRect(622, 14, 384, 221);
               }) << laterTick
            << false << false;
        // The offers are still set in this reading. It is the missing window manager that counts,
        // since nobody would act on them.
        QTest::newRow("no window manager (twm absent)")
            << seen("", [](WindowReading &r) { r.managed = r.ewmh = false; }) << laterTick << false << false;
        // First half of a sequence: maximised is shown, the frame is still 384 x 221, and no size
        // was asked before, so the size is tried before fullscreen.
        QTest::newRow("mutter 43 on Xinerama heads: maximised both ways, left its size: the area asked")
            << seen("max above", [](WindowReading &r) { r.frame = QRect(622, 14, 384, 221); }) << laterTick << false
            << true;
        // Second half, with the same reading. The one difference is the third value of the state,
        // which tells that the size was already asked, and this turns the answer into fullscreen.
        QTest::newRow("mutter 43: the area asked a tick ago did not come: fullscreen")
            << seen("max above", [](WindowReading &r) { r.frame = QRect(622, 14, 384, 221); })
            << TakeoverState{true, false, true} << true << false;
        QTest::newRow("mutter 43: moving and resizing not offered: fullscreen at once")
            << seen("max above",
                    [](WindowReading &r) {
                        r.frame = QRect(622, 14, 384, 221);
                        // Takes the middle step away, so the tick that would have asked for the
                        // area goes straight to fullscreen.
                        r.offersMoveResize = false;
                    })
            << laterTick << true << false;
        // The decision is carried in the state and not worked out again. Otherwise a window that
        // covers its monitor because it is fullscreen would look settled and be taken back out of
        // it.
        QTest::newRow("fullscreen once: until the end") << seen("fullscreen") << TakeoverState{true, true, false}
                                                        << true << false;
    }
    void fullScreen()
    {
        QFETCH(WindowReading, reading);
        QFETCH(TakeoverState, was);
        QFETCH(bool, fullScreen);
        QFETCH(bool, areaAsked);
        // Qt is given what an earlier tick would have made it hold. Otherwise a missing state
        // would make Qt be asked again, and the check below could not tell that from fullscreen
        // newly decided.
        const TakeoverRequests asks = decideTakeover(reading, was, qt(was.fullScreen ? "max fullscreen ontop active" : "max ontop active"));
        QCOMPARE(asks.next.fullScreen, fullScreen);
        // The request and the memory of it are checked together. The next tick goes on to
        // fullscreen because of that memory, so a request that was not remembered would be
        // repeated without end.
        QCOMPARE(asks.requests.monitorArea.has_value(), areaAsked);
        QCOMPARE(asks.next.sizeAsked, areaAsked);
        QVERIFY(asks.next.takenOver);
        // Fullscreen decided now is asked of Qt now, maximised kept with it.
        QCOMPARE(asks.qtState.has_value(), fullScreen && !was.fullScreen);
        // An empty request is the expected result in many rows, and reading through an empty
        // optional is undefined, hence the guard.
        if (asks.qtState)
            QVERIFY(asks.qtState->fullScreen && asks.qtState->maximised);
    }

    // A window maximised to a sliver is withdrawn and mapped again, once,
    // with the maximising asked anew; fullscreen only if that did not help.
    void remap_data()
    {
        QTest::addColumn<WindowReading>("reading");
        QTest::addColumn<TakeoverState>("was");
        QTest::addColumn<bool>("remap");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("areaAsked");
        // Full height but 11 of 1024 pixels wide, on the right-hand monitor. The monitor is
        // changed as well, because the width is judged against the monitor the window lies on.
        const auto sliver = [](WindowReading &r) {
            r.monitor = QRect(1280, 0, 1024, 768);
            r.frame = QRect(1280, 0, 11, 768);
        };
        // Both directions are shown, so by its states alone this window would count as settled.
        QTest::newRow("fvwm3 1.0.6: moved onto the right-hand RandR monitor, maximised 1 pixel wide")
            << seen("max", sliver) << laterTick << true << false << false;
        // A copy of the later tick that differs in one memory. The field is set by name since the
        // short lists of values used elsewhere end before it.
        TakeoverState remapped = laterTick;
        remapped.remapped = true;
        // With the remap used up, the window falls back to the ordinary order: the size was not
        // asked yet, so the area comes now and fullscreen would follow a tick later.
        QTest::newRow("fvwm3 1.0.6: still a sliver after it was mapped anew: the area, then fullscreen, as before")
            << seen("max", sliver) << remapped << false << false << true;
        QTest::newRow("first tick: nothing judged before the window manager answers")
            << seen("max", sliver) << firstTick << false << false << false;
        // A frame of 384 x 221 on 1280 x 1024 is too small but no sliver. Together with the 11 of
        // 1024 above, this fixes the two sides of the limit without fixing the limit itself.
        QTest::newRow("mutter 43 on Xinerama heads: left its own size: the area asked instead")
            << seen("max above", [](WindowReading &r) { r.frame = QRect(622, 14, 384, 221); }) << laterTick << false
            << false << true;
        QTest::newRow("a sliver minimised: judged once back")
            << seen("max hidden", sliver) << laterTick << false << false << false;
        // Narrow at 100 of 1280 pixels, but the horizontal direction is not shown. The width is
        // therefore the window manager's layout and not a failed maximising, and fullscreen is the
        // answer.
        QTest::newRow("maximised one way only (i3's column): never mapped anew")
            << seen("vert", [](WindowReading &r) { r.frame = QRect(0, 0, 100, 1024); }) << laterTick << false << true
            << false;
    }
    void remap()
    {
        QFETCH(WindowReading, reading);
        QFETCH(TakeoverState, was);
        QFETCH(bool, remap);
        QFETCH(bool, fullScreen);
        QFETCH(bool, areaAsked);
        // Qt holds the window as maximised and active throughout, so the activation and the
        // maximising checked below cannot come from Qt lacking them. They come from the remap.
        const TakeoverRequests asks = decideTakeover(reading, was, qt("max ontop active"));
        QCOMPARE(asks.requests.remap, remap);
        // The memory stays set once it is set. That is what keeps the window from being withdrawn
        // and mapped again on each tick while it remains a sliver.
        QCOMPARE(asks.next.remapped, was.remapped || remap);
        QCOMPARE(asks.next.fullScreen, fullScreen);
        QCOMPARE(asks.requests.monitorArea.has_value(), areaAsked);
        // Managed anew, the window shows no state: the maximising and the
        // activation go with it.
        if (remap)
            QVERIFY(asks.requests.maximised == StateAsk::add && asks.requests.activate);
        // The remap belongs with the later requests, beside the maximising and the activation that
        // must go with it, and not with those sent before the hints change.
        QVERIFY(!asks.beforeHints.remap);
    }

    // The monitor's free area asked by size, in the server's pixels, the
    // frame's corner at the area's.
    void monitorArea_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRect>("asked");
        // The extents are left 1, right 1, top 24, bottom 1. The size asked is that of the window
        // inside its frame: 1280 - 2 = 1278 wide and 1024 - 25 = 999 high.
        QTest::newRow("mutter 43, one head, 1:1, frame 1+1 x 24+1") << monitor << 1.0 << QRect(0, 0, 1278, 999);
        // The corner is kept at 1280,0 and is not moved by the extents; just the size shrinks, to
        // 1024 - 2 = 1022 and 768 - 25 = 743.
        QTest::newRow("the right head of two") << QRect(1280, 0, 1024, 768) << 1.0 << QRect(1280, 0, 1022, 743);
        // The scaling comes first and rounds to the nearest: 853 x 1.5 = 1279.5 gives 1280 and 683
        // x 1.5 = 1024.5 gives 1025. Then the extents, which are in pixels already, come off: 1278
        // x 1000. Cutting the fraction off would give one pixel less each way.
        QTest::newRow("at 150 %: 853 x 683 is 1280 x 1025 pixels") << QRect(0, 0, 853, 683) << 1.5
                                                                     << QRect(0, 0, 1278, 1000);
    }
    void monitorArea()
    {
        QFETCH(QRect, area);
        QFETCH(qreal, ratio);
        QFETCH(QRect, asked);
        WindowReading r = seen("max above");
        // Too small for its monitor while shown as maximised both ways, which on a later tick is
        // what makes the area be asked at all.
        r.frame = QRect(622, 14, 384, 221);
        r.monitor = area;
        r.pixelRatio = ratio;
        r.frameExtents = {1, 1, 24, 1};
        const TakeoverRequests asks = decideTakeover(r, laterTick, qt("max ontop active"));
        // Compared as an optional, so a request that is missing fails here as clearly as one with
        // the wrong size.
        QCOMPARE(asks.requests.monitorArea, std::optional<QRect>(asked));
    }

    // The monitor a window lies on: the head with most of its frame.
    void monitorOf_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("expected");
        // The head is 1024 high, but the free area ends at 994, so the result is the head cut to
        // that area.
        QTest::newRow("on the left head") << QRect(622, 14, 384, 221) << QRect(0, 0, 1280, 994);
        // The frame runs from 1200 to 1584: 80 columns lie on the left head and 304 on the right,
        // although its corner is on the left. The right head ends at 768, above the panel, so
        // nothing is cut from it.
        QTest::newRow("mostly on the right head") << QRect(1200, 14, 384, 221) << QRect(1280, 0, 1024, 768);
        // No head has any part of the frame, so there is no largest share. The first head is the
        // fallback, cut to the free area like the others.
        QTest::newRow("on neither: the first") << QRect(5000, 5000, 10, 10) << QRect(0, 0, 1280, 994);
    }
    void monitorOf()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, expected);
        const QRect available(0, 0, 2304, 994); // a panel along the bottom of the taller head
        // The leading colons are needed: inside the class the plain name means this test slot,
        // which hides the function under test.
        QCOMPARE(::monitorOf({QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)}, frame, available), expected);
        // With a single head, or with none told, there is nothing to choose, and the free area
        // comes back as it is. Here it is even wider than the head, 2304 against 1280, so it is
        // not cut to it.
        QCOMPARE(::monitorOf({QRect(0, 0, 1280, 1024)}, frame, available), available);
        QCOMPARE(::monitorOf({}, frame, available), available);
    }

    // The states Qt holds asked again where the window manager does not
    // show them, and off then on where it forgot them.
    void states_data()
    {
        QTest::addColumn<WindowReading>("reading");
        QTest::addColumn<TakeoverState>("was");
        QTest::addColumn<QtWindow>("window");
        QTest::addColumn<StateAsk>("maximised");
        QTest::addColumn<StateAsk>("above");
        QTest::addColumn<StateAsk>("fullScreen");
        // Short names for the rows. The difference between the last two matters: switching off
        // first helps a window manager that believes the state is already set, but it can undo one
        // that is merely still on its way.
        const StateAsk none = StateAsk::none, add = StateAsk::add, offOn = StateAsk::offThenOn;
        QTest::newRow("openbox 3.6: all shown") << seen("max above") << laterTick << qt("max ontop active") << none
                                                << none << none;
        // Qt holds neither state yet, but they are asked anyway, because this same tick has Qt set
        // them.
        QTest::newRow("first tick: asked again after Qt, nothing shown yet")
            << seen("") << firstTick << qt("active") << add << add << none;
        // That above is shown proves that the window manager has answered. The missing maximising
        // was therefore lost rather than late, which is what allows switching it off and on.
        QTest::newRow("Enlightenment 0.25 (forgotten), spectrwm 3.4 (let pass from another workspace): "
                      "the maximising not shown, above shown")
            << seen("above") << laterTick << qt("max ontop active") << offOn << none << none;
        QTest::newRow("Enlightenment 0.25: above forgotten, maximised shown")
            << seen("max") << laterTick << qt("max ontop active") << none << offOn << none;
        QTest::newRow("pekwm 0.1.18: never shows above, once maximised")
            << seen("max") << laterTick << qt("max ontop active") << none << offOn << none;
        // With neither state shown there is no proof of an answer, so both are merely added again.
        // Compare the rows where one of the two is shown.
        QTest::newRow("a slow window manager, nothing shown a second on: not off")
            << seen("") << laterTick << qt("max ontop active") << add << add << none;
        // Above is shown, so the window manager has answered, but half of the maximising is there
        // as well. That is a layout at work and not a forgotten state, and switching off would
        // take away the half that is shown.
        QTest::newRow("i3 4.24: one way of two shown, a tile: not off")
            << seen("vert above", [](WindowReading &r) { r.frame = QRect(0, 0, 1280, 1000); }) << laterTick
            << qt("max ontop active") << add << none << none;
        // Qt does not hold the window as maximised, so Qt itself is asked for it in this tick.
        // Switching it off here would work against that request.
        QTest::newRow("pekwm 0.1.18: the user un-maximised it, Qt asks anew: not off")
            << seen("") << laterTick << qt("ontop active") << add << add << none;
        // Neither maximised nor above is shown, and neither is asked for. Once fullscreen is
        // decided it is the one state that has to be repeated.
        QTest::newRow("Enlightenment 0.25 fullscreen: fullscreen alone, never maximised or above")
            << seen("") << TakeoverState{true, true, false} << qt("max fullscreen ontop active") << none << none
            << add;
        QTest::newRow("fullscreen shown") << seen("fullscreen") << TakeoverState{true, true, false}
                                          << qt("max fullscreen ontop active") << none << none << none;
        // The offers are taken away, yet the result is that of the row before, where they were
        // present.
        QTest::newRow("i3 4.22: maximising and above not offered")
            << seen("fullscreen",
                    [](WindowReading &r) { r.offersMaximisedVert = r.offersMaximisedHorz = r.offersAbove = false; })
            << TakeoverState{true, true, false} << qt("max fullscreen ontop active") << none << none << none;
    }
    void states()
    {
        QFETCH(WindowReading, reading);
        QFETCH(TakeoverState, was);
        QFETCH(QtWindow, window);
        QFETCH(StateAsk, maximised);
        QFETCH(StateAsk, above);
        QFETCH(StateAsk, fullScreen);
        const TakeoverRequests asks = decideTakeover(reading, was, window);
        // These are the requests sent past Qt to the window manager. What Qt itself is asked for
        // is checked in qtState.
        QCOMPARE(asks.requests.maximised, maximised);
        QCOMPARE(asks.requests.above, above);
        QCOMPARE(asks.requests.fullScreen, fullScreen);
    }

    // The activation, the focus set on the window itself, and the window
    // brought to the user's workspace with the activation.
    void activation_data()
    {
        QTest::addColumn<WindowReading>("reading");
        QTest::addColumn<TakeoverState>("was");
        QTest::addColumn<QtWindow>("window");
        QTest::addColumn<bool>("activate");
        QTest::addColumn<bool>("focus");
        // On the first tick Qt's word that the window is active is not relied on: the activation
        // is asked all the same. On a later tick the same word is enough, as in the next row.
        QTest::newRow("first tick, active already: asked at once, not walked for")
            << seen("") << firstTick << qt("active") << true << false;
        QTest::newRow("settled and active, nothing over it") << seen("max above") << laterTick
                                                             << qt("max ontop active") << false << false;
        QTest::newRow("settled, not active") << seen("max above") << laterTick << qt("max ontop") << true << false;
        // Being minimised outweighs being active. Without that order the window would stay
        // minimised, since Qt's flag alone says that nothing is due.
        QTest::newRow("minimised, Qt still holds it active")
            << seen("max above hidden") << laterTick << qt("minimised max ontop active") << true << false;
        // Active and yet covered, so the activation is asked again for the sake of the stacking,
        // not of the focus.
        QTest::newRow("Window Maker 0.95: active, a fullscreen window stacked over it")
            << seen("fullscreen", otherFullScreenOver) << TakeoverState{true, true, false}
            << qt("max fullscreen ontop active") << true << false;
    }
    void activation()
    {
        QFETCH(WindowReading, reading);
        QFETCH(TakeoverState, was);
        QFETCH(QtWindow, window);
        QFETCH(bool, activate);
        QFETCH(bool, focus);
        const TakeoverRequests asks = decideTakeover(reading, was, window);
        QCOMPARE(asks.requests.activate, activate);
        QCOMPARE(asks.requests.focusOwnWindow, focus);
        // These three are the means used where no desktop protocol is at hand. With one present,
        // as in each row here, they must stay out so that they do not compete with it.
        QVERIFY(!asks.requests.coverScreen && !asks.requests.raise && !asks.requests.activateThroughQt);
    }

    // The focus set on the window only where an activation asked earlier was
    // refused, and fullscreen then left to the tick after.
    void focusAfterRefusal_data()
    {
        QTest::addColumn<WindowReading>("reading");
        QTest::addColumn<TakeoverState>("was");
        QTest::addColumn<QtWindow>("window");
        QTest::addColumn<bool>("secondStart");
        QTest::addColumn<bool>("activate");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<bool>("fullScreen");
        // The other window is active but not listed as stacked over ours, so these rows test the
        // activation apart from the stacking.
        const auto othersActive = [](WindowReading &r) { r.othersFullScreenActive = true; };
        // The fourth value is what makes a refusal visible. Another window being active means
        // "refused" just when ours was asked to be active the tick before.
        const TakeoverState activationAsked{true, false, false, true};
        // Nothing was asked before this tick, so the other window being active is the normal
        // starting point. Taking the focus now would skip the polite request.
        QTest::newRow("spectrwm 3.4, busy: first tick under another's fullscreen window: the activation alone")
            << seen("", othersActive) << firstTick << qt("") << false << true << false << false;
        // One step at a time: if the focus works, the other window may leave fullscreen by itself
        // and ours need not become fullscreen. The next row but one is that outcome.
        QTest::newRow("Enlightenment 0.25: the activation a tick ago refused: the focus, fullscreen not yet")
            << seen("max above", othersActive) << activationAsked << qt("max ontop") << false << true << true
            << false;
        QTest::newRow("Enlightenment 0.25: refused, the window not shown by the server: no focus set")
            << seen("max above",
                    [](WindowReading &r) {
                        r.othersFullScreenActive = true;
                        // The X server refuses the input focus for a window that is not viewable,
                        // so that step could not work. It is skipped, and fullscreen comes in this
                        // tick instead of the next.
                        r.viewable = false;
                    })
            << activationAsked << qt("max ontop") << false << true << false << true;
        QTest::newRow("Enlightenment 0.25: the tick after the focus, the other's fullscreen ended")
            << seen("max above") << activationAsked << qt("max ontop active") << false << false << false << false;
        // The same reading as two rows above, but without an activation on record. There is no
        // refusal, so no focus is set and fullscreen is decided at once.
        QTest::newRow("no activation asked a tick ago (settled), another's fullscreen window active now")
            << seen("max above", othersActive) << laterTick << qt("max ontop") << false << true << false << true;
        // Ours did become active, so the focus has nothing to gain. What remains is the stacking,
        // which fullscreen answers, and the activation goes with it.
        QTest::newRow("spectrwm 3.4: the activation taken, another's fullscreen window over ours")
            << seen("max above", otherFullScreenOver) << activationAsked << qt("max ontop active") << false << true
            << false << true;
        // A second start has no tick after it that could notice a refusal, so both the activation
        // and the focus go out together. The state in this row is not passed on.
        QTest::newRow("a second start under another's fullscreen window: no later tick, the focus at once")
            << seen("", othersActive) << firstTick << qt("") << true << true << true << false;
    }
    void focusAfterRefusal()
    {
        QFETCH(WindowReading, reading);
        QFETCH(TakeoverState, was);
        QFETCH(QtWindow, window);
        QFETCH(bool, secondStart);
        QFETCH(bool, activate);
        QFETCH(bool, focus);
        QFETCH(bool, fullScreen);
        // Only the row for a second start takes the first way. That function gets no remembered
        // state, since it answers a single event and not a series of ticks.
        const TakeoverRequests asks =
            secondStart ? decideComeForward(reading, window) : decideTakeover(reading, was, window);
        QCOMPARE(asks.requests.activate, activate);
        QCOMPARE(asks.requests.focusOwnWindow, focus);
        QCOMPARE(asks.next.fullScreen, fullScreen);
        // What the next tick is told of this one.
        QCOMPARE(asks.next.activationAsked, !secondStart && activate);
    }

    // The second look a moment after the first tick: asked only where that
    // tick saw another program's fullscreen window active; the focus there
    // where the activation was refused, fullscreen where the window manager
    // has answered and still keeps that window over ours.
    void secondLook_data()
    {
        QTest::addColumn<WindowReading>("reading");
        QTest::addColumn<TakeoverState>("was");
        QTest::addColumn<QtWindow>("window");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("focus");
        // What a first tick leaves behind: taken over, nothing escalated, and the activation
        // asked. Rows with a second value of true stand for a regular tick that came in between.
        const TakeoverState afterFirst{true, false, false, true};
        // That our window is the active one shows that the window manager has dealt with the
        // activation. What lies over ours after that is its decision and not a delay.
        const auto answeredCovered = [](WindowReading &r) {
            r.activeOurs = true;
            otherFullScreenOver(r);
        };
        // The activation did not come through: the other window is still active, and it lies over
        // ours as well. The expected answer is still the focus first and not fullscreen, because
        // ours was not yet made active.
        const auto refused = [](WindowReading &r) {
            r.othersFullScreenActive = true;
            r.over = {{true, false, true}};
        };
        QTest::newRow("spectrwm 3.4, pekwm 0.1.18, Window Maker 0.95: active, another's fullscreen window over it")
            << seen("max above", answeredCovered) << afterFirst << qt("max ontop active") << true << false;
        // The window manager has answered and nothing lies over ours, so the look ends without a
        // request.
        QTest::newRow("xfwm4 4.18, openbox 3.6: active and on top")
            << seen("max above", [](WindowReading &r) { r.activeOurs = true; }) << afterFirst
            << qt("max ontop active") << false << false;
        QTest::newRow("Enlightenment 0.25: the activation refused, the other still active: the focus")
            << seen("max above", refused) << afterFirst << qt("max ontop") << false << true;
        QTest::newRow("refused, our window not shown by the server: no focus")
            << seen("max above",
                    [](WindowReading &r) {
                        r.othersFullScreenActive = true;
                        // As in a regular tick, the focus needs a viewable window. Here fullscreen
                        // does not take its place, and that is left to the next regular tick.
                        r.viewable = false;
                    })
            << afterFirst << qt("max ontop") << false << false;
        // The look can run after a regular tick that already went further. The state tells it so,
        // and repeating the step would disturb what is in progress.
        QTest::newRow("a late look after the next tick made it fullscreen")
            << seen("fullscreen", answeredCovered) << TakeoverState{true, true, false, true}
            << qt("max fullscreen ontop active") << false << false;
        // The refusal looks just as it does after the first tick, but fullscreen was decided
        // since. The focus is therefore not taken a second time from here.
        QTest::newRow("a late look after the next tick set the focus, refused again")
            << seen("fullscreen", refused) << TakeoverState{true, true, false, true}
            << qt("max fullscreen ontop") << false << false;
        // The user may have put the window away between the two looks. Its reading then says
        // nothing about the window manager, and acting on it would bring the window back early.
        QTest::newRow("minimised meanwhile") << seen("max above hidden", answeredCovered) << afterFirst
                                             << qt("minimised max ontop") << false << false;
        QTest::newRow("rolled up meanwhile") << seen("max above shaded", refused) << afterFirst
                                             << qt("max ontop") << false << false;
    }
    void secondLook()
    {
        QFETCH(WindowReading, reading);
        QFETCH(TakeoverState, was);
        QFETCH(QtWindow, window);
        QFETCH(bool, fullScreen);
        QFETCH(bool, focus);
        const TakeoverRequests asks = decideSecondLook(reading, was, window);
        // The look may add fullscreen but must not drop it: a state that had it before keeps it
        // even where nothing is asked.
        QCOMPARE(asks.next.fullScreen, was.fullScreen || fullScreen);
        QCOMPARE(asks.qtState.has_value(), fullScreen);
        QCOMPARE(asks.requests.focusOwnWindow, focus);
        if (fullScreen) {
            QVERIFY(asks.qtState->fullScreen && asks.qtState->maximised && asks.qtState->onTop);
            // Window Maker raises it only when asked to activate it.
            QVERIFY(asks.requests.activate);
        } else if (focus) {
            // The activation stays on record, so the next regular tick can tell whether it was
            // refused once more and go on from there.
            QVERIFY(asks.requests.activate && asks.next.activationAsked);
        } else if (!reading.othersFullScreenActive || was.fullScreen || reading.hidden || reading.shaded) {
            // Where nothing is due, nothing at all may be sent. The row with a window not shown by
            // the server does not reach this check, so the test fixes no answer on its activation.
            QVERIFY(!asks.requests.activate && asks.requests.fullScreen == StateAsk::none &&
                    asks.requests.maximised == StateAsk::none && asks.requests.above == StateAsk::none);
        }
        // One look does not arrange another. Otherwise a window manager that keeps refusing would
        // be asked at this short interval instead of once per regular tick.
        QVERIFY(!asks.lookAgainSoon);
    }

    // Which first tick looks again soon.
    void lookAgainSoon_data()
    {
        QTest::addColumn<WindowReading>("reading");
        QTest::addColumn<TakeoverState>("was");
        QTest::addColumn<QtWindow>("window");
        QTest::addColumn<bool>("look");
        const auto othersActive = [](WindowReading &r) { r.othersFullScreenActive = true; };
        QTest::newRow("first tick, another's fullscreen window active") << seen("", othersActive) << firstTick
                                                                         << qt("") << true;
        // Nothing fullscreen is in the way, so there is no conflict that would be worth an early
        // look.
        QTest::newRow("first tick, another program's plain window active") << seen("") << firstTick << qt("")
                                                                            << false;
        // The other window is active here too, but without maximising on offer this first tick
        // already decides fullscreen, the furthest step a second look could take.
        QTest::newRow("first tick, i3 4.22: fullscreen already") << seen("", [](WindowReading &r) {
            r.othersFullScreenActive = true;
            r.offersMaximisedVert = r.offersMaximisedHorz = false;
        }) << firstTick << qt("")
                                                                 << false;
        // The regular ticks take care of it from here on. The early look exists to shorten the
        // wait after the first one.
        QTest::newRow("a later tick under another's fullscreen window") << seen("max above", othersActive)
                                                                         << laterTick << qt("max ontop") << false;
    }
    void lookAgainSoon()
    {
        QFETCH(WindowReading, reading);
        QFETCH(TakeoverState, was);
        QFETCH(QtWindow, window);
        QFETCH(bool, look);
        QCOMPARE(decideTakeover(reading, was, window).lookAgainSoon, look);
    }

    // The workspace and the unroll: before the hints change on the first
    // tick; on later ones the workspace with the activation, still before
    // Qt's requests and the states.
    void workspace_data()
    {
        QTest::addColumn<WindowReading>("reading");
        QTest::addColumn<TakeoverState>("was");
        QTest::addColumn<QtWindow>("window");
        QTest::addColumn<bool>("desktopBefore");
        QTest::addColumn<bool>("unrollBefore");
        QTest::addColumn<bool>("desktopAfter");
        QTest::addColumn<bool>("unrollAfter");
        // The user is on workspace 0, as seen sets it, and the window on 2. The request must name
        // the user's, which is checked below.
        const auto elsewhere = [](WindowReading &r) { r.desktop = 2; };
        QTest::newRow("jwm 2.4.3: on another workspace at the first tick")
            << seen("", elsewhere) << firstTick << qt("") << true << false << false << false;
        // Rolled up and on the right workspace: each of the two steps before the hints depends on
        // its own condition, and neither brings the other along.
        QTest::newRow("Enlightenment 0.25: rolled up at the first tick")
            << seen("shaded") << firstTick << qt("active") << false << true << false << false;
        // The move goes first on later ticks too: fvwm3 1.0.6 drops it when
        // it follows a maximising asked while the window is elsewhere, and
        // Qt asks that again for a window it says is Iconic.
        QTest::newRow("later, on another workspace, not active")
            << seen("max above", elsewhere) << laterTick << qt("max ontop") << true << false << false << false;
        QTest::newRow("fvwm3 1.0.6: left on another workspace while ringing, Iconic, Qt holds it minimised")
            << seen("max", elsewhere) << laterTick << qt("max ontop minimised") << true << false << false << false;
        // The highest 32-bit number is the desktop protocol's mark for a window on every
        // workspace. It differs from 0, so a plain comparison would move the window and end its
        // being everywhere.
        QTest::newRow("later, on every workspace (sticky)")
            << seen("max above", [](WindowReading &r) { r.desktop = 0xFFFFFFFF; }) << laterTick << qt("max ontop")
            << false << false << false << false;
        // The reading and Qt disagree here: the window is elsewhere, yet Qt holds it active. The
        // move goes with an activation, and since none is due there is no move either.
        QTest::newRow("later, settled and active: no activation, no move")
            << seen("max above", elsewhere) << laterTick << qt("max ontop active") << false << false << false
            << false;
        // Unlike on the first tick, the unroll goes with the later requests. It is also due
        // without an activation, since Qt holds the window active.
        QTest::newRow("later, rolled up while active") << seen("max above shaded") << laterTick
                                                       << qt("max ontop active") << false << false << false << true;
        QTest::newRow("no workspaces (Enlightenment 0.25 tells none)")
            << seen("", [](WindowReading &r) { r.currentDesktop = r.desktop = std::nullopt; }) << firstTick << qt("")
            << false << false << false << false;
    }
    void workspace()
    {
        QFETCH(WindowReading, reading);
        QFETCH(TakeoverState, was);
        QFETCH(QtWindow, window);
        QFETCH(bool, desktopBefore);
        QFETCH(bool, unrollBefore);
        QFETCH(bool, desktopAfter);
        QFETCH(bool, unrollAfter);
        const TakeoverRequests asks = decideTakeover(reading, was, window);
        // Keeping it on top is asked exactly when Qt does not hold it yet, whatever the tick.
        QCOMPARE(asks.stayOnTop, !window.onTop);
        QCOMPARE(asks.beforeHints.desktop.has_value(), desktopBefore);
        QCOMPARE(asks.beforeHints.unroll, unrollBefore);
        QCOMPARE(asks.requests.desktop.has_value(), desktopAfter);
        QCOMPARE(asks.requests.unroll, unrollAfter);
        // Takes the number from whichever of the two places holds it. The 99 stands in when both
        // are empty and fails the comparison, which expects the user's workspace 0 and not the
        // window's 2.
        if (desktopBefore || desktopAfter)
            QCOMPARE(asks.beforeHints.desktop.value_or(asks.requests.desktop.value_or(99)), 0u);
        // Nothing else goes before the hints change.
        QVERIFY(!asks.beforeHints.activate && asks.beforeHints.maximised == StateAsk::none);
    }

    // What Qt is asked: maximised (and fullscreen where needed), never
    // minimised, shown; nothing where it holds that already.
    void qtState_data()
    {
        QTest::addColumn<TakeoverState>("was");
        QTest::addColumn<QtWindow>("window");
        QTest::addColumn<bool>("asked");
        // Fullscreen was decided on an earlier tick. The reading in this test does not show it, so
        // what is asked of Qt has to follow from this memory and from Qt's own view.
        const TakeoverState fullScreen{true, true, false};
        QTest::newRow("first tick") << laterTick << qt("active") << true;
        QTest::newRow("maximised and on top already") << laterTick << qt("max ontop active") << false;
        // Being minimised is reason enough to ask, even though maximised and on top are still
        // held.
        QTest::newRow("minimised by the user, still maximised") << laterTick << qt("minimised max ontop") << true;
        QTest::newRow("un-maximised by the user") << laterTick << qt("ontop active") << true;
        QTest::newRow("hidden") << laterTick << qt("max ontop hidden") << true;
        // Once fullscreen is decided, a missing maximised state is no reason to ask Qt again.
        // Requiring both would repeat the request each tick where Qt holds just the one.
        QTest::newRow("spectrwm 3.4 fullscreen: not maximised as well, Qt holds fullscreen alone")
            << fullScreen << qt("fullscreen ontop active") << false;
        // Maximised and on top would be enough in a takeover without fullscreen. The remembered
        // decision is what makes the same view fall short.
        QTest::newRow("fullscreen, left by the user: fullscreen again")
            << fullScreen << qt("max ontop active") << true;
        QTest::newRow("fullscreen, minimised by the user") << fullScreen << qt("minimised fullscreen ontop")
                                                           << true;
    }
    void qtState()
    {
        QFETCH(TakeoverState, was);
        QFETCH(QtWindow, window);
        QFETCH(bool, asked);
        // The reading is fixed to a settled window, so a request to Qt in these rows is caused by
        // Qt's view and the remembered state.
        const TakeoverRequests asks = decideTakeover(seen("max above"), was, window);
        QCOMPARE(asks.qtState.has_value(), asked);
        if (asks.qtState) {
            QVERIFY(asks.qtState->maximised && !asks.qtState->minimised && !asks.qtState->hidden);
            // Bringing back a minimised or hidden window must neither add fullscreen nor lose it.
            QCOMPARE(asks.qtState->fullScreen, was.fullScreen);
        }
    }

    // Where no window manager runs, or no X server.
    void withoutWindowManager_data()
    {
        QTest::addColumn<WindowReading>("reading");
        QTest::addColumn<bool>("takenOver");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<bool>("raise");
        QTest::addColumn<bool>("activate");
        // The offers stay set from seen, so these rows also show that an offer without a window
        // manager behind it is not acted on.
        const auto none = [](WindowReading &r) { r.managed = r.ewmh = false; };
        const auto wayland = [](WindowReading &r) { r.x11 = false; };
        QTest::newRow("no window manager (twm not started): covered and raised, activated")
            << seen("", none) << true << false << true << false << true;
        // The cover is repeated although the window is active: without a window manager nothing
        // keeps other windows from being placed on top. The activation is not repeated.
        QTest::newRow("no window manager, active: covered and raised again") << seen("", none) << true << true
                                                                             << true << false << false;
        // Before a takeover the window has its own size, and covering the screen would change it.
        // Raising it is enough to bring it to the front.
        QTest::newRow("no window manager, a second start before any takeover: raised, not covered")
            << seen("", none) << false << false << false << true << true;
        // Here a window manager does hold the window, but without the desktop protocol. `managed`
        // stays true, so the rows show that it is the protocol that decides between the two ways.
        const auto noEwmh = [](WindowReading &r) {
            r.ewmh = false;
            r.offersFullScreen = r.offersMaximisedVert = r.offersMaximisedHorz = r.offersAbove = false;
            r.offersMoveResize = false;
            r.currentDesktop = r.desktop = std::nullopt;
        };
        QTest::newRow("twm 1.0.10, no desktop protocol: covered and raised as with none")
            << seen("", noEwmh) << true << false << true << false << true;
        QTest::newRow("twm 1.0.10, a second start before any takeover: raised") << seen("", noEwmh) << false
                                                                                << false << false << true << true;
        // Without X11 the program cannot place a window over the whole screen itself, so raising
        // and activating through Qt are what is left.
        QTest::newRow("no X11 (a Wayland compositor)") << seen("", wayland) << true << false << false << true << true;
        QTest::newRow("no X11, active") << seen("", wayland) << true << true << false << false << false;
    }
    void withoutWindowManager()
    {
        QFETCH(WindowReading, reading);
        QFETCH(bool, takenOver);
        QFETCH(bool, active);
        QFETCH(bool, cover);
        QFETCH(bool, raise);
        QFETCH(bool, activate);
        // The remembered state is that of a later tick, so the cover does not depend on a first
        // one. A second start is given a plain window, which is why `active` has no effect there.
        const WindowManagerRequests asks =
            takenOver ? decideTakeover(reading, laterTick, qt(active ? "max ontop active" : "max ontop")).requests
                      : decideComeForward(reading, qt("")).requests;
        QCOMPARE(asks.coverScreen, cover);
        QCOMPARE(asks.raise, raise);
        QCOMPARE(asks.activateThroughQt, activate);
        // Each of these is a message to a window manager that speaks the desktop protocol, or
        // rests on one. Nobody would answer them here.
        QVERIFY(!asks.activate && !asks.unroll && !asks.desktop && !asks.monitorArea);
        QCOMPARE(decideTakeover(reading, firstTick, qt("")).next.fullScreen, false);
    }

    // A second start before any takeover: un-minimised, in front, its own
    // states kept.
    void comeForward()
    {
        // The window is minimised and on workspace 1 while the user is on 0, so a single call has
        // to bring it back, move it and activate it.
        const TakeoverRequests asks = decideComeForward(seen("", [](WindowReading &r) { r.desktop = 1; }), qt("minimised"));
        // Qt is asked for one change, no longer minimised. Maximised and on top are both missing,
        // and they must not be added, since that would begin a takeover.
        QVERIFY(asks.qtState && !asks.qtState->minimised && !asks.qtState->maximised && !asks.qtState->onTop);
        QVERIFY(asks.requests.activate);
        QCOMPARE(asks.requests.desktop, std::optional<quint32>(0));
        QCOMPARE(asks.requests.maximised, StateAsk::none);
        QCOMPARE(asks.requests.above, StateAsk::none);
        QVERIFY(!asks.next.takenOver && !asks.stayOnTop);
        QVERIFY(asks.swayCommands.isEmpty());
        // Under sway, from another workspace: sway brings it, not fullscreen.
        const TakeoverRequests onSwayAsks = decideComeForward(onSway(swayView(5, "othersFullScreen")), qt(""));
        // The move has to come before the focus. Focusing first would take the user to the
        // window's workspace instead of bringing the window to the user's.
        QCOMPARE(onSwayAsks.swayCommands, QByteArray("[con_id=5] move container to workspace current; [con_id=5] focus"));
        // Another window is fullscreen on the user's workspace, which can lead to fullscreen in a
        // takeover. A second start leaves the window's own states alone.
        QVERIFY(onSwayAsks.qtState && !onSwayAsks.qtState->fullScreen);
    }

    // A window Qt shows and no window manager holds, shown again: looked at
    // after a window manager comes, at every takeover tick and at a second
    // start alike.
    void showAgain_data()
    {
        QTest::addColumn<WindowReading>("reading");
        QTest::addColumn<QtWindow>("window");
        QTest::addColumn<bool>("mapAgain");
        QTest::addColumn<bool>("leaveShowingDesktop");
        QTest::addColumn<bool>("held");
        // Builds a window that the server does not show, with what the window manager last wrote
        // about it. No value at all means that nothing was written; 0, 1 and 3 are withdrawn,
        // normal and iconic in the X conventions.
        const auto unmapped = [](std::optional<quint32> wmState, bool showingDesktop = false) {
            WindowReading r = seen("");
            r.unmapped = true;
            r.wmState = wmState;
            r.showingDesktop = showingDesktop;
            return r;
        };
        // The counterpart to the others: mapped, with state 1, so nothing is due.
        WindowReading shown = seen("");
        shown.wmState = 1;
        QTest::newRow("openbox 3.6 dropped its map request as it started: mapped anew")
            << unmapped(std::nullopt) << qt("") << true << false << false;
        QTest::newRow("withdrawn (WM_STATE 0) while Qt shows it: mapped anew")
            << unmapped(0) << qt("active") << true << false << false;
        // Mapping the window anew would not help while the desktop is being shown, so the request
        // is about that mode instead. Both the state and the mode are set in this reading.
        QTest::newRow("ctwm 4.0.3 shows the desktop (WM_STATE 4): asked to show it no more")
            << unmapped(4, true) << qt("max ontop") << false << true << false;
        QTest::newRow("minimised by the user (Iconic)") << unmapped(3) << qt("") << false << false << true;
        QTest::newRow("on another workspace (WM_STATE kept)") << unmapped(1) << qt("") << false << false << true;
        // The same reading as the first row. Qt's view makes the difference: the program itself
        // hid the window, so showing it again would bring back a closing window.
        QTest::newRow("hidden by the program as it closes")
            << unmapped(std::nullopt) << qt("hidden") << false << false << true;
        QTest::newRow("shown and held") << shown << qt("active") << false << false << true;
        // Neither unmapped nor with a state written, so it is shown but no window manager has it.
        // Nothing is asked, yet it is not reported as held, so the caller can tell this from a
        // settled window.
        WindowReading replacing = seen("");
        QTest::newRow("openbox --replace: on the root, shown, not held for a moment")
            << replacing << qt("") << false << false << false;
        // Without X11 there is no such state to read. The window counts as held, which keeps a
        // caller from waiting for a window manager that cannot come.
        WindowReading wayland = unmapped(std::nullopt);
        wayland.x11 = false;
        QTest::newRow("no X11") << wayland << qt("") << false << false << true;
    }
    void showAgain()
    {
        QFETCH(WindowReading, reading);
        QFETCH(QtWindow, window);
        QFETCH(bool, mapAgain);
        QFETCH(bool, leaveShowingDesktop);
        QFETCH(bool, held);
        const KeepShownRequests kept = decideKeepShown(reading, window);
        QCOMPARE(kept.held, held);
        // The same reading goes through all four ways in. A rule added to one of them and not to
        // the others would leave the window lost on that path, and the loop below would show it.
        const WindowManagerRequests asks[] = {kept.requests, decideTakeover(reading, laterTick, window).requests,
                                              decideTakeover(reading, firstTick, window).requests,
                                              decideComeForward(reading, window).requests};
        for (const WindowManagerRequests &r : asks) {
            QCOMPARE(r.mapAgain, mapAgain);
            QCOMPARE(r.leaveShowingDesktop, leaveShowingDesktop);
        }
        // Asked of the window manager alone: nothing else goes with it
        // where nothing else is due.
        QVERIFY(!kept.requests.activate && kept.requests.maximised == StateAsk::none && !kept.requests.desktop);
    }

    // What a reading takes beyond the window itself.
    void plan_data()
    {
        QTest::addColumn<TakeoverState>("was");
        QTest::addColumn<QtWindow>("window");
        QTest::addColumn<bool>("stacking");
        QTest::addColumn<bool>("activeState");
        // The cheapest reading. Qt says the window is active, so neither the windows over it nor
        // the active one can change what a first tick asks.
        QTest::newRow("first tick, active: the window alone") << firstTick << qt("active") << false << false;
        QTest::newRow("first tick, not active: the active window's state")
            << firstTick << qt("") << false << true;
        // As in the decision itself, minimised outweighs active. If the plan trusted the active
        // flag here, the decision would lack what it goes on to use.
        QTest::newRow("first tick, minimised, Qt still holds it active: the active window's state")
            << firstTick << qt("minimised active") << false << true;
        QTest::newRow("later") << laterTick << qt("max ontop active") << true << true;
        // The stacking has two uses, to decide fullscreen and to decide the activation. Both are
        // settled without it here, so the walk over the other windows is saved.
        QTest::newRow("later, fullscreen, not active: activated anyway, no walk")
            << TakeoverState{true, true, false} << qt("max fullscreen ontop") << false << true;
        // Fullscreen is decided, but an active window is activated again when something lies over
        // it, and that cannot be known without the walk.
        QTest::newRow("later, fullscreen, active: walked for a fullscreen window over it")
            << TakeoverState{true, true, false} << qt("max fullscreen ontop active") << true << true;
    }
    void plan()
    {
        QFETCH(TakeoverState, was);
        QFETCH(QtWindow, window);
        QFETCH(bool, stacking);
        QFETCH(bool, activeState);
        const ReadingPlan p = planReading(was, window);
        QCOMPARE(p.stacking, stacking);
        QCOMPARE(p.activeState, activeState);
        // The monitor and frame sizes serve the judgement of coverage, which a first tick does not
        // make.
        QCOMPARE(p.monitor, was.takenOver);
    }

    // What a plan leaves unread changes no decision: the same requests come
    // from the reading as planned as from one with everything in it, another
    // program's fullscreen window active and stacked over ours included.
    void planLeavesOutOnlyWhatNoRuleUses_data()
    {
        QTest::addColumn<TakeoverState>("was");
        QTest::addColumn<QtWindow>("window");
        // Each state is combined with each view of Qt, 6 x 7 = 42 rows, including pairs that would
        // be rare in use. The plan must be right for those as well.
        const TakeoverState states[] = {firstTick,           laterTick,          {true, false, true},
                                        {true, true, false}, {true, false, false, true}, {true, true, false, true}};
        const char *const windows[] = {"", "active", "max ontop", "max ontop active", "max fullscreen ontop",
                                       "max fullscreen ontop active", "minimised max ontop active"};
        for (const TakeoverState &was : states)
            for (const char *window : windows)
                QTest::addRow("taken over %d, fullscreen %d, area asked %d, activation asked %d; Qt: %s",
                              was.takenOver, was.fullScreen, was.sizeAsked, was.activationAsked, window)
                    << was << qt(window);
    }
    void planLeavesOutOnlyWhatNoRuleUses()
    {
        QFETCH(TakeoverState, was);
        QFETCH(QtWindow, window);
        // Sets as much as possible of what a plan may leave out, since a part that was empty
        // anyway could be dropped without being noticed.
        const auto everything = [](WindowReading &r) {
            r.othersFullScreenActive = true;
            r.over = {{true, false, true}};
            r.desktop = 1;
        };
        const WindowReading full = seen("max above", everything);
        // Starts as the full reading and loses exactly what the plan says is not needed, as a
        // reader following the plan would leave it.
        WindowReading planned = full;
        const ReadingPlan plan = planReading(was, window);
        if (!plan.stacking)
            planned.over.clear();
        // Whether the window is viewable matters for setting the focus, which depends on the
        // active window's state. The two are therefore read and left out together.
        if (!plan.activeState)
            planned.othersFullScreenActive = planned.viewable = false;
        if (!plan.monitor)
            planned.frameExtents = {};
        // Both calls get the same state and the same view of Qt, so a difference below can come
        // from the dropped parts alone. It would mean that planReading leaves out something a rule
        // uses.
        const TakeoverRequests a = decideTakeover(full, was, window), b = decideTakeover(planned, was, window);
        QCOMPARE(b.next.fullScreen, a.next.fullScreen);
        QCOMPARE(b.next.sizeAsked, a.next.sizeAsked);
        QCOMPARE(b.qtState.has_value(), a.qtState.has_value());
        QCOMPARE(b.requests.activate, a.requests.activate);
        QCOMPARE(b.requests.focusOwnWindow, a.requests.focusOwnWindow);
        QCOMPARE(b.requests.desktop, a.requests.desktop);
        QCOMPARE(b.requests.maximised, a.requests.maximised);
        QCOMPARE(b.requests.above, a.requests.above);
        QCOMPARE(b.requests.fullScreen, a.requests.fullScreen);
    }
    // sway's own commands, named by its id for the window, and fullscreen
    // where another window's fullscreen covers the user's workspace.
    void sway_data()
    {
        QTest::addColumn<SwayView>("view");
        QTest::addColumn<TakeoverState>("was");
        QTest::addColumn<QtWindow>("window");
        QTest::addColumn<QByteArray>("commands");
        QTest::addColumn<bool>("fullScreen");
        // The window's workspace is not shown, so it is moved before it is focused. No other
        // fullscreen window is in the way, and fullscreen is not needed.
        QTest::newRow("sway 1.7: on a workspace the user left for an empty one")
            << swayView(5, "") << firstTick << qt("")
            << QByteArray("[con_id=5] move container to workspace current; [con_id=5] focus") << false;
        // Fullscreen asked while on the hidden workspace, then moved and
        // focused: sway 1.7 showed the window focused in its tree, and
        // XWayland gave it neither the activation nor the X focus.
        QTest::newRow("sway 1.7: the user left, and is in a Wayland window fullscreen there: fullscreen once shown")
            << swayView(5, "othersFullScreen") << laterTick << qt("max ontop")
            << QByteArray("[con_id=5] move container to workspace current; [con_id=5] focus") << false;
        // Fullscreen is decided on the first tick, because sway's tree already tells that the
        // user's workspace is covered. The window is on that workspace, so the focus goes without
        // a move.
        QTest::newRow("sway 1.7: a Wayland window fullscreen over ours on its workspace")
            << swayView(9, "shown othersFullScreen") << firstTick << qt("") << QByteArray("[con_id=9] focus")
            << true;
        QTest::newRow("sway 1.7: shown, the user in another tile")
            << swayView(7, "shown") << laterTick << qt("max ontop") << QByteArray("[con_id=7] focus") << false;
        // An empty command text means that sway is not called on at all, which keeps a settled
        // takeover from repeating itself each tick.
        QTest::newRow("sway 1.7: shown and focused: nothing asked")
            << swayView(7, "shown focused") << laterTick << qt("max ontop active") << QByteArray() << false;
        QTest::newRow("no sway, or it showed nothing of ours: the X11 rules alone")
            << SwayView() << laterTick << qt("max ontop") << QByteArray() << false;
        // The view says that another window is fullscreen and carries an id, but it is not marked
        // as found. Its fields must then count for nothing, or a command would go out for an id
        // sway did not confirm.
        QTest::newRow("not sway's: a view it did not find keeps what it says out")
            << [] { SwayView v = swayView(5, "othersFullScreen"); v.found = false; return v; }() << firstTick
            << qt("") << QByteArray() << false;
    }
    void sway()
    {
        QFETCH(SwayView, view);
        QFETCH(TakeoverState, was);
        QFETCH(QtWindow, window);
        QFETCH(QByteArray, commands);
        QFETCH(bool, fullScreen);
        const TakeoverRequests asks = decideTakeover(onSway(view), was, window);
        QCOMPARE(asks.swayCommands, commands);
        QCOMPARE(asks.next.fullScreen, fullScreen);
        // The decision has to reach Qt in the same tick and not just be remembered for the next.
        if (fullScreen)
            QVERIFY(asks.qtState && asks.qtState->fullScreen);
        // sway's X side tells no workspaces: the X11 rule never moves it too.
        QVERIFY(!asks.beforeHints.desktop && !asks.requests.desktop);
    }

    // The window moved to the X screen the user is on (the pointer's), once
    // for each screen the user goes to; where it moves, nothing goes to the
    // window manager that is left behind, and Qt shows it maximised and on
    // top there.
    void userScreen_data()
    {
        QTest::addColumn<WindowReading>("reading");
        QTest::addColumn<TakeoverState>("was");
        // A screen's number, with -1 for no move, since 0 is a real screen.
        QTest::addColumn<int>("moveTo"); // -1: stays
        // On a display of X screens :N.0 and :N.1: the window's and the pointer's.
        const auto on = [](const char *shows, int window, int pointer) {
            WindowReading r = seen(shows);
            r.windowScreen = window;
            r.pointerScreen = pointer;
            return r;
        };
        // Built by a lambda called on the spot, so that the state can be constant and still have a
        // single field changed by name.
        const TakeoverState movedTo1 = [] {
            TakeoverState moved = laterTick;
            moved.screenAsked = 1;
            return moved;
        }();
        QTest::newRow("openbox 3.6, one on each screen, the user on :N.1: moved at the first tick")
            << on("", 0, 1) << firstTick << 1;
        QTest::newRow("the user on :N.1 only from a later tick") << on("max above", 0, 1) << laterTick << 1;
        // The window has arrived, so both numbers agree and no move is due. The memory of the move
        // stays.
        QTest::newRow("openbox 3.6: moved to :N.1 a tick ago, there now: stays")
            << on("max above", 1, 1) << movedTo1 << -1;
        // The screens still differ, but the one asked for is the one remembered. A window that
        // cannot be moved is thus left in peace and taken over where it is.
        QTest::newRow("asked for :N.1 a tick ago, still on :N.0: not asked every second")
            << on("max above", 0, 1) << movedTo1 << -1;
        // The memory holds the last screen asked for, not a ban on moving. The pointer is on 0 and
        // the memory says 1, so a new move is asked.
        QTest::newRow("the user back on :N.0 while it rings: follows") << on("max above", 1, 0) << movedTo1 << 0;
        QTest::newRow("already on the user's screen") << on("", 1, 1) << firstTick << -1;
        // Several monitors on one X screen are no reason to move. The screen numbers are not set
        // here, and without them the rule does not apply.
        QTest::newRow("one X screen of two monitors (RandR, Xinerama): no screens told")
            << seen("max above", [](WindowReading &r) { r.monitor = QRect(1280, 0, 1024, 768); }) << laterTick
            << -1;
        WindowReading wayland = on("", 0, 1);
        wayland.x11 = false;
        QTest::newRow("off X11 (a Wayland session)") << wayland << firstTick << -1;
    }
    void userScreen()
    {
        QFETCH(WindowReading, reading);
        QFETCH(TakeoverState, was);
        QFETCH(int, moveTo);
        const QtWindow window = qt(was.takenOver ? "max ontop active" : "active");
        const TakeoverRequests asks = decideTakeover(reading, was, window);
        // The same reading without any screen numbers serves as the control: where no move is
        // asked, the decision must match the one for a display of a single screen.
        WindowReading oneScreen = reading;
        oneScreen.windowScreen = oneScreen.pointerScreen = std::nullopt;
        const TakeoverRequests stays = decideTakeover(oneScreen, was, window);
        QCOMPARE(asks.moveToScreen, moveTo < 0 ? std::nullopt : std::optional<int>(moveTo));
        if (moveTo < 0) {
            // The rest as on a display of one screen.
            QCOMPARE(asks.next.screenAsked, was.screenAsked);
            QCOMPARE(asks.requests.activate, stays.requests.activate);
            QCOMPARE(asks.requests.maximised, stays.requests.maximised);
            QCOMPARE(asks.qtState.has_value(), stays.qtState.has_value());
            // The checks below describe a move and would not hold for a window that stays and may
            // still have requests due.
            return;
        }
        // Remembered at once, whether or not the move works. This is what limits it to one request
        // for each screen the user goes to.
        QCOMPARE(asks.next.screenAsked, std::optional<int>(moveTo));
        QVERIFY(asks.next.takenOver);
        // The window is about to leave this screen, so a request sent to the window manager here
        // would concern a window it no longer holds.
        QVERIFY(!asks.requests.activate && !asks.requests.desktop && !asks.requests.unroll &&
                !asks.requests.monitorArea && !asks.requests.focusOwnWindow);
        QCOMPARE(asks.requests.maximised, StateAsk::none);
        QCOMPARE(asks.requests.above, StateAsk::none);
        QVERIFY(!asks.beforeHints.desktop && !asks.beforeHints.unroll);
        // Qt is asked for the full set of states even where it holds them already, as on the later
        // ticks here, because the window has to be shown afresh on the other screen.
        QVERIFY(asks.qtState && asks.qtState->maximised && asks.qtState->onTop && !asks.qtState->hidden &&
                !asks.qtState->minimised);
    }
};

// Runs the tests without creating an application object, which suits decisions that work on plain
// values. The include below is needed because the class with Q_OBJECT is defined in this source
// and not in a header.
QTEST_APPLESS_MAIN(TestTakeoverDecision)
#include "test_takeoverdecision.moc"
