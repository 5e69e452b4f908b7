// SPDX-License-Identifier: MIT
// The local wall clock, read to the millisecond.
#include "platform/Clock.h"

#include <QTime>

TTime SystemClock::time() const
{
    return QTime::currentTime().msecsSinceStartOfDay() / msecsPerDay;
}
