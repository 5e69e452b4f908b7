// SPDX-License-Identifier: MIT
// Keeping a rectangle inside an area: the window on the screen's free area.
#include "logic/FitInside.h"

#include <QTest>

// Places one fixed frame in nine different areas and compares the top-left corner that fitInside
// returns; the frame's size is not checked.
class TestFitInside : public QObject {
    Q_OBJECT
private slots:
    void fit_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("expected");
        // The window's frame, 384 x 221, wanted at (622, 14).
        QTest::newRow("fits: stays") << QRect(0, 0, 1280, 1024) << QPoint(622, 14);
        // 622 + 384 = 1006 and 14 + 221 = 235: touching the right and bottom edges still counts as
        // inside.
        QTest::newRow("exactly fits") << QRect(0, 0, 1006, 235) << QPoint(622, 14);
        QTest::newRow("1024 x 768 with a panel on the right") << QRect(0, 0, 980, 768) << QPoint(596, 14);
        QTest::newRow("800 x 600") << QRect(0, 0, 800, 600) << QPoint(416, 14);
        QTest::newRow("1280 at 150 %") << QRect(0, 0, 853, 683) << QPoint(469, 14);
        QTest::newRow("top panel pushes it down") << QRect(0, 32, 1280, 992) << QPoint(622, 32);
        // The area ends at 48 + 752 = 800, so x is 800 - 384 = 416.
        QTest::newRow("left panel, narrow screen") << QRect(48, 0, 752, 600) << QPoint(416, 14);
        QTest::newRow("short screen moves it up") << QRect(0, 0, 1280, 200) << QPoint(622, 0);
        // Too small both ways: 10 + 300 - 384 would put x at -74, so the area's own corner wins.
        QTest::newRow("smaller than the frame: top-left corner") << QRect(10, 20, 300, 100) << QPoint(10, 20);
    }
    void fit()
    {
        QFETCH(QRect, area);
        QFETCH(QPoint, expected);
        QCOMPARE(fitInside(area, QRect(QPoint(622, 14), QSize(384, 221))), expected);
    }
};

QTEST_APPLESS_MAIN(TestFitInside)
#include "test_fitinside.moc"
