/*
 * Checks how a Range header is read against a file size. One table feeds header and size to
 * parseByteRange and compares the kind and, for a partial answer, the two byte positions.
 */
#include "tools/standin-server/ByteRange.h"

#include <gtest/gtest.h>

namespace standin {
namespace {

using Kind = ByteRange::Kind;

TEST(ByteRange, ReadsOneRangeAndCutsItToTheSize)
{
    // Both positions are inclusive, so a file of 10 bytes ends at 9. They are compared only for
    // Partial; the other rows fill in zeros.
    struct Case {
        const char* header;
        std::uint64_t size;
        Kind kind;
        std::uint64_t first;
        std::uint64_t last;
    };
    // A suffix counts from the end: -4 of 10 starts at 10 - 4 = 6, and -40 stops at 0. A number
    // too big for 64 bits still counts as large: as a last position it is cut to 9, as a first one
    // it lies past the end.
    const Case cases[] = {
        {"bytes=0-", 10, Kind::Partial, 0, 9},
        {"bytes=9-", 10, Kind::Partial, 9, 9},
        {"bytes=3-3", 10, Kind::Partial, 3, 3},
        {" bytes= 2 - 5 ", 10, Kind::Partial, 2, 5},
        {"bytes=2-99999999999999999999999", 10, Kind::Partial, 2, 9},
        {"bytes=-4", 10, Kind::Partial, 6, 9},
        {"bytes=-40", 10, Kind::Partial, 0, 9},
        {"bytes=10-", 10, Kind::Unsatisfiable, 0, 0},
        {"bytes=99999999999999999999999-", 10, Kind::Unsatisfiable, 0, 0},
        {"bytes=-0", 10, Kind::Unsatisfiable, 0, 0},
        {"bytes=0-", 0, Kind::Unsatisfiable, 0, 0},
        {"bytes=-5", 0, Kind::Unsatisfiable, 0, 0},
        // Anything else is ignored, and the whole file is sent.
        {"bytes=5-2", 10, Kind::Whole, 0, 0},
        {"bytes=0-1,3-4", 10, Kind::Whole, 0, 0},
        {"bytes=a-", 10, Kind::Whole, 0, 0},
        {"bytes=+1-", 10, Kind::Whole, 0, 0},
        {"bytes=-", 10, Kind::Whole, 0, 0},
        {"bytes=5", 10, Kind::Whole, 0, 0},
        {"items=0-", 10, Kind::Whole, 0, 0},
        {"", 10, Kind::Whole, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " of " + std::to_string(c.size));
        const ByteRange range = parseByteRange(c.header, c.size);
        EXPECT_EQ(range.kind, c.kind);
        if (c.kind == Kind::Partial) {
            EXPECT_EQ(range.first, c.first);
            EXPECT_EQ(range.last, c.last);
        }
    }
}

} // namespace
} // namespace standin
