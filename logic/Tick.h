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
// its place (the caller sounds the default beep). `alarm` is the time of the
// text the alarm holds afterwards, its own or the replacement's: the tick
// reads the alarm from it and converts its text once.
struct Recovery {
    TTime time;
    std::optional<QString> replacement;
    TTime alarm;
};
Recovery recover(const QString &alarmText, TTime lastConverted);

// Whether the tick takes the screen over: the alarm must be armed (exactly 1)
// and the time strictly past it.
bool shouldTakeOver(TTime alarm, TTime now, std::uint8_t armed);

// How far ahead of an armed departure the speaker gets its device ready.
constexpr TTime soundLead = 3000.0 / msecsPerDay;

// Whether the armed departure comes within `soundLead` from now, midnight
// counted: the tones are due soon, so the device is opened now. Once the
// departure has passed the ringing itself keeps the device open.
bool tonesDueSoon(TTime alarm, TTime now, std::uint8_t armed);

// Where the exit button goes at the takeover: (580, 580), or just far
// enough up and left to lie wholly inside a smaller client area.
QPoint exitButtonPlace(QSize clientArea, QSize button);

// Where the banner goes at the takeover: (184, 350), or moved just far
// enough up and left to lie wholly inside the client area; where that would
// put it over the exit button, inside the part of the area above the
// button. A banner wider than the area starts at its left edge: the caller
// makes it narrow enough first.
QPoint bannerPlace(QSize clientArea, QSize banner, const QRect &exitButton);
