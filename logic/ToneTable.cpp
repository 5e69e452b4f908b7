// SPDX-License-Identifier: MIT
// The four tone codes and their sounds; any other code is silent.
#include "logic/ToneTable.h"

const std::vector<ToneRow> &toneTable()
{
    static const std::vector<ToneRow> table = {
        {"01", {{3000, 500}, {1000, 500}}},
        {"02", {{2000, 500}}},
        {"03", {{1000, 500}}},
        {"04", {{2000, 220}}},
    };
    return table;
}

std::vector<Tone> tonesFor(const QString &code)
{
    for (const ToneRow &row : toneTable())
        if (code == QLatin1String(row.code))
            return row.tones;
    return {};
}
