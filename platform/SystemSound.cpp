#include "platform/SystemSound.h"

#include "platform/AlsaLibrary.h"
#include "platform/ToneSynth.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// alsa-lib prints its own lines for every failed open, ours and
// canberra's alike; the one line below says what the user needs.
void QuietAlsa(const char *, int, const char *, int, const char *, ...) {}

} // namespace

SystemSound::SystemSound() = default;

SystemSound::~SystemSound()
{
    if (pcm_)
        alsa_->pcm_close(pcm_);
}

void SystemSound::Preparar()
{
    if (opened_)
        return;
    opened_ = true;
    alsa_ = AlsaLibrary::Load();
    if (!alsa_) {
        openError_ = "biblioteca do ALSA não encontrada";
        return;
    }
    alsa_->lib_error_set_handler(QuietAlsa);
    snd_pcm_t *pcm = nullptr;
    int err = alsa_->pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (err >= 0) {
        // About 50 ms of buffer: short enough that a tone starts at once,
        // long enough to ride out a scheduling hiccup without an underrun.
        err = alsa_->pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, Rate, 1, 50000);
        if (err < 0)
            alsa_->pcm_close(pcm);
    }
    if (err >= 0)
        pcm_ = pcm;
    else
        openError_ = "erro " + std::to_string(-err) + " do ALSA";
}

void SystemSound::Beep(unsigned frequency, unsigned duration)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(duration);
    if (duration == 0)
        return;
    Preparar();
    if (pcm_ && Play(SynthesizeTone(frequency, duration, Rate)))
        return;

    // Without a device (there was none when opened, or it failed since) the
    // tone still takes its time, so the ringing keeps its rhythm. The device
    // is not looked for again: a retry could stall on a broken sound server
    // and would throw the rhythm off; a device plugged in later is heard
    // from the next start.
    if (!toldMute_) {
        toldMute_ = true;
        std::fprintf(stderr, "ponto: nenhum dispositivo de som disponível (%s): os toques ficam mudos\n",
                     openError_.c_str());
    }
    std::this_thread::sleep_until(end);
}

bool SystemSound::Play(const std::vector<int16_t> &samples)
{
    // The whole tone is handed over at once, so the buffer fills and the
    // stream starts in the first write, without waiting for a threshold.
    const int16_t *next = samples.data();
    snd_pcm_uframes_t left = samples.size();
    int err = 0;
    while (left > 0) {
        snd_pcm_sframes_t written = alsa_->pcm_writei(pcm_, next, left);
        if (written < 0) {
            err = alsa_->pcm_recover(pcm_, int(written), 1);
            if (err < 0)
                break;
            continue;
        }
        next += written;
        left -= snd_pcm_uframes_t(written);
    }
    if (err >= 0) {
        // An underrun at the very end only cuts the last few samples; the
        // prepare below brings the stream back either way.
        alsa_->pcm_drain(pcm_);
        err = alsa_->pcm_prepare(pcm_);
    }
    if (err >= 0)
        return true;

    openError_ = "erro " + std::to_string(-err) + " do ALSA";
    alsa_->pcm_close(pcm_);
    pcm_ = nullptr;
    return false;
}

void SystemSound::MessageBeep(unsigned /*type*/)
{
    // Every type is the theme's bell: the one sound a desktop always has.
    // The theme plays in the background, so this returns at once.
    if (theme_.Play("bell", "Som padrão do sistema"))
        return;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}
