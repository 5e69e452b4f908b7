// SPDX-License-Identifier: MIT
// Which Qt platform the program asks for, from the session it finds.
#include "platform/DisplaySession.h"

#include <QTest>
#include <cstdlib>

class TestDisplaySession : public QObject {
    Q_OBJECT
private slots:
    void platform_data()
    {
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("wayland with xwayland") << QByteArray("wayland-0") << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray("xcb");
        QTest::newRow("wayland session type only") << QByteArray() << QByteArray("wayland") << QByteArray(":0") << QByteArray() << QByteArray("xcb");
        QTest::newRow("user chose wayland") << QByteArray("wayland-0") << QByteArray() << QByteArray(":0") << QByteArray("wayland") << QByteArray("wayland");
        QTest::newRow("no xwayland") << QByteArray("wayland-0") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("plain x11") << QByteArray() << QByteArray("x11") << QByteArray(":0") << QByteArray() << QByteArray();
    }
    void platform()
    {
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, session);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, result);
        const auto put = [](const char *name, const QByteArray &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        put("WAYLAND_DISPLAY", wayland);
        put("XDG_SESSION_TYPE", session);
        put("DISPLAY", display);
        put("QT_QPA_PLATFORM", chosen);
        preferX11OnWayland();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), result);
    }
};

QTEST_APPLESS_MAIN(TestDisplaySession)
#include "test_displaysession.moc"
