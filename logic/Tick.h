// SPDX-License-Identifier: MIT
#pragma once
// The tick's decisions, on plain values, so they run without a window.
#include "logic/TimeOfDay.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

// Recovery of the alarm-time text. When the text converts, `time` is its
// time; when it does not, `time` stays the last one that converted and
// `replacement` holds that time in the long time format, the text to put in
// its place (the caller sounds the default beep).
struct Recovery {
    TTime time;
    std::optional<QString> replacement;
};
Recovery recover(const QString &alarmText, TTime lastConverted);

// Whether the tick takes the screen over: an empty alarm-time text never
// does; otherwise the text is converted (unguarded: a failure propagates) and
// the alarm must be armed (exactly 1) and the time strictly past it.
bool shouldTakeOver(const QString &alarmText, TTime now, std::uint8_t armed);

// Where the exit button goes at the takeover: (580, 580), or just far
// enough up and left to lie wholly inside a smaller client area.
QPoint exitButtonPlace(QSize clientArea, QSize button);

// Where the banner goes at the takeover: (184, 350), or moved just far
// enough up and left to lie wholly inside the client area; where that would
// put it over the exit button, inside the part of the area above the
// button. A banner wider than the area starts at its left edge: the caller
// makes it narrow enough first.
QPoint bannerPlace(QSize clientArea, QSize banner, const QRect &exitButton);
