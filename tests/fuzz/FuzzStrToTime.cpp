// SPDX-License-Identifier: MIT
#include "FuzzStrToTime.h"

#include "logic/Errors.h"
#include "logic/TimeOfDay.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok, const char *what, const QString &text)
{
    if (ok)
        return;
    std::fprintf(stderr, "%s: '%s'\n", what, text.toUtf8().constData());
    std::abort();
}

bool isLongTime(const QString &s)
{
    static const QRegularExpression format(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"));
    return format.match(s).hasMatch();
}

void fuzzText(const QString &text)
{
    TTime time = 0;
    try {
        time = StrToTime(text);
    } catch (const EConvertError &e) {
        check(e.message() == u'\'' + text + QStringLiteral("' não é um horário válido"),
              "message does not quote the text", text);
        return;
    }
    static const QRegularExpression allowed(QStringLiteral("^[ 0-9:,aAmMpP]+$"));
    check(allowed.match(text).hasMatch(), "accepted a character outside the format", text);
    check(time >= 0.0 && time < 1.0, "outside the day", text);

    const double msecs = std::round(time * msecsPerDay);
    check(msecs / msecsPerDay == time, "not a whole millisecond", text);

    // Blanks around the text and the letter case of the marker change nothing.
    check(StrToTime(QStringLiteral("  ") + text + QStringLiteral(" ")) == time, "blanks change the value", text);
    check(StrToTime(text.toUpper()) == time && StrToTime(text.toLower()) == time,
          "letter case changes the value", text);

    const QString shown = TimeToStr(time);
    check(isLongTime(shown), "TimeToStr is not hh:mm:ss", text);
    const double wholeSeconds = msecs - std::fmod(msecs, 1000.0);
    check(StrToTime(shown) == wholeSeconds / msecsPerDay, "TimeToStr does not read back", text);
}

void fuzzValue(const std::uint8_t *data, std::size_t size)
{
    if (size < sizeof(double))
        return;
    double value;
    std::memcpy(&value, data, sizeof value);
    const QString shown = TimeToStr(value);
    check(isLongTime(shown), "TimeToStr of a raw value is not hh:mm:ss", shown);
}

} // namespace

int fuzzStrToTime(const std::uint8_t *data, std::size_t size)
{
    fuzzText(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    fuzzValue(data, size);
    return 0;
}
