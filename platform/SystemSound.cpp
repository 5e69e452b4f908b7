// SPDX-License-Identifier: MIT
// The speaker of the machine: a tick's tones one after the other, the event
// loop running on meanwhile.
#include "platform/SystemSound.h"

#include "logic/ToneSynth.h"

#include <QApplication>

#include <chrono>
#include <csignal>
#include <ctime>
#include <utility>

namespace {

// Nanoseconds on the steady clock.
std::int64_t steadyNow()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Nanoseconds since the last whole second of the wall clock.
std::int64_t pastWallSecond()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_nsec;
}

} // namespace

SystemSound::SystemSound()
{
    // A piped device whose reader went away must fail the write, which ends
    // in silence, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    toneEnd_.setSingleShot(true);
    toneEnd_.setTimerType(Qt::PreciseTimer);
    connect(&toneEnd_, &QTimer::timeout, this, &SystemSound::toneEnded);
    idle_.setSingleShot(true);
    idle_.setInterval(idleCloseMs);
    connect(&idle_, &QTimer::timeout, this, &SystemSound::closeIfIdle);
}

SystemSound::~SystemSound() { held_.release(); }

void SystemSound::prepare()
{
    speaker_.open();
    keepOpen();
}

void SystemSound::play(const std::vector<Tone> &tones, std::function<void()> then)
{
    // The window holds its next tick until `then`: a play never meets
    // another one's tones. Should it, its tones follow them.
    const bool idle = !sounding_ && pending_.empty();
    pending_.insert(pending_.end(), tones.begin(), tones.end());
    if (then_ && then) {
        then_ = [first = std::move(then_), second = std::move(then)] {
            first();
            second();
        };
    } else if (then) {
        then_ = std::move(then);
    }
    if (!idle)
        return;
    ++played_;
    schedule_.beginTick(steadyNow(), pastWallSecond());
    next();
}

void SystemSound::stop()
{
    ++played_;
    pending_.clear();
    then_ = nullptr;
}

void SystemSound::next()
{
    while (!pending_.empty() && pending_.front().duration == 0)
        pending_.pop_front();
    if (!pending_.empty()) {
        const Tone tone = pending_.front();
        pending_.pop_front();
        Beep(tone);
        return;
    }
    if (std::function<void()> then = std::exchange(then_, nullptr))
        then();
}

void SystemSound::Beep(const Tone &tone)
{
    const std::int64_t now = steadyNow();
    endsAt_ = schedule_.endOf(now, std::int64_t(tone.duration) * 1'000'000);
    sounding_ = true;
    held_.hold();
    // Without a device the tone still takes its time, so the ringing keeps
    // its rhythm and the next tone tries the device again.
    const std::int64_t duration = std::int64_t(tone.duration) * 1'000'000;
    speaker_.start(synthesizeTone(tone.frequency, tone.duration, AlsaSpeaker::sampleRate), endsAt_ - duration);
    keepOpen();
    toneEnd_.start(int((endsAt_ - now + 999'999) / 1'000'000));
}

void SystemSound::toneEnded()
{
    const std::int64_t left = endsAt_ - steadyNow();
    if (left > 0) {
        toneEnd_.start(int((left + 999'999) / 1'000'000));
        return;
    }
    sounding_ = false;
    // The input held during the tone goes first, then the next step: a
    // click on "Sair" stops the tones before another one starts.
    held_.release();
    QMetaObject::invokeMethod(
        this,
        [this, played = played_] {
            if (played == played_)
                next();
        },
        Qt::QueuedConnection);
}

void SystemSound::keepOpen() { idle_.start(); }

void SystemSound::closeIfIdle()
{
    if (sounding_ || !pending_.empty()) {
        idle_.start();
        return;
    }
    speaker_.close();
    theme_.close();
}

void SystemSound::MessageBeep(unsigned /*type*/)
{
    // Every type is the theme's bell: the one sound a desktop always has.
    // The theme plays in the background, so this returns at once.
    keepOpen();
    if (theme_.play("bell", "Som padrão do sistema"))
        return;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}
