// SPDX-License-Identifier: MIT
// A tone's samples: a sine with short fades, so it starts and ends without a click.
#include "logic/ToneSynth.h"

#include <algorithm>
#include <cmath>

std::vector<int16_t> synthesizeTone(unsigned frequency, unsigned duration, unsigned rate)
{
    const std::size_t count = std::size_t((std::uint64_t(duration) * rate + 500) / 1000);
    std::vector<int16_t> samples(count);
    if (count == 0)
        return samples;

    const double pi = std::acos(-1.0);
    const std::size_t fade =
        std::max<std::size_t>(1, std::min<std::size_t>(std::uint64_t(toneFadeMs) * rate / 1000, count / 2));
    for (std::size_t i = 0; i < count; ++i) {
        // Phase from the sample's place within its second, so rounding in
        // the product does not build up over long tones.
        const double phase = 2 * pi * double((std::uint64_t(i) * frequency) % rate) / rate;
        // Measured from the nearer end, half a sample in, so both ends start
        // and finish a hair above zero and the envelope is symmetric.
        const std::size_t fromEnd = std::min(i, count - 1 - i);
        const double gain =
            fromEnd < fade ? 0.5 * (1 - std::cos(pi * (double(fromEnd) + 0.5) / double(fade))) : 1.0;
        samples[i] = int16_t(std::lround(toneAmplitude * gain * std::sin(phase)));
    }
    return samples;
}
