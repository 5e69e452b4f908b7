// SPDX-License-Identifier: MIT
#include "logic/TimeMask.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QChar blank = QLatin1Char(' ');
const QChar timeSeparator = QLatin1Char(':');

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QString laidOut(const QString &text)
{
    const int at = text.indexOf(timeSeparator);
    const QString hours = at < 0 ? text : text.left(at);
    const QString minutes = at < 0 ? QString() : text.mid(at + 1);
    const auto fit = [](const QString &part) { return part.right(2).rightJustified(2, blank); };
    return fit(hours) + timeSeparator + fit(minutes);
}

// `positions` with the digit positions in [start, start + count) blanked.
QString blanked(QString positions, int start, int count)
{
    for (int i = std::max(start, 0); i < std::min(start + count, TimeMask::length); ++i)
        if (i != TimeMask::separator)
            positions[i] = blank;
    return positions;
}

// Hours and minutes as a time is written or copied: one or two hour digits,
// the ':' or none, two minute digits, blanks or a line break around. A "_"
// before them is the field's own blank, copied out of it.
const QRegularExpression &wholeTime()
{
    static const QRegularExpression time(QStringLiteral("^[\\s_]*([0-9]{1,2}):?([0-9]{2})\\s*$"));
    return time;
}

} // namespace

TimeMask::TimeMask() : positions_(laidOut(QString())), beforeEdit_(positions_) {}

QString TimeMask::shown() const
{
    QString shown = positions_;
    return shown.replace(blank, QLatin1Char('_'));
}

bool TimeMask::isComplete() const { return firstGap() == 0; }

int TimeMask::firstGap() const
{
    for (int i : {1, 3, 4})
        if (positions_.at(i) == blank)
            return i;
    return 0;
}

void TimeMask::setText(const QString &text)
{
    positions_ = beforeEdit_ = laidOut(text);
    edited_ = false;
}

void TimeMask::changeTo(const QString &positions)
{
    if (positions != positions_) {
        positions_ = positions;
        edited_ = true;
    }
}

std::optional<int> TimeMask::type(const QString &text, Place at)
{
    QString positions = blanked(positions_, at.start, at.selected);
    int cursor = at.start;
    bool typed = false;
    for (QChar c : text) {
        if (c == timeSeparator) {
            cursor = std::max(cursor, separator + 1);
        } else if (isDigit(c) || (c == blank && cursor == 0)) {
            if (cursor == separator)
                ++cursor;
            if (cursor < length)
                positions[cursor++] = c;
            if (cursor == separator)
                ++cursor;
        } else {
            continue;
        }
        typed = true;
    }
    if (!typed)
        return std::nullopt;
    changeTo(positions);
    return cursor;
}

std::optional<int> TimeMask::paste(const QString &text, Place at)
{
    const QRegularExpressionMatch time = wholeTime().match(text);
    // Blanks in other text part its words; none of them is a typed blank.
    if (!time.hasMatch())
        return type(QString(text).remove(blank), at);
    changeTo(laidOut(time.captured(1) + timeSeparator + time.captured(2)));
    return length;
}

int TimeMask::eraseBackward(Place at)
{
    if (at.selected > 0)
        return eraseForward(at);
    if (at.start <= 0)
        return 0;
    const int erased = at.start - 1 == separator ? separator - 1 : at.start - 1;
    changeTo(blanked(positions_, erased, 1));
    return erased;
}

int TimeMask::eraseForward(Place at)
{
    if (at.selected > 0) {
        changeTo(blanked(positions_, at.start, at.selected));
        return at.start;
    }
    const int erased = at.start == separator ? separator + 1 : at.start;
    changeTo(blanked(positions_, erased, 1));
    return std::min(erased, length);
}

int TimeMask::stepped(int from, int to)
{
    if (to != separator || from == to)
        return to;
    return from < separator ? separator + 1 : separator - 1;
}

void TimeMask::acceptEdit()
{
    beforeEdit_ = positions_;
    edited_ = false;
}

void TimeMask::restore()
{
    positions_ = beforeEdit_;
    edited_ = false;
}
