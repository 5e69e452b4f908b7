// SPDX-License-Identifier: MIT
#pragma once
#include <QObject>
#include <QTimer>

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
    // The tick itself goes out as a timer event, held back like every other
    // timer while a tone sounds (see SystemSound), so a tick never starts
    // inside another one's tone.
    QTimer deliver_;
    bool enabled_ = false;
};
