#pragma once
#include <alsa/asoundlib.h>

// The few alsa-lib calls the speaker makes, resolved when it is first opened:
// a program that is never armed does not load the library at all.
struct AlsaLibrary {
    decltype(&snd_lib_error_set_handler) lib_error_set_handler;
    decltype(&snd_pcm_open) pcm_open;
    decltype(&snd_pcm_set_params) pcm_set_params;
    decltype(&snd_pcm_writei) pcm_writei;
    decltype(&snd_pcm_recover) pcm_recover;
    decltype(&snd_pcm_drain) pcm_drain;
    decltype(&snd_pcm_prepare) pcm_prepare;
    decltype(&snd_pcm_close) pcm_close;

    // Loads it once; nullptr when it is missing or lacks one of the calls.
    static const AlsaLibrary *load();
};
