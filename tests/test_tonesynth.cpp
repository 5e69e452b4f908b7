// SPDX-License-Identifier: MIT
#include "logic/ToneTable.h"
#include "logic/ToneSynth.h"

#include <QtTest>

#include <algorithm>
#include <cstdlib>

namespace {

// Frequency from the upward zero crossings, each placed between its two
// samples by linear interpolation: whole cycles over the time they span.
double measuredFrequency(const std::vector<int16_t> &s, std::size_t from, std::size_t to, unsigned rate)
{
    double first = -1, last = -1;
    int cycles = -1;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double at = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0)
                first = at;
            last = at;
            ++cycles;
        }
    }
    return cycles > 0 ? cycles * double(rate) / (last - first) : 0.0;
}

int peakOf(const std::vector<int16_t> &s, std::size_t from, std::size_t to)
{
    int peak = 0;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    return peak;
}

} // namespace

class TestToneSynth : public QObject {
    Q_OBJECT
private slots:
    void tableTones_data();
    void tableTones();
    void shortTones_data();
    void shortTones();
};

void TestToneSynth::tableTones_data()
{
    QTest::addColumn<unsigned>("frequency");
    QTest::addColumn<unsigned>("duration");
    QTest::addColumn<unsigned>("rate");

    // 44100 Hz too, where a period is no whole number of samples and the
    // lengths need rounding (2000 Hz for 220 ms is 9702 samples).
    for (unsigned rate : {48000u, 44100u})
        for (const ToneRow &row : toneTable())
            for (std::size_t i = 0; i < row.tones.size(); ++i) {
                const Tone &t = row.tones[i];
                QTest::addRow("%s#%zu %u Hz %u ms @%u", row.code, i + 1, t.frequency, t.duration, rate)
                    << t.frequency << t.duration << rate;
            }
}

void TestToneSynth::tableTones()
{
    QFETCH(unsigned, frequency);
    QFETCH(unsigned, duration);
    QFETCH(unsigned, rate);

    const std::vector<int16_t> s = synthesizeTone(frequency, duration, rate);
    QVERIFY(!s.empty());

    const double lengthMs = s.size() * 1000.0 / rate;
    QVERIFY2(std::abs(lengthMs - duration) <= 1.0, qPrintable(QString::number(lengthMs) + " ms"));

    const std::size_t fade = toneFadeMs * rate / 1000;
    const std::size_t steadyFrom = fade + 1, steadyTo = s.size() - fade - 1;

    const double measured = measuredFrequency(s, steadyFrom, steadyTo, rate);
    QVERIFY2(std::abs(measured - frequency) <= 0.01 * frequency, qPrintable(QString::number(measured) + " Hz"));

    // Starts and ends in silence, rises within the fade, then holds its level.
    const std::size_t halfMs = rate / 2000;
    QVERIFY2(peakOf(s, 0, halfMs) < toneAmplitude / 20, "the tone starts with a click");
    QVERIFY2(peakOf(s, s.size() - halfMs, s.size()) < toneAmplitude / 20, "the tone ends with a click");
    QVERIFY(std::abs(s.front()) < toneAmplitude / 100);
    QVERIFY(std::abs(s.back()) < toneAmplitude / 100);
    // Full level in the 2 ms right after the fade-in and before the fade-out
    // (the sampled crest of 3000 Hz at 44100 Hz can miss the peak by 2 %).
    const std::size_t twoMs = rate / 500;
    QVERIFY(peakOf(s, steadyFrom, steadyFrom + twoMs) >= 0.97 * toneAmplitude);
    QVERIFY(peakOf(s, steadyTo - twoMs, steadyTo) >= 0.97 * toneAmplitude);
    QVERIFY(peakOf(s, 0, s.size()) <= toneAmplitude);
}

void TestToneSynth::shortTones_data()
{
    QTest::addColumn<unsigned>("duration");
    QTest::addColumn<unsigned>("rate");
    QTest::addColumn<int>("samples");

    QTest::newRow("zero duration") << 0u << 48000u << 0;
    QTest::newRow("1 ms, all fade") << 1u << 48000u << 48;
    QTest::newRow("5 ms at 44100 rounds up") << 5u << 44100u << 221;
}

// Tones shorter than the two fades: the fades meet, and still no end clicks.
void TestToneSynth::shortTones()
{
    QFETCH(unsigned, duration);
    QFETCH(unsigned, rate);
    QFETCH(int, samples);

    const std::vector<int16_t> s = synthesizeTone(2000, duration, rate);
    QCOMPARE(int(s.size()), samples);
    if (s.empty())
        return;
    QVERIFY(std::abs(s.front()) < toneAmplitude / 100);
    QVERIFY(std::abs(s.back()) < toneAmplitude / 100);
    QVERIFY(peakOf(s, 0, s.size()) <= toneAmplitude);
}

QTEST_APPLESS_MAIN(TestToneSynth)
#include "test_tonesynth.moc"
