// SPDX-License-Identifier: MIT
#pragma once
// The speaker, as the window sees it; tests pass a recorder instead.
class Sound {
public:
    virtual ~Sound() = default;
    // A tone of `frequency` Hz for `duration` ms; returns when it has been heard.
    virtual void Beep(unsigned frequency, unsigned duration) = 0;
    // The desktop's default sound (type 0); does not wait.
    virtual void MessageBeep(unsigned type) = 0;
    // The tones that follow are a tick's: they are timed from the wall
    // second now running, so a tick that began late still ends on time.
    virtual void beginTick() {}
    // Tones may come from now on: gets ready for them, so that the first is
    // not late. Beep works without it.
    virtual void prepare() {}
};
