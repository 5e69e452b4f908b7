#include "platform/SecondTimer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

SecondTimer::SecondTimer(QObject *parent) : QObject(parent)
{
    // Coarse timers drift by tens of milliseconds and lock to a phase of the
    // monotonic clock; a precise single shot re-aimed every tick does not.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SecondTimer::Fire);
    WatchClockChanges();
}

SecondTimer::~SecondTimer()
{
    if (clockFd_ >= 0)
        ::close(clockFd_);
}

qint64 SecondTimer::NextBoundary(qint64 nowMs)
{
    const qint64 second = nowMs >= 0 ? nowMs / 1000 : (nowMs - 999) / 1000;
    return (second + 1) * 1000;
}

int SecondTimer::DelayUntil(qint64 nowMs, qint64 dueMs)
{
    const qint64 delay = dueMs + LeadMs - nowMs;
    if (delay <= 0)
        return 0;
    return int(std::min<qint64>(delay, 1000 + LeadMs));
}

void SecondTimer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled_)
        Arm(NextBoundary(QDateTime::currentMSecsSinceEpoch()));
    else
        timer_.stop();
}

void SecondTimer::Arm(qint64 dueMs)
{
    due_ = dueMs;
    timer_.start(DelayUntil(QDateTime::currentMSecsSinceEpoch(), due_));
}

void SecondTimer::Fire()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now <= due_) {
        // Woken early: wait the rest. A tick must fall strictly after the
        // boundary, or an alarm due at that very second would wait for the next.
        if (due_ - now > 1000)
            due_ = NextBoundary(now); // the clock went back and nobody told us
        timer_.start(DelayUntil(now, due_));
        return;
    }
    // Aimed before the tick runs, so that a tick opening a nested loop (an
    // error box) does not stop the clock behind it. A tick that runs past the
    // next boundary finds that one shot overdue: it comes once, at once.
    Arm(NextBoundary(now));
    emit timeout();
    // A tick that sounded tones held the user's input back meanwhile (see
    // WaitDrawn); it is handed on here, before the next tick, which is
    // likely due already and would hold it back again.
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
}

namespace {
// A realtime timerfd armed far in the future with TFD_TIMER_CANCEL_ON_SET
// wakes us only when the wall clock is set or jumps on resume.
bool ArmClockWatch(int fd)
{
    itimerspec farAway{};
    farAway.it_value.tv_sec = INT32_MAX;
    return ::timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &farAway, nullptr) == 0;
}
} // namespace

void SecondTimer::WatchClockChanges()
{
    clockFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (clockFd_ < 0)
        return;
    if (!ArmClockWatch(clockFd_)) {
        ::close(clockFd_);
        clockFd_ = -1;
        return;
    }
    clockNotifier_ = new QSocketNotifier(clockFd_, QSocketNotifier::Read, this);
    connect(clockNotifier_, &QSocketNotifier::activated, this, &SecondTimer::ClockChanged);
}

void SecondTimer::ClockChanged()
{
    uint64_t expirations = 0;
    if (::read(clockFd_, &expirations, sizeof expirations) < 0 && errno == ECANCELED)
        ArmClockWatch(clockFd_);
    if (enabled_)
        Arm(NextBoundary(QDateTime::currentMSecsSinceEpoch()));
}
