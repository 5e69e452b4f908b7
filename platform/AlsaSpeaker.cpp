// SPDX-License-Identifier: MIT
// ALSA's default device: opened when tones are due, closed after them, and
// opened again after any failure.
#include "platform/AlsaSpeaker.h"

#include "logic/SoundProblem.h"
#include "platform/AlsaLibrary.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// alsa-lib prints its own lines for every failed open, ours and
// canberra's alike; the program says in one line what the user needs.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

std::int64_t steadyNow()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Whether the process can open no more files right now.
bool descriptorsExhausted()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EMFILE || errno == ENFILE;
}

// alsa-lib reads the files ALSA_CONFIG_PATH names to their end before it
// opens anything; one that never ends (a device, a pipe) would make it read
// and allocate until the machine runs out of memory. Such a configuration
// is not read at all. Empty when the configuration can be read.
std::string unreadableConfiguration()
{
    const char *paths = std::getenv("ALSA_CONFIG_PATH");
    if (!paths)
        return {};
    const std::string list(paths);
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t to = std::min(list.find_first_of(": ", from), list.size());
        const std::string path = list.substr(from, to - from);
        struct stat st {};
        if (!path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return "a configuração do ALSA em " + path + " não é um arquivo comum";
        from = to + 1;
    }
    return {};
}

} // namespace

// One line per failure: the first of a run of them, until a tone plays.
struct AlsaSpeaker::Report {
    std::mutex mutex;
    bool failing = false;
    std::atomic<int> stuck{0}; // threads left inside a device call

    void failed(const std::string &why)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (failing)
            return;
        failing = true;
        std::fprintf(stderr, "ponto: sem som (%s): os toques seguem mudos até o som voltar\n", why.c_str());
    }
    void played()
    {
        std::lock_guard<std::mutex> lock(mutex);
        failing = false;
    }
};

// Shared with its thread, which may outlive the speaker (or be left by it)
// when the device never returns from a call.
struct AlsaSpeaker::State {
    explicit State(std::shared_ptr<Report> report) : report(std::move(report)) {}

    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;      // the speaker is going
    bool abandoned = false; // left stuck in the device: drop everything once out
    bool wantOpen = false;
    bool wantClose = false;
    bool open = false;
    std::int64_t busySince = 0; // in a device call since then (steady ns); 0 outside one
    std::deque<Queued> tones; // waiting for their turn
    std::size_t waiting = 0;                // samples in `tones`
    const std::shared_ptr<Report> report;

    // Only the thread touches these.
    const AlsaLibrary *alsa = nullptr;
    snd_pcm_t *pcm = nullptr;

    void run();
    // Outside the lock; each returns the failure's cause, empty on success.
    std::string openDevice();
    std::string play(const std::vector<int16_t> &samples);
    static std::vector<int16_t> onTime(Queued tone);
    void closeDevice(bool drain);
};

AlsaSpeaker::AlsaSpeaker() : report_(std::make_shared<Report>()), state_(std::make_shared<State>(report_))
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
    state_->changed.wait_for(lock, std::chrono::milliseconds(500), [this] { return !state_->open && !state_->busySince; });
}

void AlsaSpeaker::replaceIfStuck()
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->abandoned) {
            const std::int64_t since = state_->busySince;
            if (!since || steadyNow() - since < std::chrono::nanoseconds(stuckAfter).count())
                return;
            state_->abandoned = true;
            state_->tones.clear();
            state_->waiting = 0;
            ++report_->stuck;
            report_->failed(soundProblem(ETIMEDOUT));
        }
    }
    // Past the limit the stuck one stays, taking tones it drops, until one
    // of those left comes back.
    if (report_->stuck > mostStuck)
        return;
    state_ = std::make_shared<State>(report_);
    std::thread([state = state_] { state->run(); }).detach();
}

void AlsaSpeaker::open()
{
    replaceIfStuck();
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->wantClose = false;
    if (!state_->open && !state_->wantOpen) {
        state_->wantOpen = true;
        state_->changed.notify_all();
    }
}

void AlsaSpeaker::close()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->wantOpen = false;
    state_->wantClose = true;
    state_->changed.notify_all();
}

void AlsaSpeaker::start(std::vector<int16_t> samples, std::int64_t startsAt)
{
    replaceIfStuck();
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->waiting + samples.size() > backlog)
        return;
    state_->wantClose = false;
    state_->waiting += samples.size();
    state_->tones.push_back({std::move(samples), startsAt});
    state_->changed.notify_all();
}

