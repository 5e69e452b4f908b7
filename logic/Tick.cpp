// SPDX-License-Identifier: MIT
// The tick's decisions: recovering the alarm text, taking over, placing "Sair".
#include "logic/Tick.h"

#include "logic/Errors.h"
#include "logic/FitInside.h"

Recovery recover(const QString &alarmText, TTime lastConverted)
{
    try {
        const TTime time = StrToTime(alarmText);
        return {time, std::nullopt, time};
    } catch (const EConvertError &) {
        // The long time format drops the milliseconds: the alarm is the
        // replacement's own time, as the text will read from now on.
        const QString replacement = TimeToStr(lastConverted);
        return {lastConverted, replacement, StrToTime(replacement)};
    }
}

bool shouldTakeOver(TTime alarm, TTime now, std::uint8_t armed) { return now > alarm && armed == 1; }

bool tonesDueSoon(TTime alarm, TTime now, std::uint8_t armed)
{
    if (armed != 1)
        return false;
    TTime ahead = alarm - now;
    if (ahead < 0)
        ahead += 1.0;
    return ahead <= soundLead;
}

QPoint exitButtonPlace(QSize clientArea, QSize button)
{
    return fitInside(QRect(QPoint(0, 0), clientArea), QRect(QPoint(580, 580), button));
}
