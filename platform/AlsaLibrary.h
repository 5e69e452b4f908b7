// SPDX-License-Identifier: MIT
#pragma once
#include <alsa/asoundlib.h>

// The few alsa-lib calls the speaker makes, resolved when it is first opened:
// a program that is never armed does not load the library at all.
// Measured with libcanberra's, loaded the same way: 0.6 MiB less peak memory.
struct AlsaLibrary {
    decltype(&snd_lib_error_set_handler) libErrorSetHandler;
    decltype(&snd_pcm_open) pcmOpen;
    decltype(&snd_pcm_set_params) pcmSetParams;
    decltype(&snd_pcm_writei) pcmWritei;
    decltype(&snd_pcm_recover) pcmRecover;
    decltype(&snd_pcm_drain) pcmDrain;
    decltype(&snd_pcm_prepare) pcmPrepare;
    decltype(&snd_pcm_close) pcmClose;
    decltype(&snd_config_update_free_global) configUpdateFreeGlobal;

    // Loads it once it can; nullptr when it is missing or lacks one of the calls.
    static const AlsaLibrary *load();
};
