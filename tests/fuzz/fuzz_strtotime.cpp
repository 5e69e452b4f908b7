// SPDX-License-Identifier: MIT
#include "FuzzStrToTime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return fuzzStrToTime(data, size);
}
