// SPDX-License-Identifier: MIT
#pragma once
#include <string>

// Why the sound device failed, in the words stderr gives the user: the cause
// an error code (an errno, as ALSA returns it negated) stands for, with the
// code itself, so that a cause the program does not name is still traceable.
// `descriptorsExhausted`: the process could open no file at that moment;
// then that is the cause, whatever the code says (a library that cannot be
// loaded, a sound server that cannot be reached).
std::string soundProblem(int code, bool descriptorsExhausted = false);
