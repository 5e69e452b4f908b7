// SPDX-License-Identifier: MIT
// The speaker as the window meets it: play returns at once, the tones take
// their time whatever the device does, the window goes on being drawn and
// the user's input waits for each tone's end; the device is opened when
// tones are due, closed after them, and opened again after any failure.
#include "platform/SystemSound.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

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

// A "default" device that pipes what it plays, as 48 kHz mono S16, into
// `reader` (a shell command).
QByteArray pipedDevice(const QByteArray &reader)
{
    return "pcm.!default { type plug; slave { pcm \"tap\"; format S16_LE; rate 48000; channels 1 } }\n"
           "pcm.tap { type file; slave.pcm \"sink\"; file \"|" + reader + "\"; format \"raw\" }\n"
           "pcm.sink { type null }\n";
}

qint64 fileSize(const QString &path) { return QFileInfo(path).size(); }

// What the code under test writes on stderr, while it lives.
class StderrCapture {
public:
    explicit StderrCapture(const QTemporaryDir &dir) : path_(dir.filePath(QStringLiteral("stderr")))
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    QStringList lines()
    {
        std::fflush(stderr);
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }

private:
    QString path_;
    int saved_ = -1;
};

const std::vector<Tone> tone01 = {{3000, 500}, {1000, 500}};

} // namespace

class TestSystemSound : public QObject {
    Q_OBJECT
private slots:
    // play returns at once; the window is drawn while the tones sound and
    // what comes after them runs when the last ends, on the second the
    // tick began in (up to the schedule's window early).
    void tonesSoundWhileTheLoopRuns_data()
    {
        QTest::addColumn<QByteArray>("device");
        QTest::newRow("null device") << QByteArray("pcm.!default { type null }\n");
        QTest::newRow("no device") << QByteArray("pcm.!default { type hw; card 99 }\n");
        QTest::newRow("endless configuration") << QByteArray();
    }
    void tonesSoundWhileTheLoopRuns()
    {
        QFETCH(QByteArray, device);
        QTemporaryDir dir;
        if (device.isEmpty())
            qputenv("ALSA_CONFIG_PATH", "/dev/zero");
        else
            useAlsaDefault(dir, device);
        StderrCapture err(dir);
        SystemSound sound;
        QWidget window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintCounter counter;
        window.installEventFilter(&counter);
        QTimer repaint;
        connect(&repaint, &QTimer::timeout, &window, qOverload<>(&QWidget::update));
        repaint.start(50);

        QElapsedTimer clock;
        clock.start();
        qint64 endedAt = -1;
        sound.play(tone01, [&] { endedAt = clock.elapsed(); });
        const qint64 returnedAfter = clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(endedAt >= 0, 3000);
        err.restore();

        QVERIFY2(returnedAfter < 50, qPrintable(QStringLiteral("play returned after %1 ms").arg(returnedAfter)));
        QVERIFY2(endedAt >= 1000 - ToneSchedule::window / 1'000'000 && endedAt < 1000 + 150,
                 qPrintable(QStringLiteral("the tones ended after %1 ms").arg(endedAt)));
        QVERIFY(counter.paints >= 10);
        // A device that cannot be had is told once, not at every tone.
        const QStringList lines = err.lines();
        QCOMPARE(lines.size(), device.contains("null") ? 0 : 1);
        if (device.isEmpty())
            QVERIFY2(lines.first().contains(QStringLiteral("/dev/zero não é um arquivo comum")), qPrintable(lines.first()));
    }

