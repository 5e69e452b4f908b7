// SPDX-License-Identifier: MIT
// From the departure second to the takeover and to the first tone bytes at
// the sound device, alarm after alarm, each on a fresh window (the first
// takeover is the one that re-creates the window). Beside it, the floor: a
// bare window whose precise timer, aimed at the same boundary, plays the
// same tone through the same speaker.
//   ALSA_CONFIG_PATH=<capture config> bench_alarm_onset <alarms> <reader log> [prefix]
// Prints <prefix>_* for the program and <prefix>bare_* for the bare window
// (prefix "onset" unless told); each figure's _n is the alarms it holds.
// The capture config pipes "default" into bench_pipe_reader <reader log>,
// which notes when each burst of bytes begins.
#include "BenchSupport.h"

#include "app/Alarm1.h"
#include "app/Application.h"
#include "platform/SecondTimer.h"
#include "platform/SystemSound.h"

#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace {

// The real speaker, noting the wall time of the first tone once armed.
class StampingSound : public Sound {
public:
    explicit StampingSound(Sound &inner) : inner_(inner) {}
    void play(const std::vector<Tone> &tones, std::function<void()> then) override
    {
        if (watching && first == 0 && !tones.empty())
            first = wallMicros();
        inner_.play(tones, std::move(then));
    }
    void stop() override { inner_.stop(); }
    void MessageBeep(unsigned type) override { inner_.MessageBeep(type); }
    void prepare() override { inner_.prepare(); }

    bool watching = false;
    std::int64_t first = 0;

private:
    Sound &inner_;
};

// The next second boundary at least 2400 ms away, in epoch milliseconds:
// the window's ticks before it get the speaker ready, as they do before any
// departure armed ahead of time.
std::int64_t nextBoundary()
{
    const std::int64_t now = wallMicros() / 1000;
    std::int64_t due = SecondTimer::nextBoundary(now) + 2000;
    if (due - now < 2400)
        due += 1000;
    return due;
}

// In an event loop blocked in poll, as the program's own under exec(): a
// loop that sleeps between its passes (QTest::qWait) holds every wake-up
// back by up to its nap, and a tick delivered in two steps (the timer's
// notice, then its event) by up to two naps: the harness was measured, not
// the window.
void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void settle(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowActive(&window, 3000))
        std::fprintf(stderr, "window never became active\n");
    QTest::qWait(200);
}

struct Alarm {
    std::int64_t due = 0;      // epoch ms
    std::int64_t takeover = 0; // epoch us: the tick returned, the screen taken over; 0 if none
    bool applied = false;
};

std::vector<Alarm> ringWindows(int count, Clock &clock, StampingSound &sound, const QString &path)
{
    std::vector<Alarm> alarms;
    for (int i = 0; i < count; ++i) {
        auto window = std::make_unique<TovF_Principal>(clock, sound, path);
        settle(*window);
        TovF_Principal *w = window.get();
        bool rung = false;
        Alarm alarm;
        // Connected after the window's own handler: runs when the tick
        // that handed its tones over has taken the screen over and returned.
        QObject::connect(w->Timer1, &SecondTimer::timeout, w, [&] {
            if (sound.first && !rung) {
                rung = true;
                alarm.takeover = wallMicros();
                alarm.applied =
                    !w->Label2->isHidden() && w->Panel1->palette().color(QPalette::Window) == QColor(255, 0, 0);
                w->optOnOffClick();
            }
        });
        sound.first = 0;
        alarm.due = nextBoundary();
        sound.watching = true;
        w->txtAjuste->setText(TimeToStr(timeOfDayAt(alarm.due)));
        w->RadioButton1Click();
        waitUntil([&] { return rung; }, 6000);
        sound.watching = false;
        alarms.push_back(alarm);
        window.reset();
        // Let the reader drain this tone, so the next one starts a burst.
        waitUntil([] { return false; }, int(std::max<std::int64_t>(300, alarm.due + 1600 - wallMicros() / 1000)));
    }
    return alarms;
}