void AlsaSpeaker::State::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] {
            return stop || abandoned || (wantOpen && !open) || (wantClose && tones.empty()) || !tones.empty();
        });
        if (stop || abandoned)
            break;
        busySince = steadyNow();
        if (wantClose && tones.empty()) {
            wantClose = false;
            lock.unlock();
            closeDevice(true);
            lock.lock();
            open = false;
        } else if (!open) {
            wantOpen = false;
            lock.unlock();
            const std::string why = openDevice();
            lock.lock();
            open = why.empty();
            if (!open) {
                // Those tones cannot play; the next one tries again.
                tones.clear();
                waiting = 0;
                report->failed(why);
            }
        } else {
            Queued tone = std::move(tones.front());
            tones.pop_front();
            waiting -= tone.samples.size();
            lock.unlock();
            const std::vector<int16_t> samples = onTime(std::move(tone));
            const std::string why = samples.empty() ? std::string() : play(samples);
            lock.lock();
            if (!why.empty()) {
                open = false;
                report->failed(why);
            } else if (!samples.empty()) {
                report->played();
            }
        }
        busySince = 0;
        changed.notify_all();
    }
    const bool left = abandoned;
    if (open) {
        lock.unlock();
        closeDevice(!left);
        lock.lock();
        open = false;
    }
    changed.notify_all();
    lock.unlock();
    if (left)
        --report->stuck;
}

void AlsaSpeaker::State::closeDevice(bool drain)
{
    if (!pcm)
        return;
    if (drain)
        alsa->pcmDrain(pcm);
    alsa->pcmClose(pcm);
    pcm = nullptr;
}

std::string AlsaSpeaker::State::openDevice()
{
    if (std::string why = unreadableConfiguration(); !why.empty())
        return why;
    alsa = AlsaLibrary::load();
    if (!alsa)
        return descriptorsExhausted() ? soundProblem(0, true) : "biblioteca do ALSA não encontrada";
    alsa->libErrorSetHandler(quietAlsa);
    snd_pcm_t *device = nullptr;
    int err = alsa->pcmOpen(&device, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (err >= 0) {
        // About 50 ms of buffer: short enough that a tone starts at once,
        // long enough to ride out a scheduling hiccup without an underrun.
        err = alsa->pcmSetParams(device, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, sampleRate, 1, 50000);
        if (err < 0)
            alsa->pcmClose(device);
    }
    if (err < 0) {
        const bool exhausted = descriptorsExhausted();
        // alsa-lib keeps the configuration it read, even one it could read
        // only in part (no descriptor left for a file it includes): the next
        // open reads it afresh.
        alsa->configUpdateFreeGlobal();
        return soundProblem(err, exhausted);
    }
    pcm = device;
    return {};
}

// What of a tone can still be heard on its time: its late start is left
// out, and the first milliseconds of the rest fade in so it does not click.
std::vector<int16_t> AlsaSpeaker::State::onTime(Queued tone)
{
    const std::int64_t late = steadyNow() - tone.startsAt;
    if (late <= lateness)
        return std::move(tone.samples);
    const std::size_t skip = std::size_t(late / 1000 * sampleRate / 1'000'000);
    if (skip >= tone.samples.size())
        return {};
    std::vector<int16_t> rest(tone.samples.begin() + std::ptrdiff_t(skip), tone.samples.end());
    const std::size_t fade = std::min<std::size_t>(rest.size(), sampleRate / 200);
    for (std::size_t i = 0; i < fade; ++i)
        rest[i] = int16_t(rest[i] * double(i) / double(fade));
    return rest;
}

std::string AlsaSpeaker::State::play(const std::vector<int16_t> &samples)
{
    // The whole tone is handed over at once, so the buffer fills and the
    // stream starts in the first write, without waiting for a threshold.
    // No drain after it: the next tone follows in the same stream, and a
    // stream left to run dry between ticks (an underrun) is brought back by
    // the recover below at the next write. A recover that brings nothing
    // back (the write fails again before a sample goes in: a sound server
    // that went away answers so for ever) is a failure.
    const int16_t *next = samples.data();
    snd_pcm_uframes_t left = samples.size();
    bool recovered = false;
    while (left > 0) {
        const snd_pcm_sframes_t written = alsa->pcmWritei(pcm, next, left);
        if (written < 0) {
            if (recovered || alsa->pcmRecover(pcm, int(written), 1) < 0) {
                closeDevice(false);
                return soundProblem(int(written));
            }
            recovered = true;
            continue;
        }
        recovered = false;
        next += written;
        left -= snd_pcm_uframes_t(written);
    }
    return {};
}
