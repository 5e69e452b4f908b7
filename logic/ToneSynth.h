// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <vector>

// Peak of a synthesised tone: half of full scale, loud enough to be heard
// over an office and far from clipping after a resampler's overshoot.
constexpr int16_t toneAmplitude = 16384;

// Length of the raised-cosine fade at each end of a tone.
constexpr unsigned toneFadeMs = 5;

// A sine of `frequency` Hz as mono signed 16-bit samples at `rate` Hz,
// exactly round(duration * rate / 1000) samples long, faded in and out so
// neither end clicks. A tone shorter than two fades is all fade.
std::vector<int16_t> synthesizeTone(unsigned frequency, unsigned duration, unsigned rate);
