// SPDX-License-Identifier: MIT
// Text to time of day and back, with the Brazilian Portuguese settings.
#include "logic/TimeOfDay.h"

#include "logic/Errors.h"

#include <cmath>
#include <cstdint>

namespace {

// Brazilian Portuguese settings.
constexpr char16_t TimeSeparator = u':';
constexpr char16_t DecimalSeparator = u',';

constexpr std::int64_t MSecsPerDayInt = 86400000;

// Larger than any field may be; a number stops growing here so that any
// number of digits stays out of range instead of wrapping into range.
constexpr int numberCap = 100000;

enum class Marker { None, AM, PM };

class Scanner {
public:
    explicit Scanner(const QString &text) : text_(text) {}

    // Only the space character is a blank: a tab or a line break is not.
    void skipBlanks()
    {
        while (pos_ < text_.size() && text_[pos_] == u' ')
            ++pos_;
    }

    bool consume(char16_t c)
    {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // ASCII digits only: QChar::isDigit() would also take other scripts' digits.
    bool number(int &value)
    {
        skipBlanks();
        const qsizetype start = pos_;
        value = 0;
        while (pos_ < text_.size() && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
            value = std::min(value * 10 + (text_[pos_].unicode() - u'0'), numberCap);
            ++pos_;
        }
        return pos_ > start;
    }

    // Compared letter by letter in ASCII so that no other script's letter
    // folds into a marker.
    Marker readMarker()
    {
        skipBlanks();
        if (pos_ + 1 >= text_.size() || upper(text_[pos_ + 1]) != u'M')
            return Marker::None;
        const char16_t first = upper(text_[pos_]);
        if (first != u'A' && first != u'P')
            return Marker::None;
        pos_ += 2;
        return first == u'A' ? Marker::AM : Marker::PM;
    }

    bool atEnd()
    {
        skipBlanks();
        return pos_ == text_.size();
    }

private:
    static char16_t upper(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') ? char16_t(u - u'a' + u'A') : u;
    }

    const QString &text_;
    qsizetype pos_ = 0;
};

bool scan(const QString &text, std::int64_t &msecs)
{
    Scanner scanner(text);
    Marker marker = scanner.readMarker();
    int hours = 0, minutes = 0, seconds = 0, millis = 0;
    if (!scanner.number(hours))
        return false;
    if (scanner.consume(TimeSeparator)) {
        if (!scanner.number(minutes))
            return false;
        if (scanner.consume(TimeSeparator)) {
            if (!scanner.number(seconds))
                return false;
            if (scanner.consume(DecimalSeparator) && !scanner.number(millis))
                return false;
        }
    }
    // A marker in front rules out one behind: a second one is just trailing text.
    if (marker == Marker::None)
        marker = scanner.readMarker();
    if (!scanner.atEnd())
        return false;

    if (marker == Marker::None) {
        if (hours > 23)
            return false;
    } else {
        if (hours < 1 || hours > 12)
            return false;
        hours %= 12;
        if (marker == Marker::PM)
            hours += 12;
    }
    if (minutes > 59 || seconds > 59 || millis > 999)
        return false;
    msecs = hours * 3600000LL + minutes * 60000LL + seconds * 1000LL + millis;
    return true;
}

} // namespace

TTime StrToTime(const QString &text)
{
    std::int64_t msecs = 0;
    if (!scan(text, msecs))
        throw EConvertError(QStringLiteral("'%1' não é um horário válido").arg(text));
    return double(msecs) / msecsPerDay;
}

QString TimeToStr(TTime time)
{
    // Only the time part counts: the whole days are dropped, and a negative
    // value is read by its magnitude (-0.25 and 1.25 are both 06:00:00).
    // A value that is not a number has no time part; it shows as midnight.
    const double magnitude = std::fabs(time);
    double fraction = magnitude - std::floor(magnitude);
    if (!std::isfinite(fraction))
        fraction = 0.0;
    // Rounded to the millisecond first, so that a value just short of a whole
    // second (as the division leaves it) still shows that second; the last
    // half millisecond of the day is the next midnight.
    const std::int64_t msecs = std::llround(fraction * msecsPerDay) % MSecsPerDayInt;
    const int seconds = int(msecs / 1000);
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}
