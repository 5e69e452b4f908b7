// SPDX-License-Identifier: MIT
#pragma once
#include "logic/TimeOfDay.h"

// Where the window reads the time of day; tests hand in one they set.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TTime time() const = 0;
};

// The local wall clock, to the millisecond.
class SystemClock : public Clock {
public:
    TTime time() const override;
};
