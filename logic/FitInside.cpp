// SPDX-License-Identifier: MIT
// Moving a rectangle just far enough to lie inside an area, or shrinking it to.
#include "logic/FitInside.h"

#include <algorithm>

QPoint fitInside(const QRect &area, const QRect &wanted)
{
    const int left = std::max(area.left(), std::min(wanted.left(), area.left() + area.width() - wanted.width()));
    const int top = std::max(area.top(), std::min(wanted.top(), area.top() + area.height() - wanted.height()));
    return {left, top};
}

double shrinkToFit(QSize area, QSize designed)
{
    if (designed.width() <= 0 || designed.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return 1.0;
    return std::min({1.0, double(area.width()) / designed.width(), double(area.height()) / designed.height()});
}
