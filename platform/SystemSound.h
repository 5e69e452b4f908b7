#pragma once
#include "platform/Sound.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;
typedef struct ca_context ca_context;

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

    static constexpr unsigned Rate = 48000;

private:
    bool Play(const std::vector<int16_t> &samples);

    snd_pcm_t *pcm_ = nullptr;
    std::string openError_; // why there is no device, once there is none
    bool toldMute_ = false;
    ca_context *theme_ = nullptr;
};
