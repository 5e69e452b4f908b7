// SPDX-License-Identifier: MIT
#pragma once
#include <QObject>
#include <QTimer>

// A once-a-second timer whose ticks fall just after each wall-clock second,
// so a clock shown on it never skips or repeats a second. A tick that falls
// due while the previous one is still running comes once, when the loop is
// free; ticks never queue. A change of the wall clock (set by hand, resume
// from suspend) re-aims the next tick at the new second boundary.
class SecondTimer : public QObject {
    Q_OBJECT
public:
    explicit SecondTimer(QObject *parent = nullptr);
    ~SecondTimer() override;

    void setEnabled(bool enabled);

    // Milliseconds to wait, at wall time `nowMs`, for the tick aimed at
    // `dueMs` (0 when it is already due), landing a millisecond past the
    // boundary: the clock and the timer count whole milliseconds, so the
    // tick lands 1 to 3 ms past it and never on it.
    static int delayUntil(qint64 nowMs, qint64 dueMs);
    // The boundary after the second that holds `nowMs`.
    static qint64 nextBoundary(qint64 nowMs);

signals:
    void timeout();

private:
    void fire();
    void waitTheRest(qint64 now);
    void arm(qint64 dueMs);
    void watchClockChanges();
    void clockChanged();

    QTimer timer_;
    bool enabled_ = false;
    qint64 due_ = 0;
    int clockFd_ = -1;
};
