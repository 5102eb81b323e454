/*
 * Pins parseHttpDate, formatHttpDate and makeTime to fixed moments, many of them offsets from one
 * example time. Parsed and computed times are microseconds since 1970 in UTC, while formatHttpDate
 * takes whole seconds, so the tests scale by kMicros between the two. Parsing is checked against
 * tables, writing by reading each text back, and the calendar arithmetic against the C library's
 * timegm.
 */
#include "engine/net/HttpDate.h"

#include "os/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace ostrel {
namespace {

constexpr int64_t kMicros = 1000000;
// Sun, 06 Nov 1994 08:49:37 GMT
constexpr int64_t kExample = 784111777;

TEST(HttpDateTest, ReadsTheHttpFormsAndOtherCommonForms)
{
    const struct {
        const char* text;
        // A zone east of Greenwich is subtracted and one west of it added: 08:49:37 at +0200 is
        // 06:49:37 GMT, hence minus 2 * 3600. Fractions are cut, not rounded, at six digits, so
        // .1234567 gives 123456 microseconds.
        int64_t expectedMicros;
    } rows[] = {
        { "Sun, 06 Nov 1994 08:49:37 GMT", kExample * kMicros },
        { "Sunday, 06-Nov-94 08:49:37 GMT", kExample * kMicros },
        { "Sun Nov  6 08:49:37 1994", kExample * kMicros },
        { "1994-11-06T08:49:37Z", kExample * kMicros },
        { "1994-11-06T08:49:37.25Z", kExample * kMicros + 250000 },
        { "1994-11-06T08:49:37.1234567Z", kExample * kMicros + 123456 },
        { "08:49:37 PDT Nov 6 1994", (kExample + 7 * 3600) * kMicros },
        { "Sun, 06 Nov 1994 08:49:37 EST", (kExample + 5 * 3600) * kMicros },
        { "Sun, 06 Nov 1994 08:49:37 JST", (kExample - 9 * 3600) * kMicros },
        { "Sun, 06 Nov 1994 08:49:37 +0200", (kExample - 2 * 3600) * kMicros },
        { "Sun, 06 Nov 1994 08:49:37 GMT-0830", (kExample + 8 * 3600 + 30 * 60) * kMicros },
        { "Sun, 06 Nov 1994 08:49:37 UT", kExample * kMicros },
        { "11/6/1994 8:49:37 PM GMT", (kExample + 12 * 3600) * kMicros },
        { "11/06/1994 12:49:37 AM GMT", (kExample - 8 * 3600) * kMicros },
        { "13/11/1994 08:49:37 GMT", (kExample + 7 * 86400) * kMicros },
        { "Nov 6 94 08:49 GMT", (kExample - 37) * kMicros },
        { "06-Nov-69 00:00:00 GMT", int64_t { 3150921600 } * kMicros },
        { "06-Nov-70 00:00:00 GMT", int64_t { 26697600 } * kMicros },
        { "Thu, 01 Jan 1970 00:00:00 GMT", 0 },
        { "Wed, 31 Dec 1969 23:59:59 GMT", -kMicros },
    };
    // 13 cannot be a month, so 13/11 is read as 13 November, seven days after the example.
    // 12:49:37 AM is 00:49:37, eight hours before it. Two-digit years turn at 70, so 69 is 2069
    // and 70 is 1970.
    for (const auto& row : rows) {
        // The default zone matters to the asctime row, which names none.
        const auto parsed = parseHttpDate(row.text, DateWithoutZone::kUtc);
        ASSERT_TRUE(parsed.has_value()) << row.text;
        EXPECT_EQ(*parsed, row.expectedMicros) << row.text;
    }
}

TEST(HttpDateTest, FailsWithoutMonthDayOrYear)
{
    std::string manyTokens;
    for (int i = 0; i < 1001; ++i)
        manyTokens += "x ";
    // This date parses by itself in the test above; behind 1001 stray tokens it is refused.
    manyTokens += "Sun, 06 Nov 1994 08:49:37 GMT";
    const std::string rows[] = {
        "",
        "garbage",
        "Sun 08:49:37 1994 GMT",          // no month
        "Nov 1994 08:49:37 GMT",          // no day
        "06 Nov 08:49:37 GMT",            // no year
        "Sun, 06 Nov 40000 08:49:37 GMT", // year past 32767
        "0",
        "-1",
        manyTokens,
    };
    for (const auto& text : rows)
        EXPECT_FALSE(parseHttpDate(text, DateWithoutZone::kUtc).has_value()) << text;
    // A default string_view has a null data pointer, unlike the empty literal in the table.
    EXPECT_FALSE(parseHttpDate(std::string_view(), DateWithoutZone::kUtc).has_value());
}

TEST(HttpDateTest, ReadsADateWithoutZoneAsLocalTimeWhenAsked)
{
    foundation::test::ScopedEnv env;
    env.set("TZ", "JST-9"); // nine hours east of UTC, no daylight saving
    tzset();
    const auto local = parseHttpDate("Sun Nov  6 08:49:37 1994", DateWithoutZone::kLocalTime);
    const auto before1970 = parseHttpDate("Jan 1 1960 00:00:00", DateWithoutZone::kLocalTime);
    const auto named = parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT", DateWithoutZone::kLocalTime);
    // The zone goes back to UTC before the assertion, which leaves the test on failure.
    env.set("TZ", "UTC");
    tzset();

    ASSERT_TRUE(local && before1970 && named);
    EXPECT_EQ(*local, (kExample - 9 * 3600) * kMicros);
    EXPECT_EQ(*before1970, (int64_t { -315619200 } - 9 * 3600) * kMicros);
    // A zone named in the text wins over the request for local time.
    EXPECT_EQ(*named, kExample * kMicros);
}

TEST(HttpDateTest, WritesTheThreeFormsInGmtAndReadsThemBack)
{
    EXPECT_EQ(formatHttpDate(kExample), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(formatHttpDate(kExample, HttpDateFormat::kRfc850), "Sunday, 06-Nov-94 08:49:37 GMT");
    EXPECT_EQ(formatHttpDate(kExample, HttpDateFormat::kAsctime), "Sun Nov  6 08:49:37 1994");

    // The two-digit year of the second form covers 1970 to 2069.
    const int64_t times[] = { 0, kExample, 951782400 /* 2000-02-29 */, 1709208000 /* 2024-02-29 12:00 */,
                              2147483647, 3155759999 /* 2069-12-31 23:59:59 */ };
    // Both ends of the two-digit range are in the list; one second past 3155759999 would be
    // written as year 70 and read back as 1970.
    for (const int64_t seconds : times) {
        for (const auto format : { HttpDateFormat::kImfFixdate, HttpDateFormat::kRfc850, HttpDateFormat::kAsctime }) {
            const std::string text = formatHttpDate(seconds, format);
            const auto parsed = parseHttpDate(text, DateWithoutZone::kUtc);
            ASSERT_TRUE(parsed.has_value()) << text;
            EXPECT_EQ(*parsed, seconds * kMicros) << text;
        }
    }
}

TEST(HttpDateTest, MakeTimeNormalisesFieldsLikeTheCalendar)
{
    // timegm normalises out-of-range fields in the same proleptic calendar.
    for (int64_t year = 1600; year <= 2400; year += 37) {
        for (int64_t month = -13; month <= 25; month += 4) {
            for (int64_t day = -30; day <= 62; day += 7) {
                // Hour 25 and minute 61 carry as well: 25:61:59 is 02:01:59 on the following day.
                const DateFields fields { year, month, day, 25, 61, 59, 0 };
                struct tm broken {};
                // Both structures count months from 0, but tm_year starts at 1900 and DateFields
                // holds the full year.
                broken.tm_year = static_cast<int>(year - 1900);
                broken.tm_mon = static_cast<int>(month);
                broken.tm_mday = static_cast<int>(day);
                broken.tm_hour = 25;
                broken.tm_min = 61;
                broken.tm_sec = 59;
                const int64_t expected = static_cast<int64_t>(timegm(&broken));
                ASSERT_EQ(makeTime(fields, 0, 0), expected * kMicros) << year << "-" << month << "-" << day;
            }
        }
    }
    // The 1500000 microseconds carry one whole second and leave 500000. The arguments 60 and 3600
    // each take off an hour, the first counting minutes and the second seconds.
    const DateFields example { 1994, 10, 6, 8, 49, 37, 1500000 };
    EXPECT_EQ(makeTime(example, 60, 3600), (kExample - 3600 - 3600 + 1) * kMicros + 500000);
}

} // namespace
} // namespace ostrel