    // A click made while a tone sounds waits for the tone's end; a click
    // that stops the tones (as "Sair" does, closing the window) lets the
    // sounding one end and starts no other: the device got the first tone
    // only. Real input through the X server (xdotool), so on X11 only.
    void clickDuringAToneComesAtItsEndAndStopsTheNext()
    {
        if (!onX11())
            QSKIP("needs real input from an X server (test_systemsound_x11 runs it)");
        QTemporaryDir dir;
        const QString capture = dir.filePath(QStringLiteral("capture.raw"));
        useAlsaDefault(dir, pipedDevice("cat >>" + QFile::encodeName(capture)));
        SystemSound sound;
        QPushButton button(QStringLiteral("Sair"));
        button.resize(120, 60);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QElapsedTimer clock;
        qint64 clickedAt = -1;
        bool ended = false;
        connect(&button, &QPushButton::clicked, this, [&] {
            clickedAt = clock.elapsed();
            sound.stop();
        });
        QProcess xdotool;
        xdotool.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.2; xdotool mousemove --window %1 60 30 click 1").arg(button.winId())});
        QVERIFY(xdotool.waitForStarted());
        // Opened ahead, as the window has it before a departure.
        sound.prepare();
        QTRY_VERIFY(QFile::exists(capture));
        clock.start();
        sound.play({{3000, 600}, {1000, 600}}, [&] { ended = true; });
        QVERIFY(xdotool.waitForFinished(5000));
        QCOMPARE(xdotool.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(clickedAt >= 0, 3000);
        QVERIFY2(clickedAt >= 600 - ToneSchedule::window / 1'000'000 && clickedAt < 600 + 150,
                 qPrintable(QStringLiteral("clicked at %1 ms").arg(clickedAt)));
        QTest::qWait(900);
        QVERIFY(!ended);
        // The first tone's samples (all but a late start a busy machine
        // may cost it), not the second's.
        QTRY_VERIFY(fileSize(capture) >= 400 * 96);
        QVERIFY2(fileSize(capture) < 900 * 96, qPrintable(QString::number(fileSize(capture))));
    }

    // A box opened while a tone sounds (the field's refusal, queued as the
    // takeover took the focus, opens so) gets the click made on it at the
    // tone's end, as every window does; the tones go on inside the box's
    // loop and what comes after them runs there too.
    void boxOpenedDuringAToneGetsItsClickAtTheToneEnd()
    {
        if (!onX11())
            QSKIP("needs real input from an X server (test_systemsound_x11 runs it)");
        QTemporaryDir dir;
        useAlsaDefault(dir, "pcm.!default { type null }\n");
        SystemSound sound;
        QWidget window;
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QElapsedTimer clock;
        qint64 acceptedAt = -1, endedAt = -1;
        int clickStatus = -1;
        QTimer::singleShot(50, &window, [&] {
            QDialog box(&window);
            QPushButton ok(QStringLiteral("OK"), &box);
            ok.resize(120, 60);
            box.resize(120, 60);
            connect(&ok, &QPushButton::clicked, &box, &QDialog::accept);
            QTimer::singleShot(200, &box, [&] {
                clickStatus = QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                                                             QString::number(box.winId()), QStringLiteral("60"),
                                                                             QStringLiteral("30"), QStringLiteral("click"), QStringLiteral("1")});
            });
            box.exec();
            acceptedAt = clock.elapsed();
        });
        clock.start();
        sound.play({{1000, 600}, {2000, 300}}, [&] { endedAt = clock.elapsed(); });
        QTRY_VERIFY_WITH_TIMEOUT(endedAt >= 0, 3000);
        QCOMPARE(clickStatus, 0);
        QVERIFY2(acceptedAt >= 600 - ToneSchedule::window / 1'000'000 && acceptedAt < endedAt,
                 qPrintable(QStringLiteral("box accepted at %1 ms, the tones ended at %2 ms").arg(acceptedAt).arg(endedAt)));
    }

    // The window manager's request to close a window (WM_DELETE_WINDOW)
    // waits for the tone's end like a click, and is served then.
    void closeRequestDuringAToneIsServedAtItsEnd()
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
        sound.play({{1000, 600}}, [] {});
        QTRY_VERIFY_WITH_TIMEOUT(window.isHidden(), 3000);
        QVERIFY2(closes.at >= 600 - ToneSchedule::window / 1'000'000, qPrintable(QStringLiteral("closed at %1 ms").arg(closes.at)));
    }

    // A piped device whose reader stops reading (the pipe fills, the write
    // blocks for good) or goes away (the write fails with a broken pipe):
    // the tones still take their time and the program lives on. One that
    // comes back (the next reader reads) is heard again from the next tone:
    // the device is opened anew.
    void misbehavingDevice_data()
    {
        QTest::addColumn<QByteArray>("reader");
        QTest::addColumn<bool>("comesBack");
        // Away from the test's output, which ctest reads until it closes.
        QTest::newRow("reader stops reading") << QByteArray("exec sleep 10 >/dev/null 2>&1") << false;
        QTest::newRow("reader goes away") << QByteArray("true") << false;
        QTest::newRow("reader goes away, the next one stays")
            << QByteArray("if [ -e $DIR/once ]; then exec cat >>$DIR/capture.raw; else touch $DIR/once; fi") << true;
    }
    void misbehavingDevice()
    {
        QFETCH(QByteArray, reader);
        QFETCH(bool, comesBack);
        QTemporaryDir dir;
        reader.replace("$DIR", QFile::encodeName(dir.path()));
        useAlsaDefault(dir, pipedDevice("sh -c '" + reader + "'"));
        StderrCapture err(dir);
        SystemSound sound;
        QElapsedTimer clock;
        // A second of samples is more than a pipe holds; a dozen outlast a
        // device call that never returns.
        for (int tick = 0; tick < 12; ++tick) {
            bool ended = false;
            clock.start();
            sound.play({{2000, 1000}}, [&] { ended = true; });
            QTRY_VERIFY_WITH_TIMEOUT(ended, 3000);
            QVERIFY2(clock.elapsed() < 1000 + 250, qPrintable(QStringLiteral("tick %1: %2 ms").arg(tick).arg(clock.elapsed())));
        }
        err.restore();
        const QString capture = dir.filePath(QStringLiteral("capture.raw"));
        // Heard again: most of a tone (its late start may be left out).
        if (comesBack)
            QTRY_VERIFY(fileSize(capture) >= 500 * 96);
        QCOMPARE(err.lines().size(), 1);
        QVERIFY2(err.lines().first().startsWith(QStringLiteral("ponto: sem som (")), qPrintable(err.lines().first()));
    }

    // The device is open from prepare() or a tone on, and closed once
    // nothing has sounded for a while: the pipe's reader sees it open and
    // end.
    void deviceOpenOnlyAroundTheTones()
    {
        QTemporaryDir dir;
        const QByteArray d = QFile::encodeName(dir.path());
        useAlsaDefault(dir, pipedDevice("sh -c 'touch " + d + "/opened; cat >/dev/null; touch " + d + "/closed'"));
        SystemSound sound;
        QTest::qWait(300);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("opened"))));
        sound.prepare();
        QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("opened"))));
        bool ended = false;
        sound.play({{2000, 220}}, [&] { ended = true; });
        QTRY_VERIFY(ended);
        QTest::qWait(SystemSound::idleCloseMs / 2);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("closed"))));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("closed"))), SystemSound::idleCloseMs + 2000);
    }

    // With no descriptor left the tones are mute and stderr says why; once
    // descriptors are free again the next tone is heard.
    void noDescriptorsLeft()
    {
        QTemporaryDir dir;
        const QString capture = dir.filePath(QStringLiteral("capture.raw"));
        useAlsaDefault(dir, pipedDevice("cat >>" + QFile::encodeName(capture)));
        StderrCapture err(dir);
        SystemSound sound;
        std::vector<int> taken;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken.push_back(fd);
        bool ended = false;
        sound.play({{2000, 220}}, [&] { ended = true; });
        QTRY_VERIFY(ended);
        for (int fd : taken)
            ::close(fd);
        ended = false;
        sound.play({{2000, 500}}, [&] { ended = true; });
        QTRY_VERIFY(ended);
        err.restore();
        // Heard again: most of the tone (its late start may be left out).
        QTRY_VERIFY(fileSize(capture) >= 250 * 96);
        const QStringList lines = err.lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("descritores de arquivo esgotados")), qPrintable(lines.first()));
    }
};

QTEST_MAIN(TestSystemSound)
#include "test_systemsound.moc"
