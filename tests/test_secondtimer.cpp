// SPDX-License-Identifier: MIT
// The once-a-second timer: where it aims, and that real ticks land on new seconds.
#include "platform/SecondTimer.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

class TestSecondTimer : public QObject {
    Q_OBJECT
private slots:
    // The tick is aimed at an instant on the wall clock; `delay` is how far
    // that lies from `now`.
    void aim_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("delay");
        QTest::newRow("start of a second, its tick gone") << qint64(10001) << 1000;
        QTest::newRow("mid second") << qint64(10400) << 601;
        QTest::newRow("last ms of a second") << qint64(10999) << 2;
        QTest::newRow("on the boundary: one more ms") << qint64(11000) << 1;
        QTest::newRow("before the epoch") << qint64(-1) << 2;
    }
    void aim()
    {
        QFETCH(qint64, now);
        QFETCH(int, delay);
        QCOMPARE(SecondTimer::dueAfter(now) - now, qint64(delay));
    }

    // Never more than a second and a millisecond ahead, never behind, and
    // always 1 ms past a second.
    void aimIsNeverFarOrBehind()
    {
        for (qint64 now = 9990; now < 12010; ++now) {
            const qint64 due = SecondTimer::dueAfter(now);
            QVERIFY(due > now && due - now <= 1001);
            QCOMPARE(due % 1000, qint64(1));
        }
    }

    void boundary()
    {
        QCOMPARE(SecondTimer::nextBoundary(10000), qint64(11000));
        QCOMPARE(SecondTimer::nextBoundary(10999), qint64(11000));
        QCOMPARE(SecondTimer::nextBoundary(-1), qint64(0));
    }

    // Each tick comes after a boundary it has not seen, so a clock shown on
    // it never repeats a second.
    void ticksLandOnNewSeconds()
    {
        SecondTimer timer;
        QList<qint64> at;
        connect(&timer, &SecondTimer::timeout, this, [&] { at.append(QDateTime::currentMSecsSinceEpoch()); });
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(at.size() >= 3, 10000);
        timer.setEnabled(false);
        for (int i = 0; i < at.size(); ++i) {
            QVERIFY2(at[i] % 1000 != 0, "a tick fell on the boundary itself");
            if (i > 0)
                QVERIFY(at[i] / 1000 > at[i - 1] / 1000);
        }
    }

    // Read on the wall clock in nanoseconds: every tick comes after the
    // first millisecond of its second, never before it, and within that
    // second; none is skipped.
    void tickNeverComesBeforeItsSecond()
    {
        SecondTimer timer;
        QList<qint64> at;
        connect(&timer, &SecondTimer::timeout, this, [&] {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            at.append(qint64(now.tv_sec) * 1000000000 + now.tv_nsec);
        });
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(at.size() >= 4, 10000);
        timer.setEnabled(false);
        for (int i = 0; i < at.size(); ++i) {
            QVERIFY2(at[i] % 1000000000 >= 1000000, qPrintable(QStringLiteral("tick %1 ns past its second").arg(at[i] % 1000000000)));
            if (i > 0)
                QCOMPARE(at[i] / 1000000000, at[i - 1] / 1000000000 + 1);
        }
    }

    // Off means no tick, even one already due.
    void disabledTimerIsSilent()
    {
        SecondTimer timer;
        int ticks = 0;
        connect(&timer, &SecondTimer::timeout, this, [&] { ++ticks; });
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(ticks == 1, 3000);
        timer.setEnabled(false);
        QTest::qWait(1300);
        QCOMPARE(ticks, 1);
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(ticks == 2, 3000);
    }

    // A tick that runs past the next boundary is followed by exactly one
    // tick at once, not by a burst of the ones it missed.
    void busyTickIsFollowedByOneTick()
    {
        SecondTimer timer;
        QList<qint64> at;
        connect(&timer, &SecondTimer::timeout, this, [&] {
            at.append(QDateTime::currentMSecsSinceEpoch());
            if (at.size() == 1)
                QTest::qSleep(2300);
        });
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(at.size() >= 3, 10000);
        timer.setEnabled(false);
        QVERIFY(at[1] / 1000 > at[0] / 1000 + 1);
        QVERIFY2(at[2] / 1000 > at[1] / 1000, "missed ticks were queued");
    }

    // The ticks that fall due while a tick's tones still sound wait for
    // them: held, none comes; resumed, the one due comes at once, and only
    // one; resumed with none due, none comes before its second.
    void heldTicksComeOnceAtResume()
    {
        SecondTimer timer;
        QList<qint64> at;
        connect(&timer, &SecondTimer::timeout, this, [&] { at.append(QDateTime::currentMSecsSinceEpoch()); });
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(at.size() == 1, 3000);
        timer.hold();
        QTest::qWait(2200);
        QCOMPARE(at.size(), 1);
        const qint64 resumed = QDateTime::currentMSecsSinceEpoch();
        timer.resume();
        QCOMPARE(at.size(), 2);
        QVERIFY(at[1] - resumed < 50);
        timer.hold();
        timer.resume();
        QCOMPARE(at.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(at.size() == 3, 3000);
        QVERIFY(at[2] / 1000 > at[1] / 1000);
        timer.setEnabled(false);
    }
};

QTEST_GUILESS_MAIN(TestSecondTimer)
#include "test_secondtimer.moc"
