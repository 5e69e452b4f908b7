// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ALSA's default device, driven from a thread of its own: opening it and
// writing a tone into it may block for as long as the device likes (a
// sound server that hangs, a pipe whose reader stopped), and the window
// must go on being drawn meanwhile. Tones follow each other in one stream:
// the next one may be handed over while the last is still being written,
// and the device's buffer plays them back to back.
class AlsaSpeaker {
public:
    AlsaSpeaker();
    ~AlsaSpeaker();
    AlsaSpeaker(const AlsaSpeaker &) = delete;
    AlsaSpeaker &operator=(const AlsaSpeaker &) = delete;

    // Opens the device in the background, once; returns at once.
    void open();
    // Hands one tone over (mono S16 at `sampleRate`), opening the device
    // first if need be; it plays once the tones before it have. False, with
    // nothing queued, when there is no device, or when the tones waiting
    // for their turn would pass `backlog`: a device that plays as fast as
    // it is fed keeps a fraction of that waiting (a paced pipe takes a
    // second's worth at a time); one fed faster than it plays (a clock
    // sped up for a test) loses a tone now and then. One that takes no tone
    // while `stalled` samples are refused does not respond: it counts as no
    // device from then on.
    bool start(std::vector<int16_t> samples);
    // Why there is no device, once there is none; empty while there is.
    std::string problem() const;

    static constexpr unsigned sampleRate = 48000;
    static constexpr std::size_t backlog = 2 * sampleRate;
    static constexpr std::size_t stalled = 10 * sampleRate;

private:
    struct State;
    std::shared_ptr<State> state_;
};
