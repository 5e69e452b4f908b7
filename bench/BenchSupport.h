// SPDX-License-Identifier: MIT
#pragma once
// Small pieces every measuring program here shares: wall time in
// microseconds, a summary of a sample, this process's memory, and the
// "key value" lines run.sh collects.
#include "ProcStatus.h"

#include "platform/Clock.h"
#include "platform/Sound.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QString>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

inline std::int64_t wallMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Milliseconds since the wall-clock second that holds `micros`.
inline double msPastSecond(std::int64_t micros) { return double(micros % 1000000) / 1000.0; }

// What a plain precise QTimer waits, at `nowMs`, to land a millisecond past
// `dueMs` (0 when already past): how the bare windows aim at a second.
inline int bareDelay(std::int64_t nowMs, std::int64_t dueMs)
{
    return int(std::max<std::int64_t>(0, std::min<std::int64_t>(dueMs + 1 - nowMs, 1001)));
}

// The local time of day at an instant, as the window's clock gives it.
inline TTime timeOfDayAt(std::int64_t epochMs)
{
    return QDateTime::fromMSecsSinceEpoch(epochMs).time().msecsSinceStartOfDay() / msecsPerDay;
}

struct Summary {
    std::size_t n = 0;
    double median = NAN, p99 = NAN, max = NAN;
};

// Nearest-rank p99: with 120 samples, the second largest.
inline Summary summarize(std::vector<double> v)
{
    Summary s;
    s.n = v.size();
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    s.median = v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
    s.p99 = v[std::size_t(std::ceil(0.99 * double(v.size()))) - 1];
    s.max = v.back();
    return s;
}

inline void put(const char *key, double value) { std::printf("%s %.3f\n", key, value); }

inline void putSummary(const char *prefix, const Summary &s)
{
    std::printf("%s_n %zu\n", prefix, s.n);
    std::printf("%s_median %.3f\n%s_p99 %.3f\n%s_max %.3f\n", prefix, s.median, prefix, s.p99, prefix, s.max);
}

// This process's /proc status line in KiB ("VmRSS", "VmHWM"); -1 when missing.
inline long statusKiB(const char *key) { return procStatusKiB("/proc/self/status", key); }

// Displayed seconds ("hh:mm:ss", one per tick) that a clock skipped, and
// those it showed twice, across a run (midnight wraps).
inline void countSkipsAndRepeats(const std::vector<QString> &shown, int &skipped, int &repeated)
{
    skipped = repeated = 0;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const int a = QTime::fromString(shown[i - 1], QStringLiteral("HH:mm:ss")).msecsSinceStartOfDay() / 1000;
        const int b = QTime::fromString(shown[i], QStringLiteral("HH:mm:ss")).msecsSinceStartOfDay() / 1000;
        const int step = ((b - a) % 86400 + 86400) % 86400;
        if (step == 0)
            ++repeated;
        else if (step > 1)
            skipped += step - 1;
    }
}

// A speaker that sounds nothing: the tones end as they are handed over.
class SilentSound : public Sound {
public:
    void play(const std::vector<Tone> &, std::function<void()> then) override
    {
        if (then)
            then();
    }
    void stop() override {}
    void MessageBeep(unsigned) override {}
};

// A departure-time file holding `line` (CR LF added) in `dir`, so the window
// restores it at its first activation; empty when it cannot be written.
inline QString departureFile(const QTemporaryDir &dir, const QByteArray &line)
{
    const QString path = dir.filePath(QStringLiteral("arqtxt.doc"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(line + "\r\n") != line.size() + 2)
        return QString();
    return path;
}
