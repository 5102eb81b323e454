/*
 * Checks the path and prefix helpers with tables of inputs and expected results. The cases fix the
 * two helpers' different answers for a path without a slash, and show that the scheme test ignores
 * case while the plain prefix test does not.
 */
#include "engine/base/FileName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileNameTest, FileExtensionOfLastComponent)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a/b.png", ".png"}, {"archive.tar.gz", ".gz"}, {"a/b.c/d", ""}, {"noext", ""},
        {"a/b.", "."}, {"/x/.hidden", ".hidden"}, {"", ""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(ostrel::getFileExtension(path), expected) << path;

    // The result points into the argument, at its end when there is no extension.
    const std::string path = "a/b.c/d";
    EXPECT_EQ(ostrel::getFileExtension(path).data(), path.data() + path.size());
}

TEST(FileNameTest, FileNameAfterLastSlash)
{
    // A path without a slash gives an empty name, not the whole text: "plain.png" gives "", while
    // "/root" gives "root".
    const std::pair<std::string, std::string> cases[] = {
        {"a/b/c.png", "c.png"}, {"dir/", ""}, {"/root", "root"}, {"plain.png", ""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(ostrel::getFileName(path), expected) << path;
}

TEST(FileNameTest, PrefixTests)
{
    EXPECT_TRUE(ostrel::startsWith("ostrel://native/x.js", "ostrel://"));
    EXPECT_FALSE(ostrel::startsWith("OSTREL://", "ostrel://"));
    EXPECT_FALSE(ostrel::startsWith("os", "ostrel"));
    EXPECT_TRUE(ostrel::startsWith("x", ""));

    for (const char* text : {"http://x", "HTTPS://x", "HtTp://"})
        EXPECT_TRUE(ostrel::isHttpUrl(text)) << text;
    for (const char* text : {"ftp://x", "http:/x", "https:x", " http://x", "httpx://"})
        EXPECT_FALSE(ostrel::isHttpUrl(text)) << text;
}

} // namespace
