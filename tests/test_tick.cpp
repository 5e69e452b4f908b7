// SPDX-License-Identifier: MIT
// The tick's decisions and the tone table, without a window.
#include "logic/Tick.h"
#include "logic/ToneTable.h"
#include "logic/Errors.h"
#include "support/TimeAt.h"

#include <QTest>

// Checks the plain functions behind a tick: whether it takes over, whether the speaker is readied,
// which alarm time a text yields, which tones a code has, and where the button and the banner go.
// Each test slot is paired with one of the same name ending in _data; Qt Test calls it once per
// row, and QFETCH reads that row's values by column name. No state passes between rows. The
// declaration makes std::vector<Tone> a type that a data column can hold.
Q_DECLARE_METATYPE(std::vector<Tone>)

class TestTick : public QObject {
    Q_OBJECT
private slots:
    void takeOver_data()
    {
        QTest::addColumn<double>("alarm");
        QTest::addColumn<double>("now");
        QTest::addColumn<int>("armed");
        QTest::addColumn<bool>("takesOver");
        QTest::newRow("one ms before") << timeAt(18, 0) << timeAt(17, 59, 59, 999) << 1 << false;
        QTest::newRow("exactly at it") << timeAt(18, 0) << timeAt(18, 0) << 1 << false;
        QTest::newRow("one ms after") << timeAt(18, 0) << timeAt(18, 0, 0, 1) << 1 << true;
        QTest::newRow("not armed") << timeAt(18, 0) << timeAt(18, 30) << 0 << false;
        // Armed is compared with the number 1, not taken as a truth value, so 2 does not arm
        // although it is non-zero.
        QTest::newRow("only 1 arms") << timeAt(18, 0) << timeAt(18, 30) << 2 << false;
        // Both values are times of day compared without a wrap: half a second past midnight is
        // less than 23:00, so the evening's alarm is no longer due.
        QTest::newRow("after midnight") << timeAt(23, 0) << timeAt(0, 0, 0, 500) << 1 << false;
        QTest::newRow("seconds count") << timeAt(14, 15) << timeAt(14, 15, 0, 1) << 1 << true;
    }
    void takeOver()
    {
        QFETCH(double, alarm);
        QFETCH(double, now);
        QFETCH(int, armed);
        QFETCH(bool, takesOver);
        QCOMPARE(shouldTakeOver(alarm, now, std::uint8_t(armed)), takesOver);
    }

    // The device is opened this far ahead of an armed departure, and not
    // before: an alarm armed for later holds no sound stream.
    void tonesDueSoon_data()
    {
        QTest::addColumn<double>("alarm");
        QTest::addColumn<double>("now");
        QTest::addColumn<int>("armed");
        QTest::addColumn<bool>("soon");
        QTest::newRow("hours ahead") << timeAt(18, 0) << timeAt(9, 0) << 1 << false;
        // This is 3.001 s ahead and the next row 2.999 s, so the two hold the lead to three
        // seconds within a millisecond.
        QTest::newRow("just outside the lead") << timeAt(18, 0) << timeAt(17, 59, 56, 999) << 1 << false;
        QTest::newRow("inside the lead") << timeAt(18, 0) << timeAt(17, 59, 57, 1) << 1 << true;
        QTest::newRow("a second ahead") << timeAt(18, 0) << timeAt(17, 59, 59) << 1 << true;
        // Still true here, where shouldTakeOver is still false: readiness lasts right up to the
        // takeover.
        QTest::newRow("at the departure") << timeAt(18, 0) << timeAt(18, 0) << 1 << true;
        QTest::newRow("not armed") << timeAt(18, 0) << timeAt(17, 59, 59) << 0 << false;
        QTest::newRow("past it: ringing") << timeAt(18, 0) << timeAt(18, 0, 1) << 1 << false;
        // Two seconds ahead, but only if the distance wraps at midnight; plain subtraction would
        // give almost a whole day backwards.
        QTest::newRow("across midnight") << timeAt(0, 0, 1) << timeAt(23, 59, 59) << 1 << true;
    }
    void tonesDueSoon()
    {
        QFETCH(double, alarm);
        QFETCH(double, now);
        QFETCH(int, armed);
        QFETCH(bool, soon);
        // The leading :: is needed, as the plain name would find this slot, which takes no
        // arguments.
        QCOMPARE(::tonesDueSoon(alarm, now, std::uint8_t(armed)), soon);
    }

