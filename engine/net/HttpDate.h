#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// A broken-down calendar time. Fields may lie outside their usual ranges;
// makeTime carries and borrows between them.
struct DateFields {
    int64_t year = 1970;
    int64_t month = 0; // 0 = January
    int64_t day = 1;   // day of the month, 1-based
    int64_t hour = 0;
    int64_t minute = 0;
    int64_t second = 0;
    int64_t microsecond = 0;
};

// Microseconds since 1970-01-01 00:00:00 UTC of the fields read as a time
// `offsetMinutes` east of UTC, with `daylightSeconds` of daylight shift, in the
// proleptic Gregorian calendar. Pure; any thread.
[[nodiscard]] int64_t makeTime(const DateFields& fields, int64_t offsetMinutes, int64_t daylightSeconds);

// What a date text without any zone is taken to be.
enum class DateWithoutZone { kLocalTime, kUtc };

// Reads a date text in any of the usual forms: the three HTTP forms
// ("Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
// "Sun Nov  6 08:49:37 1994"), ISO 8601 ("1994-11-06T08:49:37Z"), numeric
// dates, named US and European zones and explicit "+HHMM" offsets. Returns
// microseconds since the epoch, or none when the text has no month, day or
// year, or a year above 32767. Any thread (local time goes through the C
// library's reentrant calls).
[[nodiscard]] std::optional<int64_t> parseHttpDate(std::string_view text, DateWithoutZone withoutZone);

// The ways an HTTP date is written; all three are in GMT.
enum class HttpDateFormat {
    kImfFixdate, // Sun, 06 Nov 1994 08:49:37 GMT
    kRfc850,     // Sunday, 06-Nov-94 08:49:37 GMT
    kAsctime,    // Sun Nov  6 08:49:37 1994
};

// The date text of whole seconds since the epoch. Any thread.
[[nodiscard]] std::string formatHttpDate(int64_t seconds, HttpDateFormat format = HttpDateFormat::kImfFixdate);

} // namespace ostrel
