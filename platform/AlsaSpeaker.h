// SPDX-License-Identifier: MIT
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The one owner of ALSA's default device (a sound server's, through its ALSA
// plugin, on a desktop; a card or a plugin chain elsewhere). It is driven
// from a thread of its own: opening it and writing a tone into it may block
// for as long as the device likes (a sound server that hangs, a pipe whose
// reader stopped), and the window must never wait on it. Tones follow each
// other in one stream, the device's buffer playing them back to back.
//
// Every failure (the sound server gone or restarted, the device unplugged,
// an xrun it cannot recover from, a call that never returns) closes the
// device, and the next tone opens it again: the tones come back as soon as
// the device does. Each failure is told on stderr in one line, naming its
// cause; the failures that follow it until a tone plays again are not.
class AlsaSpeaker {
public:
    AlsaSpeaker();
    ~AlsaSpeaker();
    AlsaSpeaker(const AlsaSpeaker &) = delete;
    AlsaSpeaker &operator=(const AlsaSpeaker &) = delete;

    // Opens the device in the background unless it is open; returns at once.
    void open();
    // Lets what was handed over play out, then closes the device: the sound
    // server's stream goes, and the sink may suspend.
    void close();
    // Hands one tone over (mono S16 at `sampleRate`), due to start at
    // `startsAt` (steady ns), opening the device first if need be; it plays
    // once the tones before it have. What of it comes too late to be heard
    // on its time (after a device that stalled, or a slow open) is left out,
    // so the tones that follow are on their seconds again: a tone more than
    // `lateness` late loses its late start, one late by all its length is
    // not played. Dropped too when the device cannot be opened, or when the
    // tones waiting for their turn would pass `backlog`.
    void start(std::vector<int16_t> samples, std::int64_t startsAt);

    static constexpr unsigned sampleRate = 48000;
    static constexpr std::size_t backlog = 2 * sampleRate;
    static constexpr std::int64_t lateness = 20'000'000; // ns
    // A device call that has not returned after this long never will: its
    // thread is left to it and the device is opened anew in another. Far
    // longer than any call of a working device (a tone's write returns when
    // all but the buffer's 50 ms are in), and so under a clock sped up ten
    // times for a test too, which the steady clock follows.
    static constexpr std::chrono::seconds stuckAfter{10};
    // Threads left stuck in a device at most; past that, no new one is
    // started (each may hold descriptors) until one comes back.
    static constexpr int mostStuck = 2;

    struct State;
    struct Report;
    struct Queued {
        std::vector<int16_t> samples;
        std::int64_t startsAt;
    };

private:
    void replaceIfStuck();

    std::shared_ptr<Report> report_;
    std::shared_ptr<State> state_;
};
