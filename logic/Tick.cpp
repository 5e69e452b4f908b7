// SPDX-License-Identifier: MIT
// The tick's decisions: recovering the alarm text, taking over, placing "Sair" and the banner.
#include "logic/Tick.h"

#include "logic/Errors.h"
#include "logic/FitInside.h"

#include <algorithm>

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

QPoint bannerPlace(QSize clientArea, QSize banner, const QRect &exitButton)
{
    const QRect wanted(QPoint(184, 350), banner);
    const QRect area(QPoint(0, 0), clientArea);
    const QPoint place = fitInside(area, wanted);
    if (!QRect(place, banner).intersects(exitButton))
        return place;
    return fitInside(QRect(0, 0, clientArea.width(), std::max(0, exitButton.top())), wanted);
}
