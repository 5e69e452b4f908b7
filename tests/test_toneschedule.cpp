// SPDX-License-Identifier: MIT
// Where the waits of a ringing's tones end: a tick's tones are timed from its
// second, so a ringing never falls behind the clock however late each tick
// starts, and a tone outside a tick waits its whole length.
#include "logic/ToneSchedule.h"
#include "logic/ToneTable.h"

#include <QtTest>

namespace {

constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t second = 1000 * ms;

} // namespace

class TestToneSchedule : public QObject {
    Q_OBJECT
private slots:
    // Tone 01 (500 + 500 ms) for ten minutes, each tick starting when the
    // last one's wait ended plus the tick's own lateness, as the program
    // runs it: the waits end on the seconds every time, none is skipped.
    void longRingingKeepsToTheSecond_data()
    {
        QTest::addColumn<std::int64_t>("lateness"); // from the wake-up to the first tone
        QTest::addColumn<std::int64_t>("overrun");  // a wait's end seen this late
        QTest::newRow("prompt") << 2 * ms << std::int64_t(0);
        QTest::newRow("slow takeover") << 40 * ms << std::int64_t(0);
        QTest::newRow("slow takeover, late wake-ups") << 40 * ms << std::int64_t(3 * ms);
    }
    void longRingingKeepsToTheSecond()
    {
        QFETCH(std::int64_t, lateness);
        QFETCH(std::int64_t, overrun);
        // The steady clock runs 123.456789 s ahead of the wall clock.
        const std::int64_t offset = 123'456'789'000;
        ToneSchedule schedule;
        std::int64_t wall = 1000 * second + ms; // the first tick, 1 ms past its second
        for (int tick = 0; tick < 600; ++tick) {
            const std::int64_t tickSecond = 1000 * second + tick * second;
            // The tick is due at its second + 1 ms; it runs when the loop is
            // free again after the last tone.
            wall = std::max(wall, tickSecond + ms) + lateness;
            schedule.beginTick(wall + offset, wall % second);
            std::int64_t sum = 0;
            for (const Tone &tone : tonesFor(QStringLiteral("01"))) {
                sum += std::int64_t(tone.duration) * ms;
                const std::int64_t end = schedule.endOf(wall + offset, std::int64_t(tone.duration) * ms) - offset;
                QCOMPARE(end, tickSecond + sum);
                wall = std::max(wall, end) + overrun;
            }
        }
    }

    // A tick that begins its tones more than the window after its second is
    // timed from then: its waits keep their whole length.
    void tickBeyondTheWindowKeepsItsLength()
    {
        ToneSchedule schedule;
        const std::int64_t now = 50 * second + ToneSchedule::window + ms;
        schedule.beginTick(now, ToneSchedule::window + ms);
        QCOMPARE(schedule.endOf(now, 500 * ms), now + 500 * ms);
        QCOMPARE(schedule.endOf(now + 500 * ms, 500 * ms), now + 1000 * ms);
    }

    // Tones outside a tick, or after the tick's schedule fell behind by more
    // than the window, wait their whole length from when they are asked for.
    void toneOutsideATickKeepsItsLength()
    {
        ToneSchedule schedule;
        QCOMPARE(schedule.endOf(7 * second + 10 * ms, 300 * ms), 7 * second + 310 * ms);
        QCOMPARE(schedule.endOf(7 * second + 310 * ms, 200 * ms), 7 * second + 510 * ms);

        schedule.beginTick(9 * second + 5 * ms, 5 * ms);
        QCOMPARE(schedule.endOf(9 * second + 5 * ms, 500 * ms), 9 * second + 500 * ms);
        const std::int64_t stalled = 9 * second + 500 * ms + ToneSchedule::window;
        QCOMPARE(schedule.endOf(stalled, 500 * ms), stalled + 500 * ms);
    }

    // What the schedule must never meet: a tick whose tones last longer
    // than a second.
    void noTickOfTheTableOutlastsASecond()
    {
        for (const ToneRow &row : toneTable()) {
            unsigned total = 0;
            for (const Tone &tone : row.tones)
                total += tone.duration;
            QVERIFY2(total <= 1000, row.code);
        }
    }
};

QTEST_APPLESS_MAIN(TestToneSchedule)
#include "test_toneschedule.moc"
