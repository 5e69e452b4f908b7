// SPDX-License-Identifier: MIT
#pragma once
#include "platform/Clock.h"
#include "support/TimeAt.h"

// A clock that shows whatever time the test sets.
class ManualClock : public Clock {
public:
    TTime time() const override { return now; }
    void set(int h, int m, int s = 0, int ms = 0) { now = timeAt(h, m, s, ms); }
    TTime now = 0.0;
};
