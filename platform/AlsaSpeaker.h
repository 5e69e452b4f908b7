// SPDX-License-Identifier: MIT
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ALSA's default device, driven from a thread of its own: opening it and
// writing a tone into it may block for as long as the device likes (a
// sound server that hangs, a pipe whose reader stopped), and the window
// must go on being drawn meanwhile.
class AlsaSpeaker {
public:
    AlsaSpeaker();
    ~AlsaSpeaker();
    AlsaSpeaker(const AlsaSpeaker &) = delete;
    AlsaSpeaker &operator=(const AlsaSpeaker &) = delete;

    // Opens the device in the background, once; returns at once.
    void open();
    // Hands one tone over (mono S16 at `sampleRate`), opening the device
    // first if need be. False, with nothing queued, while the last tone is
    // still playing or when there is no device.
    bool start(std::vector<int16_t> samples);
    // Waits up to `slice` for the last tone handed over to have been heard
    // (or to have failed); says whether it has.
    bool waitPlayed(std::chrono::milliseconds slice);
    // Why there is no device, once there is none; empty while there is.
    std::string problem() const;

    static constexpr unsigned sampleRate = 48000;

private:
    struct State;
    std::shared_ptr<State> state_;
};
