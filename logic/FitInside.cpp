// SPDX-License-Identifier: MIT
// Moving a rectangle just far enough to lie inside an area.
#include "logic/FitInside.h"

#include <algorithm>

QPoint fitInside(const QRect &area, const QRect &wanted)
{
    const int left = std::max(area.left(), std::min(wanted.left(), area.left() + area.width() - wanted.width()));
    const int top = std::max(area.top(), std::min(wanted.top(), area.top() + area.height() - wanted.height()));
    return {left, top};
}
