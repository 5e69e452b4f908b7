// SPDX-License-Identifier: MIT
// The once-a-second timer: where it aims, and that real ticks land on new seconds.
#include "platform/SecondTimer.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

class TestSecondTimer : public QObject {
    Q_OBJECT
private slots:
    void aim_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("due");
        QTest::addColumn<int>("delay");
        QTest::newRow("start of a second") << qint64(10000) << qint64(11000) << 1001;
        QTest::newRow("mid second") << qint64(10400) << qint64(11000) << 601;
        QTest::newRow("already due: at once") << qint64(11500) << qint64(11000) << 0;
        QTest::newRow("on the boundary: one more ms") << qint64(11000) << qint64(11000) << 1;
        QTest::newRow("never more than a second") << qint64(0) << qint64(50000) << 1001;
    }
    void aim()
    {
        QFETCH(qint64, now);
        QFETCH(qint64, due);
        QFETCH(int, delay);
        QCOMPARE(SecondTimer::delayUntil(now, due), delay);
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
};

QTEST_GUILESS_MAIN(TestSecondTimer)
#include "test_secondtimer.moc"
