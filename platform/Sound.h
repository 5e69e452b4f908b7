// SPDX-License-Identifier: MIT
#pragma once
// The speaker, as the window sees it; tests pass a recorder instead.
#include "logic/ToneTable.h"

#include <functional>
#include <vector>

class Sound {
public:
    virtual ~Sound() = default;
    // Plays a tick's tones one after the other, timed from the wall second
    // now running (a tick that began late still ends on time), and returns
    // at once. `then` runs when the last one has ended; at once when there
    // is none. The user's input that comes during a tone is held and handed
    // on as that tone ends, before the next one starts.
    virtual void play(const std::vector<Tone> &tones, std::function<void()> then) = 0;
    // The tones not yet begun are dropped, and `then` with them; the one
    // sounding ends in its time.
    virtual void stop() = 0;
    // The desktop's default sound (type 0); does not wait.
    virtual void MessageBeep(unsigned type) = 0;
    // Tones are due within seconds: the device is made ready now, so that
    // the first is not late. play works without it.
    virtual void prepare() {}
};
