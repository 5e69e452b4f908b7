// SPDX-License-Identifier: MIT
#include "platform/Clock.h"

#include <QTime>

TTime SystemClock::time() const
{
    return QTime::currentTime().msecsSinceStartOfDay() / msecsPerDay;
}
