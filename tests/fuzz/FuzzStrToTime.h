// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the bytes as UTF-8 text through StrToTime, and the first
// eight bytes as a double through TimeToStr. Aborts when a property fails.
int fuzzStrToTime(const std::uint8_t *data, std::size_t size);
