// SPDX-License-Identifier: MIT
// The speaker as the window meets it: a tone takes its time whatever the
// device does, the window goes on being drawn meanwhile and no other handler
// runs, and a device that never answers costs one tone's slack, not the
// program.
#include "platform/SystemSound.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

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
