// SPDX-License-Identifier: MIT
// The once-a-second timer: an absolute wall-clock timerfd re-aimed every second.
#include "platform/SecondTimer.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#include <utility>

namespace {

qint64 wallMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

} // namespace

SecondTimer::SecondTimer(QObject *parent)
    : QObject(parent), fd_(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &SecondTimer::expired);
    }
}

SecondTimer::~SecondTimer()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

qint64 SecondTimer::nextBoundary(qint64 nowMs)
{
    const qint64 second = nowMs >= 0 ? nowMs / 1000 : (nowMs - 999) / 1000;
    return (second + 1) * 1000;
}

qint64 SecondTimer::dueAfter(qint64 nowMs) { return nextBoundary(nowMs - 1) + 1; }

void SecondTimer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled_) {
        arm();
    } else {
        if (fd_ >= 0) {
            const itimerspec off{};
            ::timerfd_settime(fd_, 0, &off, nullptr);
        }
        dueWhileHeld_ = false;
    }
}

void SecondTimer::hold() { held_ = true; }

void SecondTimer::resume()
{
    held_ = false;
    if (std::exchange(dueWhileHeld_, false) && enabled_)
        emit timeout();
}

// Aimed through the clock this process reads, so a clock faked for the
// process (libfaketime, which converts the deadline) ticks with it.
void SecondTimer::arm()
{
    if (fd_ < 0)
        return;
    const qint64 due = dueAfter(wallMs());
    itimerspec at{};
    at.it_value.tv_sec = due / 1000;
    at.it_value.tv_nsec = (due % 1000) * 1'000'000;
    ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr);
}

void SecondTimer::expired()
{
    std::uint64_t expirations = 0;
    const bool cancelled = ::read(fd_, &expirations, sizeof expirations) < 0 && errno == ECANCELED;
    if (!enabled_)
        return;
    // Aimed before the tick runs, so that a tick opening a nested loop (an
    // error box) does not stop the clock behind it. A tick that runs past the
    // next second finds that one expired: it comes once, at once.
    arm();
    if (expirations == 0 || cancelled)
        return;
    if (held_)
        dueWhileHeld_ = true;
    else
        emit timeout();
}
