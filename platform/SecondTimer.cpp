// SPDX-License-Identifier: MIT
#include "platform/SecondTimer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// How far past the second boundary a tick is aimed.
constexpr int leadMs = 1;

// A realtime timerfd armed far in the future with TFD_TIMER_CANCEL_ON_SET
// wakes us only when the wall clock is set or jumps on resume.
bool armClockWatch(int fd)
{
    itimerspec farAway{};
    farAway.it_value.tv_sec = INT32_MAX;
    return ::timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &farAway, nullptr) == 0;
}

} // namespace

SecondTimer::SecondTimer(QObject *parent) : QObject(parent)
{
    // Coarse timers drift by tens of milliseconds and lock to a phase of the
    // monotonic clock; a precise single shot re-aimed every tick does not.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SecondTimer::fire);
    watchClockChanges();
}

SecondTimer::~SecondTimer()
{
    if (clockFd_ >= 0)
        ::close(clockFd_);
}

qint64 SecondTimer::nextBoundary(qint64 nowMs)
{
    const qint64 second = nowMs >= 0 ? nowMs / 1000 : (nowMs - 999) / 1000;
    return (second + 1) * 1000;
}

int SecondTimer::delayUntil(qint64 nowMs, qint64 dueMs)
{
    const qint64 delay = dueMs + leadMs - nowMs;
    if (delay <= 0)
        return 0;
    return int(std::min<qint64>(delay, 1000 + leadMs));
}

void SecondTimer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled_)
        arm(nextBoundary(QDateTime::currentMSecsSinceEpoch()));
    else
        timer_.stop();
}

void SecondTimer::arm(qint64 dueMs)
{
    due_ = dueMs;
    timer_.start(delayUntil(QDateTime::currentMSecsSinceEpoch(), due_));
}

void SecondTimer::fire()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now <= due_) {
        waitTheRest(now);
        return;
    }
    // Aimed before the tick runs, so that a tick opening a nested loop (an
    // error box) does not stop the clock behind it. A tick that runs past the
    // next boundary finds that one shot overdue: it comes once, at once.
    arm(nextBoundary(now));
    emit timeout();
    // A tick that sounded tones held the user's input back meanwhile (see
    // waitDrawn()); it is handed on here, before the next tick, which is
    // likely due already and would hold it back again.
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
}

// Woken early: a tick must fall strictly after the boundary, or an alarm due
// at that very second would wait for the next.
void SecondTimer::waitTheRest(qint64 now)
{
    if (due_ - now > 1000)
        due_ = nextBoundary(now); // the clock went back and nobody told us
    timer_.start(delayUntil(now, due_));
}

void SecondTimer::watchClockChanges()
{
    clockFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (clockFd_ < 0)
        return;
    if (!armClockWatch(clockFd_)) {
        ::close(clockFd_);
        clockFd_ = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(clockFd_, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SecondTimer::clockChanged);
}

void SecondTimer::clockChanged()
{
    uint64_t expirations = 0;
    if (::read(clockFd_, &expirations, sizeof expirations) < 0 && errno == ECANCELED)
        armClockWatch(clockFd_);
    if (enabled_)
        arm(nextBoundary(QDateTime::currentMSecsSinceEpoch()));
}
