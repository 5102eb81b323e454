/*
 * Checks how stored HTTP headers decide whether a cached copy may be used without asking the
 * server again. Header text is parsed into an HttpResponseHeader, from which the getters and
 * parseCacheControl() take single values and isFreshResponse() draws its verdict. A
 * FreshnessContext supplies the current time and the file's modification time, so the tables need
 * no real clock or file. Most of the rows sit right at a limit or differ from a neighbour in one
 * header.
 */
#include "engine/net/CacheFreshness.h"

#include "engine/net/HttpDate.h"
#include "engine/net/HttpResponseHeader.h"
#include "os/foundation/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

namespace ostrel {
namespace {

// A fixed present in Unix seconds, so results do not depend on when the tests run.
constexpr int64_t kNow = 1700000000;
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;

std::string date(int64_t seconds)
{
    return formatHttpDate(seconds);
}

// Gives a copy received and saved at the same moment, so its age is the same from either stamp.
// Each line ends with CRLF, so the text can follow other header lines.
std::string stamps(int64_t seconds)
{
    const std::string text = std::to_string(seconds);
    return "Ostrel-Response-Time: " + text + "\r\nOstrel-Save-Time: " + text + "\r\n";
}

// Names match whole and in any case, with blanks around them ignored: max-agex and s-maxage do not
// count as max-age. A negative age becomes 0 and one too large becomes INT_MAX, both with the flag
// set, while max-age without a value sets nothing. A no-cache that lists fields counts as a plain
// no-cache, and directives such as private are passed over.
TEST(CacheFreshnessTest, ParsesCacheControlDirectives)
{
    const struct {
        const char* text;
        uint32_t flags;
        int32_t maxAge;
    } rows[] = {
        { "max-age=600", kCacheMaxAge, 600 },
        { " Max-Age = 60 , public", kCacheMaxAge, 60 },
        { "max-age=-5", kCacheMaxAge, 0 },
        { "max-age=99999999999", kCacheMaxAge, INT_MAX },
        { "max-age", 0, 0 },
        { "max-agex=5, s-maxage=9", 0, 0 },
        { "no-cache, no-store, must-revalidate", kCacheNoCache | kCacheNoStore | kCacheMustRevalidate, 0 },
        { "no-cache=\"set-cookie\"", kCacheNoCache, 0 },
        { "private,,", 0, 0 },
        { "", 0, 0 },
    };
    for (const auto& row : rows) {
        CacheControl control;
        parseCacheControl(control, row.text);
        EXPECT_EQ(control.flags, row.flags) << row.text;
        EXPECT_EQ(control.maxAge, row.maxAge) << row.text;
    }
}

TEST(CacheFreshnessTest, ReadsTheStoredHeaders)
{
    HttpResponseHeader headers;
    headers.parse("Date: Sun Nov  6 08:49:37 1994\r\nExpires: not a date\r\nOstrel-Response-Time: 123\r\n"
                  "Ostrel-Response-Code: 301\r\nLocation: /next\r\nPragma: No-Cache\r\n");
    // The asctime form names no zone but is GMT like every HTTP date.
    EXPECT_EQ(getDate(headers), 784111777);
    // A header that is present but unreadable gives no value, the same as one that is absent.
    EXPECT_FALSE(getExpires(headers).has_value());
    EXPECT_FALSE(getLastModified(headers).has_value());
    EXPECT_EQ(getResponseTime(headers), 123);
    EXPECT_FALSE(getSaveTime(headers).has_value());
    EXPECT_EQ(getResponseCode(headers), 301);
    EXPECT_EQ(getLocation(headers), "/next");

    CacheControl control;
    EXPECT_TRUE(getCacheControl(headers, control));
    EXPECT_EQ(control.flags, kCachePragmaNoCache);

    // Pragma is not read when cache-control is present.
    headers.set("Cache-Control", "MAX-AGE=5");
    control = {};
    EXPECT_TRUE(getCacheControl(headers, control));
    EXPECT_EQ(control.flags, kCacheMaxAge);
    EXPECT_EQ(control.maxAge, 5);

    HttpResponseHeader none;
    control = {};
    EXPECT_FALSE(getCacheControl(none, control));
    // Without a stored code the response counts as a plain 200.
    EXPECT_EQ(getResponseCode(none), 200);
}

// The limits differ by rule. A max-age of 1000 still holds at an age of 1000, but a lifetime of
// one day from Expires is over at exactly one day. That lifetime is Expires minus Date, both from
// the server, while the age counts from our own stamp, so a server clock ten days ahead changes
// nothing.
TEST(CacheFreshnessTest, DecidesFreshnessFromTheStoredHeaders)
{
    // Makes the copy exactly 1000 seconds old at kNow, which puts max-age=1000 on the limit and
    // max-age=999 just past it.
    const int64_t saved = kNow - 1000;
    // In the heuristic rows Date lies ten days after Last-Modified; a copy of twelve hours passes,
    // one of two days does not, and without an ETag the young one fails too. An ETag with no
    // lifetime needs a Cache-Control header to count as fresh, and must-revalidate rules that out
    // unless max-age still covers the copy.
    const struct {
        const char* name;
        std::string headers;
        int64_t now;
        bool fresh;
    } rows[] = {
        { "max-age, last second", "Cache-Control: max-age=1000\r\n" + stamps(saved), kNow, true },
        { "max-age, run out", "Cache-Control: max-age=999\r\n" + stamps(saved), kNow, false },
        { "negative max-age is 0", "Cache-Control: max-age=-5\r\n" + stamps(kNow), kNow, true },
        { "negative max-age is 0, a second later", "Cache-Control: max-age=-5\r\n" + stamps(kNow - 1), kNow, false },
        { "max-age without value is ignored", "Cache-Control: max-age, public\r\nETag: \"a\"\r\n" + stamps(saved),
          kNow, true },
        { "no-cache beats max-age", "Cache-Control: max-age=9999, no-cache\r\n" + stamps(saved), kNow, false },
        { "no-store", "Cache-Control: no-store\r\nETag: \"a\"\r\n" + stamps(saved), kNow, false },
        { "pragma no-cache", "Pragma: no-cache\r\nETag: \"a\"\r\n" + stamps(saved), kNow, false },
        { "Expires ahead of Date, young",
          "Date: " + date(saved) + "\r\nExpires: " + date(saved + kDay) + "\r\n" + stamps(saved), saved + kDay - 1,
          true },
        { "Expires ahead of Date, aged past the lifetime",
          "Date: " + date(saved) + "\r\nExpires: " + date(saved + kDay) + "\r\n" + stamps(saved), saved + kDay,
          false },
        { "Expires ahead of Date, server clock ahead of ours",
          "Date: " + date(saved + 10 * kDay) + "\r\nExpires: " + date(saved + 11 * kDay) + "\r\n" + stamps(saved),
          saved + kHour, true },
        { "Expires at Date", "Date: " + date(saved) + "\r\nExpires: " + date(saved) + "\r\nETag: \"a\"\r\n"
          + stamps(saved), saved, false },
        { "Expires not a date", "Expires: 0\r\nETag: \"a\"\r\n" + stamps(saved), saved, false },
        { "Expires without Date uses the response time",
          "Expires: " + date(saved + kHour) + "\r\n" + stamps(saved), saved + kHour - 1, true },
        { "heuristic, saved two days ago",
          "Date: " + date(kNow - 2 * kDay) + "\r\nLast-Modified: " + date(kNow - 12 * kDay) + "\r\nETag: \"a\"\r\n"
          + stamps(kNow - 2 * kDay), kNow, false },
        { "heuristic, saved twelve hours ago",
          "Date: " + date(kNow - 12 * kHour) + "\r\nLast-Modified: " + date(kNow - 12 * kHour - 10 * kDay)
          + "\r\nETag: \"a\"\r\n" + stamps(kNow - 12 * kHour), kNow, true },
        { "heuristic, without etag",
          "Date: " + date(kNow - 12 * kHour) + "\r\nLast-Modified: " + date(kNow - 12 * kHour - 10 * kDay)
          + "\r\n" + stamps(kNow - 12 * kHour), kNow, false },
        { "etag without any lifetime or cache header", "ETag: \"a\"\r\n" + stamps(saved), kNow, false },
        { "etag with a cache header", "Cache-Control: public\r\nETag: \"a\"\r\n" + stamps(saved), kNow, true },
        { "must-revalidate without lifetime",
          "Cache-Control: must-revalidate\r\nETag: \"a\"\r\n" + stamps(saved), kNow, false },
        { "must-revalidate within max-age", "Cache-Control: must-revalidate, max-age=2000\r\n" + stamps(saved), kNow,
          true },
        { "no headers worth anything", stamps(saved), kNow, false },
    };
    for (const auto& row : rows) {
        HttpResponseHeader headers;
        headers.parse(row.headers);
        FreshnessContext context;
        context.now = row.now;
        // The null pointer says that no redirect target is wanted.
        EXPECT_EQ(isFreshResponse(headers, context, nullptr), row.fresh) << row.name;
    }
}

// A save time of 0 counts as not recorded, so the age is taken from the file's modification time
// instead.
TEST(CacheFreshnessTest, UsesTheFileTimeWithoutASaveTime)
{
    HttpResponseHeader headers;
    headers.parse("Cache-Control: max-age=60\r\nOstrel-Save-Time: 0\r\n");
    FreshnessContext context;
    context.now = kNow;
    context.modificationTime = kNow - 60;
    EXPECT_TRUE(isFreshResponse(headers, context, nullptr));
    // One second older than max-age=60 allows, where the check before was right on the limit.
    context.modificationTime = kNow - 61;
    EXPECT_FALSE(isFreshResponse(headers, context, nullptr));
}

// Side files written by hand or by a hostile server answer: numbers past
// 64 bits, sums that would wrap, stamps that are no numbers or lie ahead of
// the clock. None of them may make a copy fresh for ever.
TEST(CacheFreshnessTest, CraftedNumbersInTheSideFileCountAsStale)
{
    // The largest 32-bit lifetime, so a stale verdict comes from the stamp or the clock and not
    // from a short max-age.
    const std::string maxAge = "Cache-Control: max-age=2147483647\r\n";
    const std::string heuristic = "Date: " + date(kNow - kHour) + "\r\nLast-Modified: " + date(kNow - 12 * kDay)
        + "\r\nETag: \"a\"\r\n";
    // The negative stamps matter because kNow minus the lowest 64-bit value does not fit in 64
    // bits; a wrapped result could look like a young copy. Stamps ahead of the clock would give a
    // negative age, which must not pass as fresh either.
    const struct {
        const char* name;
        std::string headers;
        int64_t now;
        // Set to kNow in rows such as the save time "soon", to show that an unreadable stamp makes
        // the copy stale and does not fall back to a file time that looks new. Only rows with a
        // save time of 0 are judged by this value.
        int64_t modificationTime;
        bool fresh;
    } rows[] = {
        { "save time at the 64-bit end", maxAge + "Ostrel-Save-Time: 9223372036854775807\r\n", kNow, 0, false },
        { "save time past 64 bits", maxAge + "Ostrel-Save-Time: 99999999999999999999\r\n", kNow, 0, false },
        { "save time at the negative end", maxAge + "Ostrel-Save-Time: -9223372036854775808\r\n", kNow, kNow, false },
        { "save time ahead of the clock", maxAge + "Ostrel-Save-Time: " + std::to_string(kNow + 1) + "\r\n", kNow,
          0, false },
        { "save time that is no number", maxAge + "Ostrel-Save-Time: soon\r\n", kNow, kNow, false },
        { "save time with trailing text", maxAge + "Ostrel-Save-Time: " + std::to_string(kNow) + "x\r\n", kNow, 0,
          false },
        { "file time ahead of the clock", maxAge + "Ostrel-Save-Time: 0\r\n", kNow, INT64_MAX, false },
        { "response time at the negative end",
          "Date: " + date(kNow) + "\r\nExpires: " + date(kNow + kDay) + "\r\nOstrel-Response-Time: "
              "-9223372036854775808\r\n",
          kNow, kNow, false },
        { "response time past 64 bits",
          "Expires: " + date(kNow + kDay) + "\r\nOstrel-Response-Time: 18446744073709551616\r\n", kNow, kNow, false },
        { "heuristic with a save time at the 64-bit end", heuristic + "Ostrel-Save-Time: 9223372036854775807\r\n", kNow,
          0, false },
        { "a clock at the 64-bit end", maxAge + stamps(kNow), INT64_MAX, 0, false },
        // What a well-formed file gives, as a check on the rows above.
        { "the largest max-age from a stamp of now", maxAge + stamps(kNow), kNow + 2147483647, 0, true },
        { "the largest max-age, a second later", maxAge + stamps(kNow), kNow + 2147483648, 0, false },
        { "save time with blanks round it", maxAge + "Ostrel-Save-Time:  " + std::to_string(kNow) + " \r\n", kNow, 0,
          true },
    };
    for (const auto& row : rows) {
        HttpResponseHeader headers;
        headers.parse(row.headers);
        FreshnessContext context;
        context.now = row.now;
        context.modificationTime = row.modificationTime;
        EXPECT_EQ(isFreshResponse(headers, context, nullptr), row.fresh) << row.name;
    }
}

// The stored 301 wins over no-store and needs no stamps or clock, as the empty context shows.
TEST(CacheFreshnessTest, AStoredPermanentRedirectIsFreshAndHandsBackItsLocation)
{
    HttpResponseHeader headers;
    headers.parse("Ostrel-Response-Code: 301\r\nLocation: http://host/moved.js\r\nCache-Control: no-store\r\n");
    std::string location = "left over";
    EXPECT_TRUE(isFreshResponse(headers, FreshnessContext {}, &location));
    EXPECT_EQ(location, "http://host/moved.js");

    // Parsing again replaces the earlier headers, so the 301 is gone. The location must then be
    // emptied, or a caller could follow the redirect of another response.
    headers.parse("ETag: \"a\"\r\n");
    EXPECT_FALSE(isFreshResponse(headers, FreshnessContext {}, &location));
    EXPECT_EQ(location, "");
}

TEST(CacheFreshnessTest, NowComesFromTheProcessClock)
{
    using namespace std::chrono;
    // The first argument is the steady time and the second the wall time; cacheNowSeconds() must
    // report the second.
    foundation::ManualClock manual(steady_clock::now(), system_clock::time_point(seconds(kNow)));
    foundation::setClock(&manual);
    EXPECT_EQ(cacheNowSeconds(), kNow);
    manual.advance(seconds(90));
    EXPECT_EQ(cacheNowSeconds(), kNow + 90);
    // The clock is a local object, so the global pointer has to be reset before the test returns.
    foundation::setClock(nullptr);
}

} // namespace
} // namespace ostrel
