/*
 * Turns time points into local calendar fields and from them into text. Every calendar question
 * goes through localFields, so the day and year tests and the formatter agree on the time zone.
 * The relative description picks a pattern by comparing day numbers and hands it to the formatter,
 * which walks the pattern once and expands runs of equal letters. The variants that take seconds
 * only convert first.
 */
#include "platform/core/HVDate.h"

#include "os/foundation/Clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <tuple>

namespace {

std::tm localFields(HVDate date)
{
    // floor rounds towards the past also before 1970, so half a second before the epoch belongs to
    // second -1 and not to second 0.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(date));
    std::tm fields {};
    localtime_r(&seconds, &fields);
    return fields;
}

HVDate now()
{
    return foundation::clock().wallNow();
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t dayNumber(const std::tm& fields)
{
    // tm counts years from 1900 and months from 0. Only the date is used, so subtracting two
    // results counts calendar days whatever the hour or a daylight-saving change.
    const std::chrono::year_month_day day { std::chrono::year(fields.tm_year + 1900),
        std::chrono::month(static_cast<unsigned>(fields.tm_mon + 1)), std::chrono::day(static_cast<unsigned>(fields.tm_mday)) };
    return std::chrono::sys_days(day).time_since_epoch().count();
}

// Whole calendar years from `from` to `to`, with the sign of the direction.
int wholeYearsBetween(const std::tm& from, const std::tm& to)
{
    auto rest = [](const std::tm& t) { return std::make_tuple(t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec); };
    int years = to.tm_year - from.tm_year;
    // The plain year difference is one too large when the later date has not reached the same
    // month, day and time. From 2023-12-31 to 2024-01-01 it is 1, and this brings it back to 0.
    if (years > 0 && rest(to) < rest(from))
        --years;
    else if (years < 0 && rest(to) > rest(from))
        ++years;
    return years;
}

std::string number(int value, size_t width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", static_cast<int>(width), value);
    return text;
}

std::string field(char letter, size_t count, const std::tm& t)
{
    switch (letter) {
    case 'y':
        return count == 2 ? number((t.tm_year + 1900) % 100, 2) : number(t.tm_year + 1900, count);
    case 'M':
        return number(t.tm_mon + 1, count);
    case 'd':
        return number(t.tm_mday, count);
    case 'H':
        return number(t.tm_hour, count);
    case 'h':
        // The 12-hour clock has no 0: hours 0 and 12 both show as 12, and 13 shows as 1.
        return number(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, count);
    case 'm':
        return number(t.tm_min, count);
    case 's':
        return number(t.tm_sec, count);
    case 'a':
        return t.tm_hour < 12 ? "上午" : "下午";
    default:
        return std::string(count, letter);
    }
}

} // namespace

HVDate hv_dateWithTimeInterval(double seconds)
{
    // NaN and infinity cannot be converted to the clock's integer ticks, so they become the epoch.
    if (!std::isfinite(seconds))
        seconds = 0;
    return HVDate(std::chrono::duration_cast<HVDate::duration>(
        std::chrono::duration<double>(seconds)));
}

std::string hv_dateDescription(HVDate date)
{
    const HVDate current = now();
    const std::tm fields = localFields(date);
    const std::tm today = localFields(current);
    // Today is a matter of the calendar day and not of 24 hours: at 00:05, a time ten minutes
    // earlier is already described as yesterday's.
    if (dayNumber(fields) == dayNumber(today)) {
        const auto distance = std::chrono::duration_cast<std::chrono::seconds>(current - date).count();
        // The sign is dropped, so a time later today gets the same wording as one equally far in
        // the past. Division rounds down: 90 seconds reads as 1 minute, 7300 seconds as 2 hours.
        const int64_t seconds = distance < 0 ? -distance : distance;
        if (seconds < 60)
            return "刚刚";
        if (seconds / 60 < 60)
            return std::to_string(seconds / 60) + " 分钟前";
        return std::to_string(seconds / 3600) + " 小时前";
    }
    std::string format = " HH:mm";
    // The Chinese characters need no quoting, as none of their UTF-8 bytes equals a pattern letter
    // and the formatter copies them unchanged.
    if (dayNumber(today) - dayNumber(fields) == 1)
        format = "昨天" + format;
    else if (wholeYearsBetween(fields, today) != 0)
        format = "yyyy-MM-dd" + format;
    else
        format = "MM-dd" + format;
    return hv_timeStringWithFormatter(date, format);
}

std::string hv_dateDescriptionWithTimeInterval(double seconds)
{
    return hv_dateDescription(hv_dateWithTimeInterval(seconds));
}

bool hv_isToday(HVDate date)
{
    return dayNumber(localFields(date)) == dayNumber(localFields(now()));
}

bool hv_isYesterday(HVDate date)
{
    return dayNumber(localFields(now())) - dayNumber(localFields(date)) == 1;
}

bool hv_isThisyear(HVDate date)
{
    // Compares calendar years, unlike the whole-year test in hv_dateDescription: on 1 January, the
    // day before is not this year, yet its description leaves the year out.
    return localFields(date).tm_year == localFields(now()).tm_year;
}

bool hv_isEarlyThanDate(HVDate receiver, HVDate date)
{
    // The cast drops the fraction, so 899.9 seconds after still counts as earlier and 900 does
    // not. A negative difference passes too.
    return std::chrono::duration_cast<std::chrono::seconds>(receiver - date).count() < 900;
}

std::string hv_timeStringWithFormatter(HVDate date, const std::string& format)
{
    const std::tm fields = localFields(date);
    std::string out;
    for (size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'') {
            if (i + 1 < format.size() && format[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            const size_t close = format.find('\'', i + 1);
            // An unclosed quote takes the rest of the format as literal text; i then passes the
            // end and the loop stops.
            const size_t end = close == std::string::npos ? format.size() : close;
            out.append(format, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (std::string_view("yMdHhmsa").find(c) == std::string_view::npos) {
            out += c;
            ++i;
            continue;
        }
        // The length of the run becomes the minimum width: for March, "M" gives 3 and "MM" gives
        // 03.
        size_t count = 1;
        while (i + count < format.size() && format[i + count] == c)
            ++count;
        out += field(c, count, fields);
        i += count;
    }
    return out;
}

std::string hv_timeStringWithTimeInterval(double seconds, const std::string& format)
{
    return hv_timeStringWithFormatter(hv_dateWithTimeInterval(seconds), format);
}
