// SPDX-License-Identifier: MIT
#pragma once
#include "platform/AlsaSpeaker.h"
#include "platform/Sound.h"
#include "platform/SoundTheme.h"

// The speaker of the machine: tones through ALSA's default device, the
// default sound through the desktop's sound theme. While a tone sounds the
// windows go on being drawn but take no input.
class SystemSound : public Sound {
public:
    SystemSound();

    void Beep(unsigned frequency, unsigned duration) override;
    void MessageBeep(unsigned type) override;
    // Opens the device in the background: opening reads the whole ALSA
    // configuration and may set up a plugin chain, which must not delay the
    // alarm's first tone. Until then the program holds no sound stream.
    void prepare() override;

private:
    std::string play(std::vector<int16_t> tone, std::chrono::steady_clock::time_point deadline);
    void reportMuteOnce(const std::string &why);

    AlsaSpeaker speaker_;
    bool toldMute_ = false;
    SoundTheme theme_;
};
