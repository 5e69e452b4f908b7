// SPDX-License-Identifier: MIT
// The speaker as the window meets it: a tone takes its time whatever the
// device does, the window goes on being drawn meanwhile and no other handler
// runs, and a device that never answers costs one tone's slack, not the
// program.
#include "platform/SystemSound.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

// Counts the paints a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// ALSA's configuration for one test: a "default" device as given.
void useAlsaDefault(const QTemporaryDir &dir, const QByteArray &device)
{
    const QString conf = dir.filePath(QStringLiteral("asound.conf"));
    QFile file(conf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(device);
    file.close();
    qputenv("ALSA_CONFIG_PATH", conf.toLocal8Bit());
}

// Notes when a window is asked to close.
struct CloseRecorder : QObject {
    qint64 at = -1;
    const QElapsedTimer *clock = nullptr;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close && at < 0)
            at = clock->elapsed();
        return false;
    }
};

// Sends `window` the window manager's request to close it
// (WM_DELETE_WINDOW), through the X server.
void askToClose(QWidget &window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(c);
}

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

} // namespace

class TestSystemSound : public QObject {
    Q_OBJECT
private slots:
    void toneKeepsTheWindowDrawnAndOtherHandlersWaiting_data()
    {
        QTest::addColumn<QByteArray>("device");
        // A device that takes the samples and one that does not exist: the
        // tone takes its time both ways.
        QTest::newRow("null device") << QByteArray("pcm.!default { type null }\n");
        QTest::newRow("no device") << QByteArray("pcm.!default { type hw; card 99 }\n");
    }
    void toneKeepsTheWindowDrawnAndOtherHandlersWaiting()
    {
        QFETCH(QByteArray, device);
        QTemporaryDir dir;
        useAlsaDefault(dir, device);
        SystemSound sound;
        QWidget window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintCounter counter;
        window.installEventFilter(&counter);
        bool timerRan = false;
        QTimer::singleShot(1, &window, [&] { timerRan = true; });
        window.update();

        QElapsedTimer clock;
        clock.start();
        sound.Beep(1000, 300);
        const qint64 took = clock.elapsed();

        QVERIFY2(took >= 295, qPrintable(QStringLiteral("returned after %1 ms").arg(took)));
        QVERIFY(counter.paints > 0);
        QVERIFY(!timerRan);
        QTRY_VERIFY(timerRan);
    }

    // A click made while a tone sounds waits for the tone's end and is
    // handed on before Beep returns: before the tick's next tone starts.
    // Real input through the X server (xdotool), so on X11 only.
    void inputDuringAToneComesAfterItBeforeTheNext()
    {
        if (!onX11())
            QSKIP("needs real input from an X server (test_systemsound_x11 runs it)");
        QTemporaryDir dir;
        useAlsaDefault(dir, "pcm.!default { type null }\n");
        SystemSound sound;
        QPushButton button(QStringLiteral("Sair"));
        button.resize(120, 60);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QElapsedTimer clock;
        QStringList log;
        qint64 clickedAt = -1;
        connect(&button, &QPushButton::clicked, this, [&] {
            clickedAt = clock.elapsed();
            log << QStringLiteral("click");
        });
        QProcess xdotool;
        xdotool.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.2; xdotool mousemove --window %1 60 30 click 1").arg(button.winId())});
        QVERIFY(xdotool.waitForStarted());
        clock.start();
        sound.beginTick();
        log << QStringLiteral("tone 1");
        sound.Beep(3000, 600);
        log << QStringLiteral("tone 1 returned");
        const qint64 firstReturned = clock.elapsed();
        log << QStringLiteral("tone 2");
        sound.Beep(1000, 200);
        // Its end may have been served during the tones already.
        QVERIFY(xdotool.state() == QProcess::NotRunning || xdotool.waitForFinished(5000));
        QCOMPARE(xdotool.exitCode(), 0);
        QCOMPARE(log, QStringList({"tone 1", "click", "tone 1 returned", "tone 2"}));
        QVERIFY2(clickedAt >= 500 && clickedAt <= firstReturned,
                 qPrintable(QStringLiteral("clicked at %1 ms, the tone returned at %2 ms").arg(clickedAt).arg(firstReturned)));
    }

    // The window manager's request to close a window (WM_DELETE_WINDOW),
    // which Qt's X11 backend counts as input, waits for the tone's end like
    // a click and is served before Beep returns: the window is closed then,
    // not at some later event.
    void closeRequestDuringAToneIsServed()
    {
        if (!onX11())
            QSKIP("needs an X server (test_systemsound_x11 runs it)");
        QTemporaryDir dir;
        useAlsaDefault(dir, "pcm.!default { type null }\n");
        SystemSound sound;
        QWidget window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QElapsedTimer clock;
        CloseRecorder closes;
        closes.clock = &clock;
        window.installEventFilter(&closes);
        clock.start();
        askToClose(window);
        sound.Beep(1000, 600);
        QVERIFY2(closes.at >= 590, qPrintable(QStringLiteral("closed at %1 ms").arg(closes.at)));
        QVERIFY(window.isHidden());
    }

    // A piped device whose reader stops reading (the pipe fills, the write
    // blocks for good) or goes away (the write fails with a broken pipe):
    // the tone still takes its time, no longer than a little slack, the
    // next ones are silent and take theirs, and the program lives on.
    void misbehavingDevice_data()
    {
        QTest::addColumn<QByteArray>("reader");
        // Away from the test's output, which ctest reads until it closes.
        QTest::newRow("reader stops reading") << QByteArray("exec sleep 10 >/dev/null 2>&1");
        QTest::newRow("reader goes away") << QByteArray("true");
    }
    void misbehavingDevice()
    {
        QFETCH(QByteArray, reader);
        QTemporaryDir dir;
        useAlsaDefault(dir, "pcm.!default { type plug; slave { pcm \"tap\"; format S16_LE; rate 48000; channels 1 } }\n"
                            "pcm.tap { type file; slave.pcm \"sink\"; file \"|" + reader + "\"; format \"raw\" }\n"
                            "pcm.sink { type null }\n");
        SystemSound sound;
        sound.prepare();
        QElapsedTimer clock;
        clock.start();
        // A second of samples is more than a pipe holds.
        sound.Beep(2000, 1000);
        const qint64 first = clock.restart();
        sound.Beep(2000, 200);
        const qint64 second = clock.elapsed();
        QVERIFY2(first >= 995 && first < 1000 + 250 + 150, qPrintable(QStringLiteral("first tone %1 ms").arg(first)));
        QVERIFY2(second >= 195 && second < 200 + 150, qPrintable(QStringLiteral("second tone %1 ms").arg(second)));
    }
};

QTEST_MAIN(TestSystemSound)
#include "test_systemsound.moc"
