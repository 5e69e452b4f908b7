#pragma once
#include "platform/Sound.h"
#include "platform/SoundTheme.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;
struct AlsaLibrary;

// The speaker of the machine: tones through ALSA's default device, the
// default sound through the desktop's sound theme.
class SystemSound : public Sound {
public:
    SystemSound();
    ~SystemSound() override;
    SystemSound(const SystemSound &) = delete;
    SystemSound &operator=(const SystemSound &) = delete;

    void Beep(unsigned frequency, unsigned duration) override;
    void MessageBeep(unsigned type) override;
    // Opens ALSA's default device, once, and keeps it: opening reads the
    // whole ALSA configuration and may set up a plugin chain, which must not
    // delay the alarm's first tone. Until then the program holds no sound
    // stream. A later call does nothing.
    void Preparar() override;

    static constexpr unsigned Rate = 48000;

private:
    bool Play(const std::vector<int16_t> &samples);

    bool opened_ = false;
    const AlsaLibrary *alsa_ = nullptr;
    snd_pcm_t *pcm_ = nullptr;
    std::string openError_; // why there is no device, once there is none
    bool toldMute_ = false;
    SoundTheme theme_;
};
