// SPDX-License-Identifier: MIT
#include "platform/Clock.h"
#include "logic/Errors.h"
#include "logic/TimeOfDay.h"
#include "support/TimeAt.h"

#include <QTime>
#include <QtTest>

namespace {

// Checks the conversions between text and TTime, a time held as a fraction of the day, and the
// system clock that supplies such values. Accepted texts must give exactly the expected double,
// rejected ones must raise EConvertError with the text quoted, and every second of a day must
// survive formatting and reading back. Because the comparisons allow no tolerance, this helper
// prints both values with 17 significant digits, enough to tell any two different doubles apart.
QByteArray describe(TTime got, TTime expected)
{
    return QByteArray("got ") + QByteArray::number(got, 'g', 17) + " expected "
        + QByteArray::number(expected, 'g', 17);
}

} // namespace

class TestTimeOfDay : public QObject {
    Q_OBJECT
private slots:
    void acceptsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TTime>("expected");
        // 18 of 24 hours is 0.75, which a double holds exactly.
        QTest::newRow("departure field") << "18:00" << 0.75;
        QTest::newRow("leading blank") << " 8:30" << timeAt(8, 30);
        QTest::newRow("single digits") << "8:5" << timeAt(8, 5);
        QTest::newRow("hours only") << "18" << 0.75;
        QTest::newRow("midnight") << "0" << 0.0;
        QTest::newRow("long time") << "09:30:15" << timeAt(9, 30, 15);
        QTest::newRow("last millisecond") << "23:59:59,999" << timeAt(23, 59, 59, 999);
        // Digits after the comma count milliseconds and are not a decimal fraction: ",5" is 5 ms,
        // not 500, and so is ",0005".
        QTest::newRow("millis as written") << "0:0:0,5" << timeAt(0, 0, 0, 5);
        QTest::newRow("millis leading zeros") << "0:0:0,0005" << timeAt(0, 0, 0, 5);
        QTest::newRow("minutes leading zeros") << "1:00005" << timeAt(1, 5);
        // Length is not limited, only value: leading zeros are harmless, while thirty nines are
        // rejected.
        QTest::newRow("thirty digits of value 8")
            << "000000000000000000000000000008:30" << timeAt(8, 30);
        QTest::newRow("trailing blanks") << "17:30   " << timeAt(17, 30);
        QTest::newRow("blanks before separators") << "  07 : 05" << timeAt(7, 5);
        QTest::newRow("blanks before every element")
            << " 07 :  05 : 09 , 120 " << timeAt(7, 5, 9, 120);
        // With a marker, hour 12 counts as 0 before PM adds its twelve hours, so 12 AM is 0.0 and
        // 12 PM is 0.5.
        QTest::newRow("12 AM is midnight") << "12 AM" << 0.0;
        QTest::newRow("12 PM is noon") << "12 PM" << 0.5;
        QTest::newRow("marker glued") << "12am" << 0.0;
        QTest::newRow("11 AM") << "11:59:59,999 AM" << timeAt(11, 59, 59, 999);
        // The marker may stand before or after the time, in either case and with or without
        // blanks, but not on both sides.
        QTest::newRow("marker first") << "pm 1:00" << timeAt(13, 0);
        QTest::newRow("marker first glued") << "PM1:00" << timeAt(13, 0);
        QTest::newRow("marker last") << "1:00 PM" << timeAt(13, 0);
        QTest::newRow("marker mixed case") << "11:30 aM" << timeAt(11, 30);
        QTest::newRow("marker first blanks") << "  Am  12:01" << timeAt(0, 1);
    }
    void acceptsText()
    {
        QFETCH(QString, text);
        QFETCH(TTime, expected);
        const TTime got = StrToTime(text);
        // Exact equality requires StrToTime and timeAt to arrive at the same double, down to the
        // last bit.
        QVERIFY2(got == expected, describe(got, expected).constData());
    }

    void rejectsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("all blank") << "   ";
        QTest::newRow("hour 24") << "24:00";
        QTest::newRow("hour 25") << "25:00";
        QTest::newRow("minute 60") << "18:60";
        QTest::newRow("second 60") << "18:00:60";
        QTest::newRow("millis 1000") << "18:00:00,1000";
        QTest::newRow("separator without minutes") << "18:";
        QTest::newRow("separator without seconds") << "18:00:";
        QTest::newRow("decimal without millis") << "18:00:00,";
        QTest::newRow("double separator") << "18::00";
        QTest::newRow("no hours") << ":30";
        // Milliseconds are accepted only after seconds, so a comma straight after the minutes is
        // an error.
        QTest::newRow("millis after minutes") << "18:00,5";
        QTest::newRow("point as decimal") << "18:00:00.5";
        QTest::newRow("other separator") << "18.00";
        QTest::newRow("trailing text") << "18:00x";
        QTest::newRow("blank inside a number") << "1 8:00";
        // Only the space character is skipped; tabs and line breaks make the text invalid.
        QTest::newRow("tab is not a blank") << "\t18:00";
        QTest::newRow("line break after") << "18:00\n";
        QTest::newRow("sign") << "-1:00";
        QTest::newRow("plus") << "+1:00";
        // These are decimal digits in Unicode, so a test such as QChar::isDigit would let them
        // through; only 0 to 9 count here.
        QTest::newRow("fullwidth digits") << QStringLiteral("１８:００");
        QTest::newRow("arabic-indic digits") << QStringLiteral("١٨:٠٠");
        QTest::newRow("thirty nines") << "999999999999999999999999999999";
        // 4294967314 is 2^32 + 18, so an accumulator that overflowed 32 bits would read a valid
        // hour 18. The next rows do the same with 2^64 + 18 and, for minutes, 2^32 + 5.
        QTest::newRow("wraps to 18 in 32 bits") << "4294967314:00";
        QTest::newRow("wraps to 18 in 64 bits") << "18446744073709551634:00";
        QTest::newRow("minutes wrap in 32 bits") << "0:4294967301";
        // With a marker the hour must be 1 to 12, so 0 and 13 fail although both are valid without
        // one.
        QTest::newRow("0 AM") << "0 AM";
        QTest::newRow("13 PM") << "13 PM";
        QTest::newRow("marker both first and last") << "AM 1:00 PM";
        QTest::newRow("marker twice last") << "1:00 AM PM";
        QTest::newRow("marker only") << "PM";
        QTest::newRow("half marker") << "1:00 P";
        QTest::newRow("marker with tail") << "1:00 PMX";
        QTest::newRow("split marker") << "1:00 P M";
        QTest::newRow("marker between numbers") << "1 PM:00";
    }
    void rejectsText()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToTime(text));
    }

    void errorQuotesTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("out of range") << "25:00" << QStringLiteral("'25:00' não é um horário válido");
        // The message quotes the text as it was given, with its blanks, not a trimmed form.
        QTest::newRow("blanks kept") << " 8:3x " << QStringLiteral("' 8:3x ' não é um horário válido");
        QTest::newRow("empty") << "" << QStringLiteral("'' não é um horário válido");
    }
    void errorQuotesTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            StrToTime(text);
            QFAIL("no exception");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), message);
            // what() carries the message as UTF-8, which matters for its accented letters.
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    void everySecondRoundTrips()
    {
        for (int second = 0; second < 86400; ++second) {
            // The whole count goes in as seconds: 3661 stands for 01:01:01. QTime provides the
            // expected text independently of the code under test.
            const TTime time = timeAt(0, 0, second);
            const QString text = TimeToStr(time);
            const QString expected = QTime::fromMSecsSinceStartOfDay(second * 1000).toString(u"hh:mm:ss");
            if (text != expected)
                QFAIL(qPrintable(QStringLiteral("second %1: %2, expected %3").arg(second).arg(text, expected)));
            const TTime back = StrToTime(text);
            if (back != time)
                QFAIL(qPrintable(QStringLiteral("second %1 reads back as %2")
                                     .arg(second).arg(back, 0, 'g', 17)));
        }
    }

    void formatsTime_data()
    {
        QTest::addColumn<TTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("midnight") << 0.0 << "00:00:00";
        QTest::newRow("18:00") << 0.75 << "18:00:00";
        QTest::newRow("two digits each") << timeAt(9, 3, 5) << "09:03:05";
        QTest::newRow("millis do not round the second") << timeAt(9, 30, 15, 999) << "09:30:15";
        // The time is rounded to whole milliseconds before the seconds are cut off: 999.4 becomes
        // 999 and stays in second 15, while 999.6 becomes 1000 and carries into 16.
        QTest::newRow("just under .9995 s") << (timeAt(9, 30, 15) + 999.4 / msecsPerDay) << "09:30:15";
        QTest::newRow("just over .9995 s") << (timeAt(9, 30, 15) + 999.6 / msecsPerDay) << "09:30:16";
        QTest::newRow("short of a minute") << (timeAt(9, 30, 59) + 999.6 / msecsPerDay) << "09:31:00";
        QTest::newRow("day end under") << (timeAt(23, 59, 59) + 999.4 / msecsPerDay) << "23:59:59";
        // Rounding reaches a full day of 86400000 ms here, which has to wrap to midnight rather
        // than print hour 24.
        QTest::newRow("day end over wraps") << (timeAt(23, 59, 59) + 999.6 / msecsPerDay) << "00:00:00";
        QTest::newRow("short of the day") << std::nextafter(1.0, 0.0) << "00:00:00";
        QTest::newRow("whole days dropped") << 1.75 << "18:00:00";
        QTest::newRow("far date") << 45000.5 << "12:00:00";
        // The sign is dropped, not counted back from midnight: -0.25 reads 06:00, not 18:00. Whole
        // days go too, so -1.75 leaves 0.75.
        QTest::newRow("negative by magnitude") << -0.25 << "06:00:00";
        QTest::newRow("negative with days") << -1.75 << "18:00:00";
        // Values with no time of day format as midnight instead of raising an error.
        QTest::newRow("not a number") << qQNaN() << "00:00:00";
        QTest::newRow("infinite") << qInf() << "00:00:00";
    }
    void formatsTime()
    {
        QFETCH(TTime, time);
        QFETCH(QString, expected);
        QCOMPARE(TimeToStr(time), expected);
    }

    // Local wall clock as a fraction of the day, to the millisecond.
    void systemClockReadsLocalTimeOfDay()
    {
        // Reading QTime before and after brackets the clock's value, so the test needs no guess
        // about how long the call takes.
        const int before = QTime::currentTime().msecsSinceStartOfDay();
        const TTime now = SystemClock().time();
        const int after = QTime::currentTime().msecsSinceStartOfDay();
        // A smaller second reading means the day changed in between, and the bracket no longer
        // holds.
        if (after < before)
            QSKIP("midnight passed during the reading");
        // The fraction holds a whole millisecond, give or take the division's last bit.
        const double msecs = std::round(now * msecsPerDay);
        QVERIFY2(msecs >= before && msecs <= after,
                 qPrintable(QStringLiteral("%1 not in [%2, %3]").arg(msecs, 0, 'f', 3).arg(before).arg(after)));
        // Dividing the whole milliseconds again must give the identical double, so the clock adds
        // no finer fraction: 64800000 / 86400000 is exactly 0.75.
        QCOMPARE(std::round(msecs) / msecsPerDay, now);
    }
};

QTEST_GUILESS_MAIN(TestTimeOfDay)
#include "test_timeofday.moc"
