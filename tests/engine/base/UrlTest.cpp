/*
 * Pins down how a URL text is split into parts, normalised, written back and resolved against a
 * base. The table tests build a Url from each row and stream the input into the message, so a
 * failing row names itself. An absent part is std::nullopt, while one that is present but empty is
 * an empty text, and the tables keep the two apart. The resolve tests rest on the others, since
 * resolving combines parsing, removal of the last path component and dot segment rules.
 */
#include "engine/base/Url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using ostrel::Url;

constexpr std::optional<std::string_view> kNone = std::nullopt;

struct ParseCase {
    std::string text;
    std::string scheme;
    std::string host;
    std::optional<std::string_view> path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
    // Expected toString() text. It leaves out the fragment and has a slash after the host even
    // when the URL has no path.
    std::string written;
};

TEST(UrlTest, ParsesIntoParts)
{
    // In the first row the spaces go, scheme and host are lowered, the port stays in the host, and
    // ".." cancels "b", so "a/./b/../c.png" becomes "a/c.png". Paths are held without their
    // leading slash.
    const ParseCase cases[] = {
        {"  HTTP://Example.COM:8080/a/./b/../c.png?v=1#top", "http", "example.com:8080", "a/c.png", "v=1", "top",
         "http://example.com:8080/a/c.png?v=1"},
        {"http://example.com", "http", "example.com", kNone, kNone, kNone, "http://example.com/"},
        {"http://example.com/a?", "http", "example.com", "a", "", kNone, "http://example.com/a?"},
        {"file:///var/x.txt", "file", "", "var/x.txt", kNone, kNone, "file:///var/x.txt"},
        // The fragment is cut first, then the query, then the path.
        {"http://h/p#f?q", "http", "h", "p", kNone, "f?q", "http://h/p"},
        {"http://h?q/x#f", "http", "h", kNone, "q/x", "f", "http://h/?q/x"},
        // User information keeps its case; the host after the at sign is lowered.
        {"ftp://User:PW@Host.Example/Dir/File", "ftp", "User:PW@host.example", "Dir/File", kNone, kNone,
         "ftp://User:PW@host.example/Dir/File"},
        {"ws://h/a//b", "ws", "h", "a//b", kNone, kNone, "ws://h/a//b"},
        {"svn+ssh://h/x", "svn+ssh", "h", "x", kNone, kNone, "svn+ssh://h/x"},
        {"mailto:someone@example.com", "mailto", "someone@example.com", kNone, kNone, kNone, "mailto://someone@example.com/"},
    };
    for (const ParseCase& c : cases) {
        const Url url = Url::fromString(c.text);
        ASSERT_TRUE(url.isValid()) << c.text;
        EXPECT_EQ(url.scheme(), c.scheme) << c.text;
        EXPECT_EQ(url.host(), c.host) << c.text;
        EXPECT_EQ(url.path(), c.path) << c.text;
        EXPECT_EQ(url.query(), c.query) << c.text;
        EXPECT_EQ(url.fragment(), c.fragment) << c.text;
        EXPECT_EQ(url.toString(), c.written) << c.text;
    }
}

TEST(UrlTest, NormalisesDotSegments)
{
    // In "a/../../b" the first ".." removes "a" and the second finds nothing left and is dropped.
    // A dot segment at the end leaves the folder's slash, and in "a//../b" the ".." removes the
    // empty segment.
    const std::pair<std::string, std::string> cases[] = {
        {"a/../../b", "b"},
        {"a/b/..", "a/"},
        {"a/./b", "a/b"},
        {"a/b/.", "a/b/"},
        {"./a", "a"},
        {"..", ""},
        {"a/..", ""},
        {"a/./", "a/"},
        {".x/.../y.", ".x/.../y."},
        {"a//../b", "a/b"},
    };
    for (const auto& [path, expected] : cases) {
        const Url url = Url::fromString("http://h/" + path);
        EXPECT_EQ(url.path(), expected) << path;
    }
}

TEST(UrlTest, RejectsTextThatIsNotAUrl)
{
    // A scheme needs a letter first and a colon after it, with no space, underscore or slash in
    // between.
    for (const char* text : {"", "example.com/a", ":foo", "1http://x", "ht tp://x", "-a:b", "a_b:c", "a/b:c"}) {
        const Url url = Url::fromString(text);
        EXPECT_FALSE(url.isValid()) << text;
        EXPECT_EQ(url.scheme(), kNone) << text;
        EXPECT_EQ(url.toString(), "") << text;
    }
}

