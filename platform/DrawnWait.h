// SPDX-License-Identifier: MIT
#pragma once
#include <chrono>
#include <functional>

// Waits while the program's windows go on being drawn: what the window
// system sends (exposure, the window manager's resizing) and repaints are
// served; user input and timers wait until it returns, so no other handler
// runs in between. `step(slice)` waits up to `slice` for whatever the caller
// waits for and says whether it came. Returns whether it came before
// `deadline`.
bool waitDrawn(const std::function<bool(std::chrono::milliseconds)> &step,
               std::chrono::steady_clock::time_point deadline);
