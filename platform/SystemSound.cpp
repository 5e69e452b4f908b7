// SPDX-License-Identifier: MIT
// The speaker of the machine, and the one place a tone blocks the program.
#include "platform/SystemSound.h"

#include "logic/ToneSynth.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>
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

SystemSound::SystemSound() : wakeFd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    // A piped device whose reader went away must fail the write, which ends
    // in silence, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

SystemSound::~SystemSound()
{
    delete wake_;
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void SystemSound::prepare() { speaker_.open(); }

void SystemSound::beginTick() { schedule_.beginTick(steadyNow(), pastWallSecond()); }

void SystemSound::Beep(unsigned frequency, unsigned duration)
{
    using namespace std::chrono;
    if (duration == 0)
        return;
    const std::int64_t end = schedule_.endOf(steadyNow(), std::int64_t(duration) * 1'000'000);
    // Without a device (none when opened, failed since, or stuck) the tone
    // still takes its time, so the ringing keeps its rhythm; so it does on a
    // device that takes samples faster than it plays them. The device is not
    // opened again: a retry could stall on a broken sound server; one
    // plugged in later is heard from the next start.
    if (!speaker_.start(synthesizeTone(frequency, duration, AlsaSpeaker::sampleRate)))
        reportMuteOnce(speaker_.problem());
    waitDrawn(steady_clock::time_point(nanoseconds(end)));
}

// Sleeps until `end`, serving what the window system sends that is not user
// input, then hands on the input it held back. A timer on the steady clock
// (the clock `end` is on) wakes the loop at the end: Qt's own timers are
// held back with the rest, so they cannot.
void SystemSound::waitDrawn(std::chrono::steady_clock::time_point end)
{
    if (!wake_ && wakeFd_ >= 0) {
        wake_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read);
        QObject::connect(wake_, &QSocketNotifier::activated, [fd = wakeFd_] {
            std::uint64_t expirations = 0;
            (void)!::read(fd, &expirations, sizeof expirations);
        });
    }
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        // Aimed by the time left, again after every wake-up, rather than at
        // `end` itself: libfaketime, which the desktop tests run under,
        // converts a relative timer but not an absolute one on this clock.
        itimerspec at{};
        at.it_value.tv_sec = left / 1'000'000'000;
        at.it_value.tv_nsec = left % 1'000'000'000;
        if (!wake_ || ::timerfd_settime(wakeFd_, 0, &at, nullptr) != 0) {
            // No timer to wake us (no descriptor left): the tone keeps its
            // time undrawn rather than waiting on the display.
            std::this_thread::sleep_until(end);
            return;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::X11ExcludeTimers);
    }
    // The X11 event source hands on the input it holds only after a
    // wake-up; without one it would wait for the next event from the display.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
}

// The user hears of a silent device once, not at every tone.
void SystemSound::reportMuteOnce(const std::string &why)
{
    if (toldMute_ || why.empty())
        return;
    toldMute_ = true;
    std::fprintf(stderr, "ponto: nenhum dispositivo de som disponível (%s): os toques ficam mudos\n", why.c_str());
}

void SystemSound::MessageBeep(unsigned /*type*/)
{
    // Every type is the theme's bell: the one sound a desktop always has.
    // The theme plays in the background, so this returns at once.
    if (theme_.play("bell", "Som padrão do sistema"))
        return;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}
