/*
 * Checks how a URL becomes the key of a cache file. Scheme, host and path turn into path segments,
 * a query is appended after "#/", and the base key is the same text without the query. Characters
 * that can't stand in a file name are escaped as "#0" plus one hex digit, and long queries are
 * replaced by their MD5. These strings name files on disk, so a changed expectation means that
 * existing entries are no longer found.
 */
#include "engine/base/CachePath.h"

#include "engine/base/Url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ostrel::CachePath;
using ostrel::CachePathEscape;
using ostrel::Url;

CachePath cachePathOf(const std::string& text)
{
    const Url url = Url::fromString(text);
    EXPECT_TRUE(url.isValid()) << text;
    return ostrel::toCachePath(url);
}

std::string escaped(std::string_view piece, CachePathEscape mode)
{
    std::string output;
    ostrel::escapeCachePathPart(piece, mode, output);
    return output;
}

struct KeyCase {
    std::string url;
    std::string key;
    std::string baseKey; // empty: same as the key
};

TEST(CachePathTest, KeysOfTypicalUrls)
{
    const std::string listQuery = "page=1&sort=name&order=desc&lang=en";
    // At 32 bytes or more a query is stored as its digest, so this length keeps the row below on
    // the digest side.
    ASSERT_EQ(listQuery.size(), 35u);
    const KeyCase cases[] = {
        {"http://example.com", "http/example.com/#index", ""},
        {"http://example.com/", "http/example.com/#index", ""},
        {"https://example.com/game/index.html", "https/example.com/game/index.html", ""},
        {"http://example.com/game/", "http/example.com/game/#index", ""},
        {"http://example.com:8080/res/a.png?v=3", "http/example.com#0A8080/res/a.png#/v=3", "http/example.com#0A8080/res/a.png"},
        {"http://example.com/a.json?", "http/example.com/a.json#/#null", "http/example.com/a.json"},
        {"http://example.com/p?u=/x", "http/example.com/p#/u=#0Fx", "http/example.com/p"},
        {"http://example.com/a b/.x/c:d", "http/example.com/a b/#0Ex/c#0Ad", ""},
        {"http://example.com/beta./x", "http/example.com/beta#0E/x", ""},
        {"http://example.com/a//b", "http/example.com/a/#/b", ""},
        {"http://example.com/list?" + listQuery,
         "http/example.com/list#/" + ostrel::md5Hex(listQuery.data(), listQuery.size()), "http/example.com/list"},
        {"http://example.com/img.png#top", "http/example.com/img.png", ""},
        {"file:///var/x.txt", "file//var/x.txt", ""},
        {"http://example.com/a//", "http/example.com/a/#/#index", ""},
    };
    for (const KeyCase& c : cases) {
        const CachePath path = cachePathOf(c.url);
        EXPECT_EQ(path.key, c.key) << c.url;
        EXPECT_EQ(path.baseKey, c.baseKey.empty() ? c.key : c.baseKey) << c.url;
    }
}

TEST(CachePathTest, LongQueryIsStoredByItsDigest)
{
    const std::string listQuery = "page=1&sort=name&order=desc&lang=en";
    EXPECT_EQ(ostrel::md5Hex(listQuery.data(), listQuery.size()).size(), 32u);

    // 31 and 32 sit on both sides of the limit: the first query is stored as it is, the second as
    // a digest.
    const std::string query31(31, 'q');
    const std::string query32(32, 'q');
    EXPECT_EQ(cachePathOf("http://h/p?" + query31).key, "http/h/p#/" + query31);
    EXPECT_EQ(cachePathOf("http://h/p?" + query32).key, "http/h/p#/" + ostrel::md5Hex(query32.data(), 32));
    // The digest is of the query's raw bytes, before escaping.
    const std::string reserved(32, ':');
    EXPECT_EQ(cachePathOf("http://h/p?" + reserved).key, "http/h/p#/" + ostrel::md5Hex(reserved.data(), 32));
}

TEST(CachePathTest, ColonAndStarShareAKey)
{
    // COMPAT: the escape keeps only the low hex digit, so these collide on disk.
    EXPECT_EQ(cachePathOf("http://h/p?a:b").key, cachePathOf("http://h/p?a*b").key);
    // The escape ends after the A; the "b" behind it is the query's own letter.
    EXPECT_EQ(cachePathOf("http://h/p?a:b").key, "http/h/p#/a#0Ab");
}

TEST(CachePathTest, EscapesPiecesInPartMode)
{
    // The piece is a single name here, so a slash is escaped too (0x2F gives "#0F"). Dots and
    // spaces are escaped only at the two ends: ".a.b." keeps its middle dot. In "a/.b" the dot
    // isn't at an end and stays. Bytes of UTF-8 text pass through.
    const std::pair<std::string, std::string> cases[] = {
        {"plain-text_1", "plain-text_1"},
        {"a/b", "a#0Fb"},
        {"\"*:<>?\\|", "#02#0A#0A#0C#0E#0F#0C#0C"},
        {std::string("\x01\x1F\x7F", 3), "#01#0F#0F"},
        {".a.b.", "#0Ea.b#0E"},
        {" a b ", "#00a b#00"},
        {"a/.b", "a#0F.b"},
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},
    };
    for (const auto& [piece, expected] : cases)
        EXPECT_EQ(escaped(piece, CachePathEscape::Part), expected) << piece;
}

TEST(CachePathTest, EscapesPiecesInPathMode)
{
    // Slashes separate segments here, and the rule for dots and spaces at the ends applies to each
    // segment. "a//.b" becomes "a/", then "#/" for the empty segment, then "#0Eb".
    const std::pair<std::string, std::string> cases[] = {
        {"a/b", "a/b"},
        {"/a", "#/a"},
        {"a//b", "a/#/b"},
        {"a///b", "a/#/#/b"},
        {"a/.b/c", "a/#0Eb/c"},
        {"a//.b", "a/#/#0Eb"},
        {"a./b", "a#0E/b"},
        {"a /b", "a#00/b"},
        {"a.b/c d/e", "a.b/c d/e"},
        {"x/y.", "x/y#0E"},
        {"a:b/c?d", "a#0Ab/c#0Fd"},
    };
    for (const auto& [piece, expected] : cases)
        EXPECT_EQ(escaped(piece, CachePathEscape::Path), expected) << piece;
}

TEST(CachePathTest, ParentPathOfBaseKey)
{
    // The base key is cut after its last slash. The full key would give "http/h/game/a.png#/"
    // instead, because its query part brings a slash of its own.
    EXPECT_EQ(ostrel::getParentPath(cachePathOf("http://h/game/a.png?v=1")), "http/h/game/");
    EXPECT_EQ(ostrel::getParentPath(cachePathOf("http://h")), "http/h/");
    EXPECT_EQ(ostrel::getParentPath(CachePath{"x", "x"}), "");
}

TEST(CachePathTest, NotAUrlGivesEmptyKeys)
{
    const CachePath path = ostrel::toCachePath(Url::fromString("not a url"));
    EXPECT_EQ(path.key, "");
    EXPECT_EQ(path.baseKey, "");
}

TEST(CachePathTest, Md5DigestAndHexAgree)
{
    const auto digest = ostrel::md5Digest("abc", 3);
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(ostrel::md5Hex("abc", 3), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
