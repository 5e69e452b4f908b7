// SPDX-License-Identifier: MIT
#pragma once
#include <QPoint>
#include <QRect>

// Where `wanted` goes so that it lies wholly inside `area`: where it is when
// it fits, otherwise moved just far enough up and left (never past the
// area's top-left corner, for something larger than the area).
QPoint fitInside(const QRect &area, const QRect &wanted);
