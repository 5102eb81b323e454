/*
 * Checks that a file's etag depends on its size, seconds and nanoseconds, and that an
 * If-None-Match header matches only on whole quoted entries.
 */
#include "tools/standin-server/Validators.h"

#include <gtest/gtest.h>

namespace standin {
namespace {

TEST(Validators, TagChangesWithSizeAndTimeDownToNanoseconds)
{
    // Each unequal case below changes one number of this base, so a tag that dropped that part
    // would fail there.
    const Validators base = makeValidators(100, {1000, 5});
    EXPECT_EQ(base.lastModified, 1000);
    EXPECT_EQ(base.etag, makeValidators(100, {1000, 5}).etag);
    EXPECT_NE(base.etag, makeValidators(101, {1000, 5}).etag);
    EXPECT_NE(base.etag, makeValidators(100, {1001, 5}).etag);
    EXPECT_NE(base.etag, makeValidators(100, {1000, 6}).etag);
}

TEST(Validators, IfNoneMatchListsAreReadByTheirQuotes)
{
    const std::string tag = "\"64-3e8-5\"";
    struct Case {
        std::string header;
        bool matches;
    };
    // A comma inside quotes belongs to its entry, and a malformed entry ends the search, so the
    // tag after it is not found.
    const Case cases[] = {
        {tag, true},
        {"*", true},
        {" * ", true},
        {"W/" + tag, true},
        {"\"a\", " + tag, true},
        {"\"a,b\"," + tag, true},
        {"\"a\",W/\"b\" , " + tag, true},
        {"\"64-3e8\"", false},
        {"64-3e8-5", false},
        {"\"a\", broken, " + tag, false},
        {"\"unclosed, " + tag, false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(noneMatchContains(c.header, tag), c.matches);
    }
}

} // namespace
} // namespace standin
