/*
 * Checks the content type chosen for a file name, comparing contentTypeFor with a table of names.
 * Text types carry a UTF-8 charset, and a name with no known extension gets
 * application/octet-stream.
 */
#include "tools/standin-server/ContentTypes.h"

#include <gtest/gtest.h>

namespace standin {
namespace {

TEST(ContentTypes, FollowTheExtensionWithoutRegardToCase)
{
    struct Case {
        const char* name;
        const char* type;
    };
    // Only what follows the last dot of the last path part counts: "a.tar.gz" is looked up as gz,
    // and the dot in "dir.png/file" belongs to the folder. "IMG.PNG" covers the case rule.
    const Case cases[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"main.js", "text/javascript; charset=utf-8"},
        {"project.json", "application/json"},
        {"style.css", "text/css; charset=utf-8"},
        {"notes.txt", "text/plain; charset=utf-8"},
        {"a.png", "image/png"},
        {"a.jpg", "image/jpeg"},
        {"a.jpeg", "image/jpeg"},
        {"a.gif", "image/gif"},
        {"a.webp", "image/webp"},
        {"a.svg", "image/svg+xml"},
        {"a.mp3", "audio/mpeg"},
        {"a.ogg", "audio/ogg"},
        {"a.wav", "audio/wav"},
        {"a.m4a", "audio/mp4"},
        {"a.mp4", "video/mp4"},
        {"a.wasm", "application/wasm"},
        {"a.zip", "application/zip"},
        {"a.bin", "application/octet-stream"},
        {"res/IMG.PNG", "image/png"},
        {"a.tar.gz", "application/octet-stream"},
        {"README", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
        {"dir.png/file", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contentTypeFor(c.name), c.type);
    }
}

} // namespace
} // namespace standin
