// SPDX-License-Identifier: MIT
#include "platform/AlsaSpeaker.h"

#include "platform/AlsaLibrary.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// alsa-lib prints its own lines for every failed open, ours and
// canberra's alike; the program says in one line what the user needs.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

} // namespace

// Shared with the thread, which may outlive the speaker when the device
// never returns from a call.
struct AlsaSpeaker::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool wantOpen = false;
    bool opened = false;
    bool busy = false; // opening or playing, outside the lock
    std::deque<std::vector<int16_t>> tones; // waiting for their turn
    std::size_t waiting = 0;                // samples in `tones`
    std::size_t refused = 0;                // samples refused since a tone was taken
    std::string problem;

    // Only the thread touches these.
    const AlsaLibrary *alsa = nullptr;
    snd_pcm_t *pcm = nullptr;

    void run();
    void openDevice();
    void play(const std::vector<int16_t> &samples); // a failure closes the device
    void close();
};

AlsaSpeaker::AlsaSpeaker() : state_(std::make_shared<State>())
{
    std::thread([state = state_] { state->run(); }).detach();
}

AlsaSpeaker::~AlsaSpeaker()
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->stop = true;
    state_->changed.notify_all();
    // The tone in the device is heard to its end and the device closed
    // before the program goes on (a reader of a piped device sees its end),
    // unless the thread is stuck inside the device: then it is left to the
    // end of the process.
    state_->changed.wait_for(lock, std::chrono::milliseconds(500), [this] { return !state_->pcm && !state_->busy; });
}

void AlsaSpeaker::open()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->wantOpen) {
        state_->wantOpen = true;
        state_->changed.notify_all();
    }
}

bool AlsaSpeaker::start(std::vector<int16_t> samples)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    if ((state_->opened && !state_->pcm) || !state_->problem.empty())
        return false;
    if (state_->waiting + samples.size() > backlog) {
        state_->refused += samples.size();
        if (state_->refused > stalled)
            state_->problem = "o dispositivo não responde";
        return false;
    }
    state_->wantOpen = true;
    state_->waiting += samples.size();
    state_->tones.push_back(std::move(samples));
    state_->changed.notify_all();
    return true;
}

std::string AlsaSpeaker::problem() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->problem;
}

void AlsaSpeaker::State::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stop || (wantOpen && !opened) || !tones.empty(); });
        if (stop)
            break;
        busy = true;
        if (!opened) {
            lock.unlock();
            openDevice();
            lock.lock();
            opened = true;
        } else {
            const std::vector<int16_t> samples = std::move(tones.front());
            tones.pop_front();
            waiting -= samples.size();
            refused = 0;
            lock.unlock();
            if (pcm)
                play(samples);
            lock.lock();
        }
        busy = false;
        changed.notify_all();
    }
    if (pcm) {
        lock.unlock();
        close();
        lock.lock();
        pcm = nullptr;
    }
    changed.notify_all();
}

void AlsaSpeaker::State::close()
{
    alsa->pcmDrain(pcm);
    alsa->pcmClose(pcm);
}

void AlsaSpeaker::State::openDevice()
{
    std::string why;
    snd_pcm_t *device = nullptr;
    const AlsaLibrary *library = AlsaLibrary::load();
    if (!library) {
        why = "biblioteca do ALSA não encontrada";
    } else {
        library->libErrorSetHandler(quietAlsa);
        int err = library->pcmOpen(&device, "default", SND_PCM_STREAM_PLAYBACK, 0);
        if (err >= 0) {
            // About 50 ms of buffer: short enough that a tone starts at once,
            // long enough to ride out a scheduling hiccup without an underrun.
            err = library->pcmSetParams(device, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, sampleRate, 1,
                                          50000);
            if (err < 0)
                library->pcmClose(device);
        }
        if (err < 0) {
            device = nullptr;
            why = "erro " + std::to_string(-err) + " do ALSA";
        }
    }
    std::lock_guard<std::mutex> guard(mutex);
    alsa = library;
    pcm = device;
    problem = why;
}

void AlsaSpeaker::State::play(const std::vector<int16_t> &samples)
{
    // The whole tone is handed over at once, so the buffer fills and the
    // stream starts in the first write, without waiting for a threshold.
    // No drain after it: the next tone follows in the same stream, and a
    // stream left to run dry (an underrun) is brought back by the recover
    // below at the next write, every sample of the last tone played.
    const int16_t *next = samples.data();
    snd_pcm_uframes_t left = samples.size();
    int err = 0;
    while (left > 0) {
        snd_pcm_sframes_t written = alsa->pcmWritei(pcm, next, left);
        if (written < 0) {
            err = alsa->pcmRecover(pcm, int(written), 1);
            if (err < 0)
                break;
            continue;
        }
        next += written;
        left -= snd_pcm_uframes_t(written);
    }
    if (err >= 0)
        return;

    alsa->pcmClose(pcm);
    std::lock_guard<std::mutex> guard(mutex);
    pcm = nullptr;
    problem = "erro " + std::to_string(-err) + " do ALSA";
}
