// SPDX-License-Identifier: MIT
#pragma once
#include "logic/ToneSchedule.h"
#include "platform/AlsaSpeaker.h"
#include "platform/Sound.h"
#include "platform/SoundTheme.h"

#include <chrono>

class QSocketNotifier;

// The speaker of the machine: tones through ALSA's default device, the
// default sound through the desktop's sound theme. While a tone sounds the
// program sleeps, woken only by its end or by the window system: the
// windows go on being drawn (exposure, the window manager's resizing and
// closing) but take no input and no timer fires. The input that came
// meanwhile (a click on "Sair") is handed on as the tone ends, before Beep
// returns, so it acts before any later tone starts.
class SystemSound : public Sound {
public:
    SystemSound();
    ~SystemSound() override;

    void Beep(unsigned frequency, unsigned duration) override;
    void MessageBeep(unsigned type) override;
    void beginTick() override;
    // Opens the device in the background: opening reads the whole ALSA
    // configuration and may set up a plugin chain, which must not delay the
    // alarm's first tone. Until then the program holds no sound stream.
    void prepare() override;

private:
    void waitDrawn(std::chrono::steady_clock::time_point end);
    void reportMuteOnce(const std::string &why);

    AlsaSpeaker speaker_;
    ToneSchedule schedule_;
    int wakeFd_ = -1; // a timer on the steady clock, at the tone's end
    QSocketNotifier *wake_ = nullptr;
    bool toldMute_ = false;
    SoundTheme theme_;
};
