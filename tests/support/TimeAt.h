// SPDX-License-Identifier: MIT
#pragma once
#include "logic/TimeOfDay.h"

// The time of day h:m:s.ms, exactly as the conversion gives it.
inline TTime timeAt(int h, int m, int s = 0, int ms = 0)
{
    return double(h * 3600000LL + m * 60000LL + s * 1000LL + ms) / msecsPerDay;
}
