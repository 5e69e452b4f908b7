// SPDX-License-Identifier: MIT
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

// Where `wanted` goes so that it lies wholly inside `area`: where it is when
// it fits, otherwise moved just far enough up and left (never past the
// area's top-left corner, for something larger than the area).
QPoint fitInside(const QRect &area, const QRect &wanted);

// By how much `designed` must shrink to fit in `area` both ways: 1 when it
// fits as it is (it never grows), otherwise the smaller of the two ratios.
double shrinkToFit(QSize area, QSize designed);
