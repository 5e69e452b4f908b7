// SPDX-License-Identifier: MIT
// Where each tone's wait ends: from the tick's second, one tone after another.
#include "logic/ToneSchedule.h"

void ToneSchedule::beginTick(std::int64_t now, std::int64_t pastSecond)
{
    ticking_ = true;
    next_ = pastSecond >= 0 && pastSecond < window ? now - pastSecond : now;
}

std::int64_t ToneSchedule::endOf(std::int64_t now, std::int64_t duration)
{
    const bool onSchedule = ticking_ && now >= next_ && now - next_ < window;
    next_ = (onSchedule ? next_ : now) + duration;
    return next_;
}
