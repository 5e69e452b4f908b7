// SPDX-License-Identifier: MIT
// The tick's decisions: recovering the alarm text, taking over, placing "Sair" and the banner.
#include "logic/Tick.h"

#include "logic/Errors.h"
#include "logic/FitInside.h"

#include <algorithm>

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

QPoint bannerPlace(QSize clientArea, QSize banner, const QRect &exitButton)
{
    const QRect wanted(QPoint(184, 350), banner);
    const QRect area(QPoint(0, 0), clientArea);
    const QPoint place = fitInside(area, wanted);
    if (!QRect(place, banner).intersects(exitButton))
        return place;
    return fitInside(QRect(0, 0, clientArea.width(), std::max(0, exitButton.top())), wanted);
}
