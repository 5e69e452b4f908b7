// SPDX-License-Identifier: MIT
#pragma once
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
    // nothing queued, when there is no device, or when the tone handed over
    // before is still waiting for its turn: a device that takes samples no
    // faster than it plays them never leaves one waiting a whole tone long.
    bool start(std::vector<int16_t> samples);
    // Why there is no device, once there is none; empty while there is.
    std::string problem() const;

    static constexpr unsigned sampleRate = 48000;

private:
    struct State;
    std::shared_ptr<State> state_;
};
