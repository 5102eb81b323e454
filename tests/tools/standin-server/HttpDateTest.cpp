/*
 * Checks both directions between seconds since 1970 and HTTP date text, formatting in one test and
 * parsing in the other.
 */
#include "tools/standin-server/HttpDate.h"

#include <gtest/gtest.h>

namespace standin {
namespace {

TEST(HttpDate, FormatsTheFixedGmtForm)
{
    EXPECT_EQ(formatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(formatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    // 2000 is divisible by 400, so it has a 29 February.
    EXPECT_EQ(formatHttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
}

TEST(HttpDate, ReadsTheThreeFormsClientsSend)
{
    struct Case {
        const char* text;
        std::optional<std::time_t> seconds;
    };
    // The first, third and fourth rows write one moment in three forms. Blanks around a date are
    // accepted, but other trailing text, a missing time or an unknown month gives nullopt.
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"  Sun, 06 Nov 1994 08:49:37 GMT ", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Tue, 29 Feb 2000 00:00:00 GMT", 951782400},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"Sun, 06 Nov 1994", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT trailing", std::nullopt},
        {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseHttpDate(c.text), c.seconds);
    }
}

} // namespace
} // namespace standin
