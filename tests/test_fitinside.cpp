// SPDX-License-Identifier: MIT
// Keeping a rectangle inside an area: the window on the screen's free area.
#include "logic/FitInside.h"

#include <QTest>

// Checks where a 384 x 221 window frame goes inside an area, and by what factor the same design
// shrinks on a small screen. Qt Test pairs each test slot with the _data slot of its name and runs
// it once per row, QFETCH reading the row's columns by name. No state passes from one row to the
// next.
class TestFitInside : public QObject {
    Q_OBJECT
private slots:
    void fit_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("expected");
        // The window's frame, 384 x 221, wanted at (622, 14).
        QTest::newRow("fits: stays") << QRect(0, 0, 1280, 1024) << QPoint(622, 14);
        QTest::newRow("exactly fits") << QRect(0, 0, 1006, 235) << QPoint(622, 14);
        // The right edge would be at 622 + 384 = 1006, past 980, so x becomes 980 - 384 = 596; y
        // has room and stays 14.
        QTest::newRow("1024 x 768 with a panel on the right") << QRect(0, 0, 980, 768) << QPoint(596, 14);
        QTest::newRow("800 x 600") << QRect(0, 0, 800, 600) << QPoint(416, 14);
        QTest::newRow("1280 at 150 %") << QRect(0, 0, 853, 683) << QPoint(469, 14);
        QTest::newRow("top panel pushes it down") << QRect(0, 32, 1280, 992) << QPoint(622, 32);
        QTest::newRow("left panel, narrow screen") << QRect(48, 0, 752, 600) << QPoint(416, 14);
        // 221 does not fit in 200: the top edge wins, y is 0 and not 200 - 221 = -21.
        QTest::newRow("short screen moves it up") << QRect(0, 0, 1280, 200) << QPoint(622, 0);
        QTest::newRow("smaller than the frame: top-left corner") << QRect(10, 20, 300, 100) << QPoint(10, 20);
    }
    void fit()
    {
        QFETCH(QRect, area);
        QFETCH(QPoint, expected);
        QCOMPARE(fitInside(area, QRect(QPoint(622, 14), QSize(384, 221))), expected);
    }

    // The window's design (its 384 x 221 frame) on Qt's scaled screen.
    void shrink_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<double>("factor");
        QTest::newRow("1280 x 1024: as designed") << QSize(1280, 1024) << 1.0;
        QTest::newRow("1280 x 1024 at 200 %: still fits") << QSize(640, 512) << 1.0;
        QTest::newRow("exactly the frame") << QSize(384, 221) << 1.0;
        // 320 / 384 is about 0.83 and 256 / 221 about 1.16; the smaller one decides.
        QTest::newRow("1280 x 1024 at 400 %: by the width") << QSize(320, 256) << 320.0 / 384;
        QTest::newRow("1920 x 1080 at 500 %: by the height") << QSize(384, 216) << 216.0 / 221;
        QTest::newRow("both short: the smaller ratio") << QSize(192, 170) << 0.5;
        QTest::newRow("no screen size: as designed") << QSize(0, 0) << 1.0;
    }
    void shrink()
    {
        QFETCH(QSize, area);
        QFETCH(double, factor);
        QCOMPARE(shrinkToFit(area, QSize(384, 221)), factor);
        // Shrunk, it fits.
        QVERIFY(384 * factor <= std::max(area.width(), 384) && 221 * factor <= std::max(area.height(), 221));
    }
};

QTEST_APPLESS_MAIN(TestFitInside)
#include "test_fitinside.moc"
