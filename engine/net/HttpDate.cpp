/*
 * Turns date text into microseconds since the epoch and whole seconds back into HTTP date text.
 * Parsing walks the text token by token: a token's first character picks its reader, the readers
 * fill the date and zone fields, and the loop then moves to the next token start. What a number
 * means depends on what was read before it, so the tokens must be taken in text order. Once the
 * text ends, the fields are checked for a month, day and year and converted by calendar arithmetic
 * or, for local time, by the C library. Formatting takes seconds, not the microseconds that
 * parsing returns.
 */
#include "engine/net/HttpDate.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

namespace ostrel {
namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr int64_t kSecondsPerDay = 86400;
// A text with more tokens than this is rejected, which bounds the work spent on long input.
constexpr int kMaxTokens = 1000;
constexpr int64_t kMaxYear = 32767;
// Shared by GMT, UT, Z and explicit offsets; the only zone code for which toTime looks at
// m_offset.
constexpr int kZoneGmt = 30;

// offsetMinutes leaves out the daylight shift, which toTime passes on separately: "08:00 PDT" is
// 08:00 plus 8 hours minus 3600 seconds, so 15:00 UTC.
struct ZoneInfo {
    const char* name;
    int code;
    int offsetMinutes;
    int daylightSeconds;
};

// Named zones with their offset east of UTC and daylight shift. GMT, UT and Z
// share code 30 with explicit "+HHMM" offsets.
constexpr std::array<ZoneInfo, 16> kZones { {
    { "pst", 20, -480, 0 }, { "pdt", 21, -480, 3600 }, { "mst", 22, -420, 0 }, { "mdt", 23, -420, 3600 },
    { "cst", 24, -360, 0 }, { "cdt", 25, -360, 3600 }, { "est", 26, -300, 0 }, { "edt", 27, -300, 3600 },
    { "ast", 28, -240, 0 }, { "nst", 29, -210, 0 },    { "gmt", 30, 0, 0 },    { "bst", 31, 0, 3600 },
    { "met", 32, 60, 0 },   { "eet", 33, 120, 0 },     { "jst", 34, 540, 0 },  { "ut", 30, 0, 0 },
} };

// Must stay lower case and in calendar order: readWord lowers only the text before comparing, and
// the index becomes the month number.
constexpr std::array<const char*, 12> kMonthNames { "jan", "feb", "mar", "apr", "may", "jun",
                                                     "jul", "aug", "sep", "oct", "nov", "dec" };
constexpr std::array<const char*, 7> kWeekdayNames { "sun", "mon", "tue", "wed", "thu", "fri", "sat" };

constexpr std::array<const char*, 12> kMonthTitles { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
constexpr std::array<const char*, 7> kWeekdayTitles { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
constexpr std::array<const char*, 7> kWeekdayLongTitles { "Sunday",   "Monday", "Tuesday", "Wednesday",
                                                           "Thursday", "Friday", "Saturday" };

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Rounds towards negative infinity where plain division rounds towards zero: floorDiv(-1, 12) is
// -1, so month -1 borrows a year in makeTime. b must not be 0.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

bool isLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Splits at 70: 94 becomes 1994 and 69 becomes 2069. It goes by value, not by digit count, so
// "0050" also becomes 2050.
int64_t twoDigitYear(int64_t value)
{
    if (value < 70)
        return 2000 + value;
    if (value < 100)
        return 1900 + value;
    return value;
}

// The text being read; a position at or past the end, or on a NUL, reads as
// NUL, so the reader never needs bounds checks of its own.
class Cursor {
public:
    // Keeps only a view, so the caller's text must outlive the cursor.
    explicit Cursor(std::string_view text) : m_text(text) { }
    char at(size_t pos) const { return pos < m_text.size() ? m_text[pos] : '\0'; }
    size_t digitsFrom(size_t pos) const
    {
        size_t n = 0;
        while (isDigit(at(pos + n)))
            ++n;
        return n;
    }
    // Does not check that the characters are digits; callers pass counts taken from digitsFrom.
    // They ask for at most six digits, so the value cannot overflow.
    int64_t number(size_t pos, size_t count) const
    {
        int64_t value = 0;
        for (size_t i = 0; i < count; ++i)
            value = value * 10 + (at(pos + i) - '0');
        return value;
    }
    // Finds the "T" that joins date and time in "1994-11-06T08:49:37Z". Only an upper-case T
    // directly before a digit counts, so words such as "Tue" stay whole.
    bool tBeforeDigit(size_t pos) const { return at(pos) == 'T' && isDigit(at(pos + 1)); }

private:
    std::string_view m_text;
};

// Holds the fields gathered so far, with -1 meaning not read yet. Nothing resets them, so one
// reader serves one text.
class DateReader {
public:
    explicit DateReader(std::string_view text) : m_in(text) { }

    std::optional<int64_t> read(DateWithoutZone withoutZone);

private:
    size_t readToken(size_t pos);
    size_t readSign(size_t pos);
    size_t readDigits(size_t pos);
    size_t readNumericDate(size_t pos, size_t digits);
    size_t readTime(size_t pos, size_t digits);
    size_t readWord(size_t pos);
    void takeNumber(int64_t value, size_t digits);
    size_t nextToken(size_t pos) const;
    size_t skipSeparators(size_t pos) const;
    int64_t toTime(DateWithoutZone withoutZone) const;

    Cursor m_in;
    // Recognised so that the word is used up, but toTime does not use it: a weekday that
    // contradicts the date changes nothing.
    int m_weekday = -1;
    int m_month = -1;
    int m_zone = -1;
    bool m_hasOffset = false;
    int64_t m_offset = 0;
    int64_t m_year = -1;
    int64_t m_day = -1;
    int64_t m_hour = -1;
    int64_t m_minute = -1;
    int64_t m_second = -1;
    int64_t m_micros = -1;
};

std::optional<int64_t> DateReader::read(DateWithoutZone withoutZone)
{
    size_t pos = skipSeparators(0);
    for (int tokens = 0; m_in.at(pos) != '\0'; ++tokens) {
        if (tokens >= kMaxTokens)
            return std::nullopt;
        pos = nextToken(readToken(pos));
    }
    // Only the date is required; a missing time becomes midnight in toTime. The day is not checked
    // against the month, so "31 Feb 1994" carries over to 3 March.
    if (m_month < 0 || m_day < 0 || m_year < 0 || m_year > kMaxYear)
        return std::nullopt;
    return toTime(withoutZone);
}

// Reads one token and returns the position after what it used (always past
// its first character, so reading moves on).
size_t DateReader::readToken(size_t pos)
{
    const char c = m_in.at(pos);
    if (c == '+' || c == '-')
        return readSign(pos);
    if (isDigit(c))
        return readDigits(pos);
    if (isLetter(c))
        return readWord(pos);
    return pos + 1;
}

// One or two digits are hours and four are HHMM: "-8" gives -480 minutes, "+0530" gives 330. An
// offset counts only once, and only with no zone or a GMT one before it, as in "GMT+0100". The
// digits are passed over in every case, so they are not read again as a day or year.
size_t DateReader::readSign(size_t pos)
{
    const size_t digits = m_in.digitsFrom(pos + 1);
    const size_t end = pos + 1 + digits;
    if (m_hasOffset || (m_zone >= 0 && m_zone != kZoneGmt))
        return end;
    int64_t minutes = 0;
    if (digits == 1 || digits == 2)
        minutes = m_in.number(pos + 1, digits) * 60;
    else if (digits == 4)
        minutes = m_in.number(pos + 1, 2) * 60 + m_in.number(pos + 3, 2);
    else
        return end;
    m_offset = m_in.at(pos) == '-' ? -minutes : minutes;
    m_hasOffset = true;
    m_zone = kZoneGmt;
    return end;
}

// The character after the digits decides: a separator and another digit start a numeric date, a
// colon starts a time, and otherwise it is a plain number. In "06-Nov-94" a letter follows the
// dash, so 06 is a plain number. Digits that run into a letter, as in "6th", are ignored.
size_t DateReader::readDigits(size_t pos)
{
    const size_t digits = m_in.digitsFrom(pos);
    const char next = m_in.at(pos + digits);
    if ((next == '-' || next == '/') && isDigit(m_in.at(pos + digits + 1)))
        return m_month < 0 ? readNumericDate(pos, digits) : pos + digits;
    if (next == ':')
        return (m_hour < 0 && digits <= 2) ? readTime(pos, digits) : pos + digits;
    if (!isLetter(next) && digits <= 5)
        takeNumber(m_in.number(pos, digits), digits);
    return pos + digits;
}

// The first number that can be a day becomes the day, and a later one the year. "06 Nov 94" gives
// day 6 and 1994; in "94 Nov 6" the 94 is above 31, so it is the year at once. Three-digit numbers
// are ignored.
void DateReader::takeNumber(int64_t value, size_t digits)
{
    if (digits == 1) {
        if (m_day < 0)
            m_day = value;
    } else if (digits == 2) {
        if (m_day < 0 && value <= 31)
            m_day = value;
        else if (m_year < 0)
            m_year = twoDigitYear(value);
    } else if (digits == 4 || digits == 5) {
        if (m_year < 0)
            m_year = twoDigitYear(value);
    }
}

// A/B/C or A-B-C: month/day/year, day/month/year or year-month-day.
size_t DateReader::readNumericDate(size_t pos, size_t digits)
{
    const size_t aDigits = digits;
    const size_t bPos = pos + aDigits + 1;
    const size_t bDigits = m_in.digitsFrom(bPos);
    const char secondSeparator = m_in.at(bPos + bDigits);
    const size_t cPos = bPos + bDigits + 1;
    const size_t cDigits = m_in.digitsFrom(cPos);
    const size_t end = cPos + cDigits;
    // A letter straight after the third number spoils the shape, except a "T" that leads into a
    // time. On a bad shape only the first number is passed over and no field changes.
    const bool shapeOk = (aDigits == 1 || aDigits == 2 || aDigits == 4) && (bDigits == 1 || bDigits == 2)
        && (secondSeparator == '-' || secondSeparator == '/')
        && (cDigits == 1 || cDigits == 2 || cDigits == 4 || cDigits == 5)
        && (m_in.tBeforeDigit(end) || (!isLetter(m_in.at(end)) && !isDigit(m_in.at(end))));
    if (!shapeOk)
        return pos + aDigits;
    const int64_t a = m_in.number(pos, aDigits);
    const int64_t b = m_in.number(bPos, bDigits);
    const int64_t c = m_in.number(cPos, cDigits);
    // Month first wins when both orders fit: "11/06/1994" is 6 November, while "13/11/1994" can
    // only be 13 November.
    if (a >= 1 && a <= 31 && (a <= 12 || b <= 12)) {
        m_year = twoDigitYear(c);
        m_month = static_cast<int>(a <= 12 ? a : b) - 1;
        m_day = a <= 12 ? b : a;
    } else if ((a == 0 || a > 31) && b <= 12 && c <= 31) {
        // A first number of 0 or above 31 must be a year, as in "1994-11-06". Values that fit
        // neither case leave the fields as they were.
        m_year = twoDigitYear(a);
        m_month = static_cast<int>(b) - 1;
        m_day = c;
    }
    return end;
}

size_t DateReader::readTime(size_t pos, size_t digits)
{
    const size_t minutePos = pos + digits + 1;
    const size_t minuteDigits = m_in.digitsFrom(minutePos);
    if (minuteDigits == 0 || minuteDigits > 2)
        return pos + digits;
    m_hour = m_in.number(pos, digits);
    m_minute = m_in.number(minutePos, minuteDigits);
    size_t p = minutePos + minuteDigits;
    if (m_in.at(p) == ':') {
        const size_t secondDigits = std::min<size_t>(m_in.digitsFrom(p + 1), 2);
        m_second = m_in.number(p + 1, secondDigits);
        p += 1 + secondDigits;
        if (m_in.at(p) == '.') {
            const size_t fraction = m_in.digitsFrom(p + 1);
            int64_t micros = m_in.number(p + 1, std::min<size_t>(fraction, 6));
            // Scales a short fraction up to microseconds: ".5" reads as 5 and is multiplied by ten
            // five times to 500000. Digits after the sixth are dropped.
            for (size_t i = fraction; i < 6; ++i)
                micros *= 10;
            m_micros = micros;
            p += 1 + fraction;
        }
    }
    if (m_in.at(p) == 'Z') {
        if (m_zone < 0)
            m_zone = kZoneGmt;
        return p + 1;
    }
    // An hour above 12 is already on the 24-hour clock, so no "am" or "pm" is looked for.
    if (m_hour > 12)
        return p;
    size_t q = p;
    while (m_in.at(q) == ' ' || m_in.at(q) == '\t')
        ++q;
    const char first = lower(m_in.at(q));
    if ((first == 'p' || first == 'a') && lower(m_in.at(q + 1)) == 'm') {
        // 12 is the special case: 12 pm stays 12 and 12 am becomes 0, while 1 pm becomes 13.
        if (first == 'p' && m_hour != 12)
            m_hour += 12;
        else if (first == 'a' && m_hour == 12)
            m_hour = 0;
        return q + 2;
    }
    return p;
}

size_t DateReader::readWord(size_t pos)
{
    size_t length = 0;
    while (isLetter(m_in.at(pos + length)))
        ++length;
    const size_t end = pos + length;
    // Three matching letters are enough, so "November" and "Sunday" match their short names.
    const auto matches = [&](const char* name) {
        size_t i = 0;
        for (; name[i] != '\0'; ++i) {
            if (i >= length || lower(m_in.at(pos + i)) != name[i])
                return false;
        }
        // "UT" (two letters) must end the word, so "UTC" is no zone.
        return i >= 3 || i == length;
    };
    if (m_month < 0) {
        for (size_t i = 0; i < kMonthNames.size(); ++i) {
            if (matches(kMonthNames[i])) {
                m_month = static_cast<int>(i);
                return end;
            }
        }
    }
    if (m_weekday < 0) {
        for (size_t i = 0; i < kWeekdayNames.size(); ++i) {
            if (matches(kWeekdayNames[i])) {
                m_weekday = static_cast<int>(i);
                return end;
            }
        }
    }
    if (m_zone < 0) {
        if (length == 1 && lower(m_in.at(pos)) == 'z') {
            m_zone = kZoneGmt;
            return end;
        }
        for (const ZoneInfo& zone : kZones) {
            if (matches(zone.name)) {
                m_zone = zone.code;
                return end;
            }
        }
    }
    return end;
}

// Moves to the start of the next token: on to the next separator, then past
// the separators that carry no meaning.
size_t DateReader::nextToken(size_t pos) const
{
    static constexpr std::string_view kStops = "\t ()+,-/;[]";
    // Skips what is left of the current token, so the "th" of "6th" is not read as a word of its
    // own.
    while (m_in.at(pos) != '\0' && kStops.find(m_in.at(pos)) == std::string_view::npos && !m_in.tBeforeDigit(pos))
        ++pos;
    return skipSeparators(pos);
}

size_t DateReader::skipSeparators(size_t pos) const
{
    // "+" is left out on purpose of the skipped set, since it must reach readSign.
    static constexpr std::string_view kSkipped = " \t(),/;[]";
    for (;;) {
        const char c = m_in.at(pos);
        if (c == '\0')
            return pos;
        if (kSkipped.find(c) != std::string_view::npos || m_in.tBeforeDigit(pos)) {
            ++pos;
            continue;
        }
        if (c == '-') {
            // A '-' before digits is a sign, unless it separates a word from
            // a number as in "06-Nov-94".
            const bool sign = isDigit(m_in.at(pos + 1)) && (pos == 0 || m_year >= 0 || !isLetter(m_in.at(pos - 1)));
            if (!sign) {
                ++pos;
                continue;
            }
        }
        return pos;
    }
}

int64_t localOffsetMinutesAtEpoch()
{
    const time_t secondDay = kSecondsPerDay;
    struct tm local {};
    if (!localtime_r(&secondDay, &local))
        return 0;
    return local.tm_gmtoff / 60;
}

int64_t DateReader::toTime(DateWithoutZone withoutZone) const
{
    DateFields fields;
    fields.year = m_year;
    fields.month = m_month;
    fields.day = m_day;
    fields.hour = m_hour < 0 ? 0 : m_hour;
    fields.minute = m_minute < 0 ? 0 : m_minute;
    fields.second = m_second < 0 ? 0 : m_second;
    fields.microsecond = m_micros < 0 ? 0 : m_micros;

    // Must come before the table search, which would find the "gmt" row with offset 0 and lose
    // m_offset.
    if (m_zone == kZoneGmt)
        return makeTime(fields, m_hasOffset ? m_offset : 0, 0);
    if (m_zone >= 0) {
        for (const ZoneInfo& zone : kZones) {
            if (zone.code == m_zone)
                return makeTime(fields, zone.offsetMinutes, zone.daylightSeconds);
        }
    }
    if (withoutZone == DateWithoutZone::kUtc)
        return makeTime(fields, 0, 0);
    // mktime applies the daylight rules in force on the date itself; earlier years use one fixed
    // local offset instead.
    if (fields.year >= 1970) {
        struct tm local {};
        local.tm_year = static_cast<int>(fields.year - 1900);
        local.tm_mon = static_cast<int>(fields.month);
        local.tm_mday = static_cast<int>(fields.day);
        local.tm_hour = static_cast<int>(fields.hour);
        local.tm_min = static_cast<int>(fields.minute);
        local.tm_sec = static_cast<int>(fields.second);
        local.tm_isdst = -1;
        const time_t seconds = mktime(&local);
        // -1 is mktime's failure value but also the second before the epoch; both go on to the
        // fixed offset below.
        if (seconds != static_cast<time_t>(-1))
            return static_cast<int64_t>(seconds) * kMicrosecondsPerSecond + fields.microsecond;
    }
    return makeTime(fields, localOffsetMinutesAtEpoch(), 0);
}

} // namespace

int64_t makeTime(const DateFields& fields, int64_t offsetMinutes, int64_t daylightSeconds)
{
    static constexpr std::array<int64_t, 12> kDaysBefore { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
    // Hours, minutes, seconds and days outside their ranges carry linearly
    // into the result; only months change the length of what they carry into.
    const int64_t year = fields.year + floorDiv(fields.month, 12);
    const int64_t month = fields.month - floorDiv(fields.month, 12) * 12;
    int64_t dayOfYear = kDaysBefore[static_cast<size_t>(month)] + fields.day - 1;
    if (month >= 2 && isLeapYear(year))
        ++dayOfYear;
    const int64_t y = year - 1;
    // Adds one leap day for each leap year before this one. The constant makes 1970-01-01 day 0:
    // 1970 * 365 + 492 - 19 + 4 = 719527. For 6 November 1994 the result is day 9075.
    const int64_t days = year * 365 + floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400) - 719527 + dayOfYear;
    // A zone east of UTC is ahead of it, so its offset is subtracted.
    const int64_t seconds = days * kSecondsPerDay + fields.hour * 3600 + fields.minute * 60 + fields.second
        - offsetMinutes * 60 - daylightSeconds;
    return seconds * kMicrosecondsPerSecond + fields.microsecond;
}

std::optional<int64_t> parseHttpDate(std::string_view text, DateWithoutZone withoutZone)
{
    // A view without data counts as no date; an empty text ends the same way, as it has no month.
    if (text.data() == nullptr)
        return std::nullopt;
    return DateReader(text).read(withoutZone);
}

std::string formatHttpDate(int64_t seconds, HttpDateFormat format)
{
    const time_t time = static_cast<time_t>(seconds);
    struct tm utc {};
    // Fails when the year does not fit the calendar structure; the caller then gets an empty
    // string.
    if (!gmtime_r(&time, &utc))
        return {};
    char text[64];
    const char* month = kMonthTitles[static_cast<size_t>(utc.tm_mon)];
    const size_t weekday = static_cast<size_t>(utc.tm_wday);
    const long long year = static_cast<long long>(utc.tm_year) + 1900;
    switch (format) {
    case HttpDateFormat::kImfFixdate:
        std::snprintf(text, sizeof text, "%s, %02d %s %04lld %02d:%02d:%02d GMT", kWeekdayTitles[weekday],
                      utc.tm_mday, month, year, utc.tm_hour, utc.tm_min, utc.tm_sec);
        break;
    // Two year digits read back correctly only for 1970 to 2069, the range twoDigitYear maps to.
    case HttpDateFormat::kRfc850:
        std::snprintf(text, sizeof text, "%s, %02d-%s-%02lld %02d:%02d:%02d GMT", kWeekdayLongTitles[weekday],
                      utc.tm_mday, month, year % 100, utc.tm_hour, utc.tm_min, utc.tm_sec);
        break;
    // Carries no zone, so reading it back as GMT needs DateWithoutZone::kUtc.
    case HttpDateFormat::kAsctime:
        std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %lld", kWeekdayTitles[weekday], month,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, year);
        break;
    }
    return text;
}

} // namespace ostrel
