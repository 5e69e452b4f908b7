// SPDX-License-Identifier: MIT
// The yardstick for the tones' onset: a bare ALSA client that opens the
// default device in advance and, at each wall-clock second (1 ms past it,
// as the program's tick), writes a 500 ms tone of 2000 Hz, for the number of
// seconds given.
#include "logic/ToneSynth.h"

#include <alsa/asoundlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char *argv[])
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0 ||
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 48000, 1, 50000) < 0) {
        std::fprintf(stderr, "bare_tone: no device\n");
        return 1;
    }
    const std::vector<int16_t> tone = synthesizeTone(2000, 500, 48000);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    for (int i = 0; i < seconds; ++i) {
        const timespec at{now.tv_sec + 1 + i, 1'000'000};
        clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr);
        const int16_t *next = tone.data();
        snd_pcm_uframes_t left = tone.size();
        while (left > 0) {
            const snd_pcm_sframes_t written = snd_pcm_writei(pcm, next, left);
            if (written < 0) {
                if (snd_pcm_recover(pcm, int(written), 1) < 0)
                    return 1;
                continue;
            }
            next += written;
            left -= snd_pcm_uframes_t(written);
        }
    }
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return 0;
}
