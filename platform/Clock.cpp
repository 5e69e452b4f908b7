#include "platform/Clock.h"

#include <QTime>

TTime SystemClock::Time() const
{
    return QTime::currentTime().msecsSinceStartOfDay() / MSecsPerDay;
}