    // The alarm the tick compares with is the time of the text the alarm
    // holds after the recovery: its own, or the replacement's, which the long
    // time format gives to the second.
    void recovery_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("lastConverted");
        QTest::addColumn<double>("time");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<double>("alarm");
        QTest::newRow("converts") << "18:00" << 0.0 << timeAt(18, 0) << QString() << timeAt(18, 0);
        QTest::newRow("one-digit hour") << " 8:05" << 0.0 << timeAt(8, 5) << QString() << timeAt(8, 5);
        QTest::newRow("bad after 18:00") << "abc" << timeAt(18, 0) << timeAt(18, 0) << "18:00:00" << timeAt(18, 0);
        // With no earlier conversion the fallback is 0.0, which is midnight.
        QTest::newRow("never converted") << "" << 0.0 << 0.0 << "00:00:00" << 0.0;
        QTest::newRow("out of range") << "25:00" << timeAt(7, 5, 9) << timeAt(7, 5, 9) << "07:05:09" << timeAt(7, 5, 9);
        // The time keeps the last conversion's 500 ms, while the alarm follows the replacement
        // text and loses them.
        QTest::newRow("milliseconds go with the text")
            << "x" << timeAt(7, 5, 9, 500) << timeAt(7, 5, 9, 500) << "07:05:09" << timeAt(7, 5, 9);
    }
    void recovery()
    {
        QFETCH(QString, text);
        QFETCH(double, lastConverted);
        QFETCH(double, time);
        QFETCH(QString, replacement);
        QFETCH(double, alarm);
        const Recovery r = recover(text, lastConverted);
        QCOMPARE(r.time, time);
        // An empty expected text means no replacement. value_or alone would let a present but
        // empty one pass, so has_value is compared too.
        QCOMPARE(r.replacement.value_or(QString()), replacement);
        QCOMPARE(r.replacement.has_value(), !replacement.isEmpty());
        QCOMPARE(r.alarm, alarm);
    }

    void tones_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<std::vector<Tone>>("expected");
        // Each pair is a frequency in Hz and a duration in ms, and the order of the pairs counts
        // in the comparison.
        QTest::newRow("01") << "01" << std::vector<Tone>{{3000, 500}, {1000, 500}};
        QTest::newRow("02") << "02" << std::vector<Tone>{{2000, 500}};
        QTest::newRow("03") << "03" << std::vector<Tone>{{1000, 500}};
        QTest::newRow("04") << "04" << std::vector<Tone>{{2000, 220}};
        // Codes match exactly: no trimming, no added zero, and a letter O is not a zero. Anything
        // else gives an empty list, not an error.
        for (const char *other : {"05", "1", " 01", "01 ", "", "O1"})
            QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(QLatin1String(other)))) << other << std::vector<Tone>{};
    }
    void tones()
    {
        QFETCH(QString, code);
        QFETCH(std::vector<Tone>, expected);
        QVERIFY(tonesFor(code) == expected);
    }

    void exitButton_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QPoint>("pos");
        QTest::newRow("large screen keeps 580,580") << QSize(1280, 997) << QPoint(580, 580);
        // 741 - 161 = 580 and 605 - 25 = 580, the smallest area that keeps the button at its usual
        // place; each pixel less moves it by one.
        QTest::newRow("just fits") << QSize(741, 605) << QPoint(580, 580);
        QTest::newRow("one pixel short each way") << QSize(740, 604) << QPoint(579, 579);
        QTest::newRow("800x600 screen") << QSize(800, 571) << QPoint(580, 546);
        QTest::newRow("narrow") << QSize(640, 997) << QPoint(479, 580);
        // 100 - 161 and 20 - 25 are both negative, so each coordinate stops at 0 and the button is
        // cut off at the right and bottom instead.
        QTest::newRow("tiny never negative") << QSize(100, 20) << QPoint(0, 0);
    }
    void exitButton()
    {
        QFETCH(QSize, area);
        QFETCH(QPoint, pos);
        QCOMPARE(exitButtonPlace(area, QSize(161, 25)), pos);
    }

    // The banner at the takeover, beside "Sair" placed by exitButtonPlace;
    // client areas of openbox's maximised window on a 1280 x 1024 screen.
    void banner_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("banner");
        QTest::addColumn<QPoint>("pos");
        QTest::newRow("large screen keeps 184,350") << QSize(1278, 999) << QSize(566, 43) << QPoint(184, 350);
        QTest::newRow("150 %: still 184,350") << QSize(851, 666) << QSize(566, 43) << QPoint(184, 350);
        // 638 - 566 = 72, so only the left edge moves; the button's top is at 499 - 25 = 474, well
        // below the banner's end at 393.
        QTest::newRow("200 %: moved left to be whole") << QSize(638, 499) << QSize(566, 43) << QPoint(72, 350);
        QTest::newRow("400 %, shrunk to the width: above Sair") << QSize(318, 249) << QSize(318, 28)
                                                                   << QPoint(0, 196);
        // The button's top is at 400 - 25 = 375, inside the banner's usual 350 to 393, so the
        // banner rises to 375 - 43 = 332.
        QTest::newRow("short: above Sair, not under it") << QSize(800, 400) << QSize(566, 43) << QPoint(184, 332);
        QTest::newRow("short, Sair clear of it") << QSize(800, 420) << QSize(566, 43) << QPoint(184, 350);
        QTest::newRow("no room above Sair: the top") << QSize(300, 30) << QSize(300, 28) << QPoint(0, 0);
    }
    void banner()
    {
        QFETCH(QSize, area);
        QFETCH(QSize, banner);
        QFETCH(QPoint, pos);
        const QRect exit(exitButtonPlace(area, QSize(161, 25)), QSize(161, 25));
        const QPoint place = bannerPlace(area, banner, exit);
        QCOMPARE(place, pos);
        const QRect shown(place, banner);
        // Both can be whole and apart only if their heights fit one above the other. The 300 x 30
        // row needs 28 + 25 = 53, so there only the position is checked.
        if (area.height() >= banner.height() + exit.height()) {
            QVERIFY(QRect(QPoint(0, 0), area).contains(shown));
            QVERIFY(!shown.intersects(exit));
        }
    }
};

QTEST_APPLESS_MAIN(TestTick)
#include "test_tick.moc"
