// SPDX-License-Identifier: MIT
// Where the window's ticks fall against the wall-clock second, and what
// the clock label shows, beside a plain repeating 1000 ms QTimer running in
// the same process over the same span. Real window, real SecondTimer, real
// system clock; run under an X server with a window manager.
//   bench_clock_phase [ticks]
#include "BenchSupport.h"

#include "app/Alarm1.h"
#include "app/Application.h"
#include "platform/SecondTimer.h"

#include <QFile>
#include <QLabel>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Notes when the window timer's timerfd wakes the event loop (its socket
// notifier's activation is delivered): the part of a tick's delay that is
// the wake-up, before the handler runs.
class WakeRecorder : public QObject {
public:
    explicit WakeRecorder(const QObject *timer) : timer_(timer) {}
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct && qobject_cast<QSocketNotifier *>(receiver) &&
            receiver->parent() == timer_)
            wakes.push_back(wallMicros());
        return false;
    }
    std::vector<std::int64_t> wakes;

private:
    const QObject *timer_;
};

// The system clock, noting the wall time of every reading.
class StampingClock : public Clock {
public:
    explicit StampingClock(const Clock &inner) : inner_(inner) {}
    TTime time() const override
    {
        stamps.push_back(wallMicros());
        return inner_.time();
    }
    mutable std::vector<std::int64_t> stamps;

private:
    const Clock &inner_;
};

} // namespace

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    const int ticks = argc > 1 ? std::max(2, std::atoi(argv[1])) : 125;

    QTemporaryDir dir;
    const QString path = departureFile(dir, "18:00");
    if (path.isEmpty())
        return 2;

    SystemClock system;
    StampingClock clock(system);
    SilentSound sound;
    TovF_Principal window(clock, sound, path);

    WakeRecorder wake(window.Timer1);
    app.installEventFilter(&wake);

    // Connected after the window's own handler, so it runs right after it:
    // the tick's first clock reading is when the tick began.
    std::vector<double> phase;
    std::vector<double> wakePhase;
    std::vector<QString> shown;
    std::size_t seen = 0;
    QObject::connect(window.Timer1, &SecondTimer::timeout, &window, [&] {
        if (clock.stamps.size() > seen)
            phase.push_back(msPastSecond(clock.stamps[seen]));
        if (!wake.wakes.empty())
            wakePhase.push_back(msPastSecond(wake.wakes.back()));
        seen = clock.stamps.size();
        shown.push_back(window.Relogio->text());
        if (int(shown.size()) >= ticks)
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });

    std::vector<double> plainPhase;
    std::vector<QString> plainShown;
    QTimer plain;
    plain.setInterval(1000);
    QObject::connect(&plain, &QTimer::timeout, [&] {
        plainPhase.push_back(msPastSecond(wallMicros()));
        plainShown.push_back(TimeToStr(system.time()));
    });

    window.show();
    plain.start();
    app.exec();

    int skipped = 0, repeated = 0;
    putSummary("phase", summarize(phase));
    putSummary("wake", summarize(wakePhase));
    countSkipsAndRepeats(shown, skipped, repeated);
    put("phase_skipped", skipped);
    put("phase_repeated", repeated);

    putSummary("plain", summarize(plainPhase));
    countSkipsAndRepeats(plainShown, skipped, repeated);
    put("plain_skipped", skipped);
    put("plain_repeated", repeated);
    return 0;
}
