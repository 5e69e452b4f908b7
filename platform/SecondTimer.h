// SPDX-License-Identifier: MIT
#pragma once
#include <QObject>

class QSocketNotifier;

// A once-a-second timer whose ticks fall on each wall-clock second, never
// before it, so a clock shown on it never skips or repeats a second. A tick
// that falls due while the previous one is still running comes once, when
// the loop is free; ticks never queue. A change of the wall clock (set by
// hand, resume from suspend) re-aims the next tick at the new second.
class SecondTimer : public QObject {
    Q_OBJECT
public:
    explicit SecondTimer(QObject *parent = nullptr);
    ~SecondTimer() override;

    void setEnabled(bool enabled);
    // A tick whose work goes on after its handler returns (its tones) holds
    // the ticks that fall due meanwhile; resume() delivers them, once, at
    // once. Holding never stops the timer: the clock keeps its seconds.
    void hold();
    void resume();

    // The wall time, in epoch milliseconds, of the tick after `nowMs`: the
    // first millisecond the clock reads past the next second boundary. The
    // clock counts whole milliseconds and an alarm is due once it reads
    // strictly past its second, so the tick lands 1 ms past the boundary
    // and never on it.
    static qint64 dueAfter(qint64 nowMs);
    // The boundary after the second that holds `nowMs`.
    static qint64 nextBoundary(qint64 nowMs);

signals:
    void timeout();

private:
    void arm();
    void expired();

    // An absolute timer on the wall clock, which the kernel cancels when
    // the clock is set.
    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    bool enabled_ = false;
    bool held_ = false;
    bool dueWhileHeld_ = false;
};
