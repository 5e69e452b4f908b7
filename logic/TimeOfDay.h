// SPDX-License-Identifier: MIT
#pragma once
// A time of day is the fraction of 24 hours since midnight: 0.75 is 18:00:00.000.
#include <QString>

using TTime = double;

constexpr double msecsPerDay = 86400000.0;

// Brazilian Portuguese rules: "hh[:mm[:ss[,zzz]]]" with an optional AM/PM
// marker first or last, blanks before every element. Throws EConvertError.
TTime StrToTime(const QString &text);

// Long time format "hh:mm:ss".
QString TimeToStr(TTime time);
