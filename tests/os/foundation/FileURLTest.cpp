/*
 * Checks that fileURLWithPath and pathOfFileURL undo each other, and that a URL naming no local
 * path gives an empty string.
 */
#include "os/foundation/UrlEncoding.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(FileURL, PathsBecomeFileURLsAndBackWithEscapesRemoved)
{
    struct Case {
        const char* path;
        const char* url;
    };
    // Escaping works on UTF-8 bytes, so 报 becomes %E6%8A%A5. "%" itself becomes %25, or decoding
    // would misread it; "/" stays.
    const Case cases[] = {
        { "/tmp/clip.MOV", "file:///tmp/clip.MOV" },
        { "/home/a b/报告#1.pdf", "file:///home/a%20b/%E6%8A%A5%E5%91%8A%231.pdf" },
        { "/x/100%.txt", "file:///x/100%25.txt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileURLWithPath(c.path), c.url);
        EXPECT_EQ(pathOfFileURL(c.url), c.path);
    }
    // Only local file URLs name a path; a NUL byte never reaches one.
    for (const char* url : { "http://host/x", "file://host/x", "file://", "/tmp/x", "file:///a%00b" })
        EXPECT_EQ(pathOfFileURL(url), "") << url;
    // The query is cut off, not taken into the file name.
    EXPECT_EQ(pathOfFileURL("file:///tmp/x.mp4?download=1"), "/tmp/x.mp4");
}

} // namespace
} // namespace foundation
