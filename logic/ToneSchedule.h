// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// Where each tone's wait ends, so that the tones of a tick are timed from
// the second the tick belongs to and a long ringing never falls behind the
// clock: the wait for a tick's k-th tone ends at that second plus the
// lengths of its first k tones, however late the tick began. A tone's
// samples keep their length; only where its wait ends moves, and the
// device's buffer takes up the difference. Times are nanoseconds of one
// steady clock.
//
// It must never meet a tick whose tones last longer than a second: the
// next tick would be timed from its own second while the last one's tones
// still sound, and the tones would pile up in the device. No row of the
// tone table lasts longer.
class ToneSchedule {
public:
    // How late a tick may start its tones and still be timed from its second;
    // a later one is timed from when it starts.
    static constexpr std::int64_t window = 100'000'000; // 100 ms

    // A tick's tones follow, asked for at `now`, `pastSecond` ns after the
    // last whole second of the wall clock.
    void beginTick(std::int64_t now, std::int64_t pastSecond);
    // A tone of `duration` ns asked for at `now`: returns when its wait
    // ends. A tone outside a tick, or one asked for when the tick's
    // schedule has fallen more than `window` behind, waits its whole
    // length from now.
    std::int64_t endOf(std::int64_t now, std::int64_t duration);

private:
    std::int64_t next_ = 0;
    bool ticking_ = false;
};
