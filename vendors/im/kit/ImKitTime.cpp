/*
 * Picks the text for a message time by splitting it and now into local calendar fields and
 * counting the days between them. That count chooses the format first, and the year decides only
 * for older messages.
 */
#include "vendors/im/kit/ImKitTime.h"

#include "vendors/im/kit/ImKitStrings.h"

#include <cstdio>
#include <ctime>

namespace vendors::im {

namespace {

std::tm localTimeOf(int64_t seconds)
{
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm parts {};
    localtime_r(&value, &parts);
    return parts;
}

// Days from the start of the first day to the start of the second, by the
// calendar of the device's time zone.
int calendarDaysBetween(const std::tm& earlier, const std::tm& later)
{
    std::tm a = earlier;
    std::tm b = later;
    // Noon on both days keeps clock changes harmless: a 23-hour gap still gives (82800 + 43200) /
    // 86400 = 1.
    a.tm_hour = b.tm_hour = 12;
    a.tm_min = b.tm_min = a.tm_sec = b.tm_sec = 0;
    a.tm_isdst = b.tm_isdst = -1;
    return static_cast<int>((std::mktime(&b) - std::mktime(&a) + 43200) / 86400);
}

std::string formatted(const char* format, int a, int b, int c = 0)
{
    char text[32];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

std::string imKitMessageTimeText(int64_t time, int64_t now)
{
    const std::tm then = localTimeOf(time);
    const std::tm today = localTimeOf(now);
    // Calendar days, not elapsed time: 23:59 seen at 00:01 is one day back.
    const int days = time >= now ? 0 : calendarDaysBetween(then, today);
    const std::string clock = formatted("%02d:%02d", then.tm_hour, then.tm_min);
    if (days <= 0)
        return clock;
    if (days == 1)
        return ImKitStrings::shared().text("yesterday") + " " + clock;
    // Stops at six days, since the seventh would repeat today's weekday.
    if (days < 7)
        return ImKitStrings::shared().text("weekday" + std::to_string(then.tm_wday));
    if (then.tm_year == today.tm_year)
        return formatted("%02d/%02d", then.tm_mon + 1, then.tm_mday);
    return formatted("%04d/%02d/%02d", then.tm_year + 1900, then.tm_mon + 1, then.tm_mday);
}

} // namespace vendors::im
