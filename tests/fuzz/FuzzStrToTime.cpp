#include "FuzzStrToTime.h"

#include "platform/Errors.h"
#include "platform/TimeOfDay.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool ok, const char *what, const QString &text)
{
    if (ok)
        return;
    std::fprintf(stderr, "%s: '%s'\n", what, text.toUtf8().constData());
    std::abort();
}

bool IsLongTime(const QString &s)
{
    static const QRegularExpression format(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"));
    return format.match(s).hasMatch();
}

void FuzzText(const QString &text)
{
    TTime time = 0;
    try {
        time = StrToTime(text);
    } catch (const EConvertError &e) {
        Check(e.message() == u'\'' + text + QStringLiteral("' não é um horário válido"),
              "message does not quote the text", text);
        return;
    }
    static const QRegularExpression allowed(QStringLiteral("^[ 0-9:,aAmMpP]+$"));
    Check(allowed.match(text).hasMatch(), "accepted a character outside the format", text);
    Check(time >= 0.0 && time < 1.0, "outside the day", text);

    const double msecs = std::round(time * MSecsPerDay);
    Check(msecs / MSecsPerDay == time, "not a whole millisecond", text);

    // Blanks around the text and the letter case of the marker change nothing.
    Check(StrToTime(QStringLiteral("  ") + text + QStringLiteral(" ")) == time, "blanks change the value", text);
    Check(StrToTime(text.toUpper()) == time && StrToTime(text.toLower()) == time,
          "letter case changes the value", text);

    const QString shown = TimeToStr(time);
    Check(IsLongTime(shown), "TimeToStr is not hh:mm:ss", text);
    const double wholeSeconds = msecs - std::fmod(msecs, 1000.0);
    Check(StrToTime(shown) == wholeSeconds / MSecsPerDay, "TimeToStr does not read back", text);
}

void FuzzValue(const std::uint8_t *data, std::size_t size)
{
    if (size < sizeof(double))
        return;
    double value;
    std::memcpy(&value, data, sizeof value);
    const QString shown = TimeToStr(value);
    Check(IsLongTime(shown), "TimeToStr of a raw value is not hh:mm:ss", shown);
}

} // namespace

int FuzzStrToTime(const std::uint8_t *data, std::size_t size)
{
    FuzzText(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    FuzzValue(data, size);
    return 0;
}
