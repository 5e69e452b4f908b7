// SPDX-License-Identifier: MIT
#pragma once
#include "logic/ToneSchedule.h"
#include "platform/AlsaSpeaker.h"
#include "platform/HeldInput.h"
#include "platform/Sound.h"
#include "platform/SoundTheme.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>

// The speaker of the machine: tones through ALSA's default device, the
// default sound through the desktop's sound theme. The tones of a tick are
// played one after the other while the event loop runs on: the window is
// drawn, the window manager's requests are answered, and the user's input
// waits for the tone's end (HeldInput). Nothing here waits on the device.
//
// The device is open only around the tones: opened when they are due (see
// prepare), closed once nothing has sounded for `idleClose`, so an alarm
// armed for hours ahead holds no stream and wakes nothing.
class SystemSound : public QObject, public Sound {
public:
    SystemSound();
    ~SystemSound() override;

    void play(const std::vector<Tone> &tones, std::function<void()> then) override;
    void stop() override;
    void MessageBeep(unsigned type) override;
    // Opens the device in the background: opening reads the whole ALSA
    // configuration and may start a sound server's stream, which must not
    // delay the alarm's first tone.
    void prepare() override;

    static constexpr int idleCloseMs = 5000;

private:
    // The platform's Beep: one tone handed to the device; its end comes
    // from toneEnd_, on the steady clock the schedule keeps.
    void Beep(const Tone &tone);
    void toneEnded();
    void next();
    void keepOpen();
    void closeIfIdle();

    AlsaSpeaker speaker_;
    SoundTheme theme_;
    ToneSchedule schedule_;
    HeldInput held_;
    QTimer toneEnd_;
    QTimer idle_;
    std::deque<Tone> pending_;   // the tick's tones not yet begun
    std::function<void()> then_; // what the tick does after them
    std::int64_t endsAt_ = 0;    // the sounding tone's end, steady ns
    bool sounding_ = false;
    std::uint64_t played_ = 0; // counts play() and stop(): a step queued for an older one is dropped
};