std::vector<Alarm> ringBare(int count, StampingSound &sound)
{
    std::vector<Alarm> alarms;
    for (int i = 0; i < count; ++i) {
        QLabel label(QStringLiteral("09:30:15"));
        label.resize(376, 194);
        label.move(622, 14);
        settle(label);
        Alarm alarm;
        alarm.due = nextBoundary();
        bool rung = false;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const std::int64_t now = wallMicros() / 1000;
            if (now <= alarm.due) { // woken early: wait the rest
                timer.start(bareDelay(now, alarm.due));
                return;
            }
            sound.first = 0;
            sound.watching = true;
            sound.play({{3000, 500}, {1000, 500}}, [&] { rung = true; });
            sound.watching = false;
        });
        sound.prepare();
        timer.start(bareDelay(wallMicros() / 1000, alarm.due));
        // Rung once its second's tones are over, a second after the due
        // time, which is up to 3.4 s away.
        waitUntil([&] { return rung; }, int(alarm.due + 2500 - wallMicros() / 1000));
        alarm.takeover = sound.first; // no takeover: the tone handed over
        alarm.applied = rung;
        alarms.push_back(alarm);
        waitUntil([] { return false; }, int(std::max<std::int64_t>(300, alarm.due + 1600 - wallMicros() / 1000)));
    }
    return alarms;
}

std::vector<std::int64_t> ReadBursts(const char *log)
{
    std::vector<std::int64_t> bursts;
    std::FILE *f = std::fopen(log, "r");
    if (!f)
        return bursts;
    long long t = 0;
    while (std::fscanf(f, "%lld", &t) == 1)
        bursts.push_back(t);
    std::fclose(f);
    return bursts;
}

void report(const char *prefix, const std::vector<Alarm> &alarms, const std::vector<std::int64_t> &bursts)
{
    std::vector<double> takeover, audio;
    int missing = 0;
    // Each alarm in the log as well: with 30 alarms the p99 is the worst
    // one, and whether that is the first (the process's first takeover) or
    // any other tells what to look at.
    for (std::size_t i = 0; i < alarms.size(); ++i) {
        const Alarm &a = alarms[i];
        if (!a.takeover || !a.applied) {
            ++missing;
            std::fprintf(stderr, "%s alarm %zu: missed\n", prefix, i + 1);
            continue;
        }
        takeover.push_back(double(a.takeover - a.due * 1000) / 1000.0);
        const auto it = std::lower_bound(bursts.begin(), bursts.end(), a.due * 1000);
        const bool heard = it != bursts.end() && *it < a.due * 1000 + 1000000;
        if (heard)
            audio.push_back(double(*it - a.due * 1000) / 1000.0);
        else
            ++missing;
        std::fprintf(stderr, "%s alarm %zu: takeover %.2f ms, first tone bytes %s\n", prefix, i + 1, takeover.back(),
                     heard ? QByteArray::number(audio.back(), 'f', 2).append(" ms").constData() : "none");
    }
    char key[64];
    std::snprintf(key, sizeof key, "%s_takeover", prefix);
    putSummary(key, summarize(takeover));
    std::snprintf(key, sizeof key, "%s_audio", prefix);
    putSummary(key, summarize(audio));
    std::snprintf(key, sizeof key, "%s_missing", prefix);
    put(key, missing);
}

} // namespace

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <alarms> <reader log> [prefix]\n", argv[0]);
        return 2;
    }
    const int count = std::max(1, std::atoi(argv[1]));

    QTemporaryDir dir;
    const QString path = departureFile(dir, "18:00");
    if (path.isEmpty())
        return 2;

    std::vector<Alarm> ponto, bare;
    {
        // Closing the device ends the reader, so its log is complete below.
        SystemSound speaker;
        StampingSound sound(speaker);
        SystemClock clock;
        ponto = ringWindows(count, clock, sound, path);
        bare = ringBare(count, sound);
    }
    const std::vector<std::int64_t> bursts = ReadBursts(argv[2]);
    const std::string prefix = argc > 3 ? argv[3] : "onset";
    put((prefix + "_bursts").c_str(), double(bursts.size()));
    report(prefix.c_str(), ponto, bursts);
    report((prefix + "bare").c_str(), bare, bursts);
    return 0;
}