TEST(UrlTest, AssignReplacesPreviousUrl)
{
    Url url = Url::fromString("http://a/b?c#d");
    EXPECT_FALSE(url.assign("nothing here"));
    EXPECT_FALSE(url.isValid());
    EXPECT_TRUE(url.assign("https://x/y"));
    EXPECT_EQ(url.toString(), "https://x/y");
    // "c" and "d" of the first URL would show up here if assign kept old parts.
    EXPECT_EQ(url.query(), kNone);
    EXPECT_EQ(url.fragment(), kNone);
}

TEST(UrlTest, PartsSurviveCopyAndMove)
{
    // Parts held as pointers into the original's text could dangle after the copy or move.
    Url original = Url::fromString("http://h/p?q#f");
    const Url copy = original;
    const Url moved = std::move(original);
    for (const Url* url : {&copy, &moved}) {
        EXPECT_EQ(url->host(), "h");
        EXPECT_EQ(url->path(), "p");
        EXPECT_EQ(url->query(), "q");
        EXPECT_EQ(url->fragment(), "f");
    }
}

TEST(UrlTest, RemoveLastPathComponent)
{
    // Everything after the last slash goes. A file directly under the host leaves no path at all.
    const std::pair<std::string, std::optional<std::string_view>> cases[] = {
        {"http://h/a/b/c.js", "a/b/"},
        {"http://h/a/", "a/"},
        {"http://h/index.html", kNone},
        {"http://h", kNone},
    };
    for (const auto& [text, expected] : cases) {
        Url url = Url::fromString(text);
        url.removeLastPathComponent();
        EXPECT_EQ(url.path(), expected) << text;
    }
}

TEST(UrlTest, ResolvesReferencesAgainstBase)
{
    // The base path is cut to "game/" before the reference is added, even for "?v=2", and the
    // base's own query and fragment are not carried over. Surplus ".." segments stop at the root.
    const std::string base = "http://example.com/game/index.html?x=1#frag";
    const std::pair<std::string, std::string> cases[] = {
        {"js/main.js", "http://example.com/game/js/main.js"},
        {"/res/a.png", "http://example.com/res/a.png"},
        {"//cdn.example.com/x.js", "http://cdn.example.com/x.js"},
        {"../img/b.png", "http://example.com/img/b.png"},
        {"../../../c.png", "http://example.com/c.png"},
        {"?v=2", "http://example.com/game/?v=2"},
        {"#top", "http://example.com/game/"},
        {"  sub/./x.json", "http://example.com/game/sub/x.json"},
        {"https://example.org/y", "https://example.org/y"},
        {"HTTPS://Example.ORG/Y", "https://example.org/Y"},
    };
    for (const auto& [reference, expected] : cases) {
        const Url url = Url::resolve(base, reference);
        ASSERT_TRUE(url.isValid()) << reference;
        EXPECT_EQ(url.toString(), expected) << reference;
    }
}

TEST(UrlTest, ResolvesAgainstBaseWithoutPath)
{
    EXPECT_EQ(Url::resolve("http://example.com", "a.png").toString(), "http://example.com/a.png");
    EXPECT_EQ(Url::resolve("http://example.com/", "/a.png").toString(), "http://example.com/a.png");
}

TEST(UrlTest, ResolveWithoutAnyUrlIsNotAUrl)
{
    EXPECT_FALSE(Url::resolve("no base", "a.png").isValid());
    EXPECT_FALSE(Url::resolve("", "").isValid());
}

TEST(UrlTest, PassThroughUrls)
{
    // Case and a leading space do not matter, but the word must come first and be followed
    // directly by the colon.
    for (const char* text : {"data:image/png;base64,iVBORw0KGgo=", "DATA:text/plain,a/../b", " blob:http://h/1234", "Blob:x"})
        EXPECT_TRUE(ostrel::isPassThroughUrl(text)) << text;
    for (const char* text : {"http://h/data:x", "dat:x", "blobs:x", "data", "/data:x"})
        EXPECT_FALSE(ostrel::isPassThroughUrl(text)) << text;
}

} // namespace
