// SPDX-License-Identifier: MIT
// The tone table: which sounds each tone code plays, in order.
#pragma once
#include <QString>
#include <vector>

struct Tone {
    unsigned frequency; // Hz
    unsigned duration;  // ms
    bool operator==(const Tone &o) const { return frequency == o.frequency && duration == o.duration; }
};

struct ToneRow {
    const char *code;
    std::vector<Tone> tones;
};

// The four patterns the tone selector offers, in the order they are tried.
const std::vector<ToneRow> &toneTable();

// The tones of the first row whose code equals `code` exactly (case and
// blanks count); none for any other text.
std::vector<Tone> tonesFor(const QString &code);
