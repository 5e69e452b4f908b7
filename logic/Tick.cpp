// SPDX-License-Identifier: MIT
// The tick's decisions: recovering the alarm text, taking over, placing "Sair".
#include "logic/Tick.h"

#include "logic/Errors.h"
#include "logic/FitInside.h"

Recovery recover(const QString &alarmText, TTime lastConverted)
{
    try {
        return {StrToTime(alarmText), std::nullopt};
    } catch (const EConvertError &) {
        return {lastConverted, TimeToStr(lastConverted)};
    }
}

bool shouldTakeOver(const QString &alarmText, TTime now, std::uint8_t armed)
{
    if (alarmText.isEmpty())
        return false;
    const TTime alarm = StrToTime(alarmText);
    return now > alarm && armed == 1;
}

QPoint exitButtonPlace(QSize clientArea, QSize button)
{
    return fitInside(QRect(QPoint(0, 0), clientArea), QRect(QPoint(580, 580), button));
}
