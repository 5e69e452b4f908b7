// SPDX-License-Identifier: MIT
// Memory after many ticks: the window's tick driven by hand on a clock that
// moves one second per tick (armed, so it also takes over and "rings" half
// the day, on a silent speaker), against a bare label whose text is set as
// often. Prints the resident size after the first 1,000 ticks and at the end.
//   bench_growth ponto|bare [ticks]
#include "BenchSupport.h"

#include "app/Alarm1.h"
#include "app/Application.h"
#include "platform/SecondTimer.h"
#include "tests/support/TimeAt.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>

namespace {

class SteppingClock : public Clock {
public:
    TTime time() const override { return now; }
    void step()
    {
        now += 1000.0 / msecsPerDay;
        if (now >= 1.0)
            now -= 1.0;
    }
    TTime now = timeAt(11, 50); // ten minutes before the alarm
};

void drive(int ticks, const std::function<void()> &tick)
{
    long early = -1;
    for (int i = 1; i <= ticks; ++i) {
        tick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (i == 1000)
            early = statusKiB("VmRSS");
    }
    const long late = statusKiB("VmRSS");
    put("growth_rss_1000_kib", double(early));
    put("growth_rss_end_kib", double(late));
    put("growth_kib", double(late - early));
    put("growth_hwm_kib", double(statusKiB("VmHWM")));
    put("growth_n", ticks);
}

} // namespace

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    const bool bare = argc > 1 && QByteArray(argv[1]) == "bare";
    const int ticks = argc > 2 ? std::max(1001, std::atoi(argv[2])) : 100000;
    SteppingClock clock;

    if (bare) {
        QLabel label(QStringLiteral("09:30:15"));
        label.resize(376, 194);
        label.show();
        drive(ticks, [&] {
            clock.step();
            label.setText(TimeToStr(clock.time()));
        });
        return 0;
    }

    QTemporaryDir dir;
    const QString path = departureFile(dir, "12:00");
    if (path.isEmpty())
        return 2;

    SilentSound sound;
    TovF_Principal window(clock, sound, path);
    window.Timer1->setEnabled(false);
    window.show();
    QCoreApplication::processEvents();
    window.txtAjuste->setText(QStringLiteral("12:00:00"));
    window.RadioButton1Click();
    drive(ticks, [&] {
        clock.step();
        window.Timer1Timer();
    });
    put("growth_taken_over", window.Label2->isHidden() ? 0 : 1);
    return 0;
}
