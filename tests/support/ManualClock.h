#pragma once
#include "platform/Clock.h"

#include <QTime>

// A clock that shows whatever time the test sets.
class ManualClock : public Clock {
public:
    TTime Time() const override { return now; }
    void Set(int h, int m, int s = 0, int ms = 0) { now = (((h * 60 + m) * 60 + s) * 1000 + ms) / MSecsPerDay; }
    TTime now = 0.0;
};
