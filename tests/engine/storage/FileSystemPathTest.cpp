/*
 * Checks how script paths become disk paths: FilePath sorts a text into a root or rejects it, and
 * FileSystem turns paths into files that loaders can open, extracting package entries on the way.
 * The tests create files and links in the fixture's work directory and compare results with paths
 * built by work(). Roots must exist for a path to be valid, which one test shows by clearing them.
 */
#include "engine/storage/FileSystemFixture.h"

#include "engine/storage/FilePath.h"
#include "os/foundation/SystemLog.h"

#include <filesystem>
#include <regex>

namespace ostrel {
namespace {

using test::FileSystemFixture;

class FileSystemPathTest : public FileSystemFixture {};

TEST_F(FileSystemPathTest, ScriptPathsMapIntoTheirRootsOrAreInvalid)
{
    struct Row {
        const char* text;
        FilePath::Kind kind;
        const char* disk; // under the work directory; unused for invalid paths
        // Rows that leave this out skip the check of raw(). Both package rows expect img/a.png,
        // with or without the leading slash.
        const char* raw = nullptr;
    };
    // In a root path the first name picks the root and the rest is resolved inside it. Going up
    // stops at the root, so user/../../x becomes user/x, and a/./b/../c becomes a/c. The root's
    // name may be in capitals but the scheme may not, and a query or fragment is dropped. A bare
    // root keeps a trailing slash.
    const Row rows[] = {
        { "user://user/a.txt", FilePath::kUser, "user/a.txt" },
        { "user://user/../../x", FilePath::kUser, "user/x" },
        { "user://user/a/./b/../c", FilePath::kUser, "user/a/c" },
        { "user://USER/a", FilePath::kUser, "user/a" },
        { "user://cache/b?query#fragment", FilePath::kCache, "cache/b" },
        { "user://tmp", FilePath::kTemp, "tmp/" },
        { "/img/a.png", FilePath::kPackage, "package/img/a.png", "img/a.png" },
        { "img/a.png", FilePath::kPackage, "package/img/a.png", "img/a.png" },
        { "USER://user/a", FilePath::kInvalid, "" },
        { "user://other/a", FilePath::kInvalid, "" },
        { "http://host/a", FilePath::kInvalid, "" },
        { "./a", FilePath::kInvalid, "" },
        { ":a", FilePath::kInvalid, "" },
        // Package paths are joined without resolving: a ".." would climb out.
        { "img/../../../x", FilePath::kInvalid, "" },
        { "..", FilePath::kInvalid, "" },
    };
    for (const Row& row : rows) {
        const FilePath path(row.text);
        EXPECT_EQ(path.kind(), row.kind) << row.text;
        if (row.kind == FilePath::kInvalid) {
            // An invalid path must have an empty disk path, so that a caller who does not look at
            // the kind gets no usable file name.
            EXPECT_EQ(path.diskPath(), "") << row.text;
            continue;
        }
        EXPECT_EQ(path.diskPath(), work(row.disk)) << row.text;
        if (row.raw) {
            EXPECT_EQ(path.raw(), row.raw) << row.text;
        }
    }
}

TEST_F(FileSystemPathTest, ALinkOutOfARootMakesThePathInvalid)
{
    std::filesystem::create_directories(m_temp / "outside");
    // One link leads out of the root and the other to a folder within it. Being a link is not what
    // makes a path invalid; where it ends up is.
    std::filesystem::create_symlink(m_temp / "outside", work("user/out"));
    std::filesystem::create_directories(work("user/in"));
    std::filesystem::create_symlink(work("user/in"), work("user/alias"));

    // No file named secret exists behind the link, so the path is refused for its folder alone,
    // before there is anything to open.
    EXPECT_EQ(FilePath("user://user/out/secret").kind(), FilePath::kInvalid);
    EXPECT_EQ(FilePath("user://user/out").kind(), FilePath::kInvalid);
    EXPECT_EQ(FilePath("user://user/alias/a").kind(), FilePath::kUser);
}

TEST_F(FileSystemPathTest, WithoutRootsEveryPathIsInvalidAndNothingNamesTheCurrentDirectory)
{
    FileSystem::clearRoots();
    for (const char* text : { "user://user/a", "user://tmp/b", "img/a.png", "a" }) {
        const FilePath path(text);
        EXPECT_EQ(path.kind(), FilePath::kInvalid) << text;
        EXPECT_EQ(path.diskPath(), "") << text;
    }
    // The preset text shows that a failed call leaves the output alone. Null for the script path
    // is accepted here.
    std::string disk = "unchanged";
    EXPECT_FALSE(FileSystem::makeTempFilePath(&disk, nullptr, ".png"));
    EXPECT_EQ(disk, "unchanged");
}

TEST_F(FileSystemPathTest, StatusOfFilesFoldersAndPackageEntries)
{
    put("user/a.txt", "12345");
    put("user/main.js", "code");
    mount({ { "img/p.bin", "abc" } });

    const auto file = FilePath("user://user/a.txt").stat();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size, 5);
    EXPECT_FALSE(file->isDirectory);
    EXPECT_TRUE(FilePath("user://user").stat()->isDirectory);
    // Scripts are never stat'ed, even when they exist.
    EXPECT_FALSE(FilePath("user://user/main.js").stat());
    EXPECT_FALSE(FilePath("user://user/missing").stat());

    const auto entry = FilePath("/img/p.bin").stat();
    ASSERT_TRUE(entry);
    // Size 3 is the length of "abc". An entry has a single time stamp, the one the zip fixture
    // gives it, and it serves for both times.
    EXPECT_EQ(entry->toJson(), "{\"mode\":33152,\"size\":3,\"lastAccessedTime\":" + std::to_string(test::kFixtureDosDateTime)
            + ",\"lastModifiedTime\":" + std::to_string(test::kFixtureDosDateTime) + "}");
}

TEST_F(FileSystemPathTest, ReadingTextDecodesRootFilesButNotPackageEntries)
{
    put("user/bom.txt", "\xEF\xBB\xBFhello");
    mount({ { "bom.txt", "\xEF\xBB\xBFhello" } });

    EXPECT_EQ(test::text(FilePath("user://user/bom.txt").read(false).value()), "hello");
    EXPECT_EQ(test::text(FilePath("user://user/bom.txt").read(true).value()), "\xEF\xBB\xBFhello");
    // The same bytes with the same text flag keep their byte order mark when they come from a
    // package, unlike the file in the user folder.
    EXPECT_EQ(test::text(FilePath("bom.txt").read(false).value()), "\xEF\xBB\xBFhello");
}

TEST_F(FileSystemPathTest, DiskPathsForScriptsAndLoadersExtractPackageEntries)
{
    put("user/a.txt", "a");
    mount({ { "sub/font.ttf", "font bytes" } });

    EXPECT_EQ(FileSystem::toDiskPath("user://user/a.txt"), work("user/a.txt"));
    EXPECT_EQ(FileSystem::toDiskPath("user://user"), "") << "folders have no disk path for scripts";
    EXPECT_EQ(FileSystem::toDiskPath("user://user/missing"), "");
    EXPECT_EQ(FileSystem::toDiskPath("http://x/a"), "");

    // Asking for the disk path of a package entry also writes the entry below package/, as the
    // next read shows.
    EXPECT_EQ(FileSystem::toDiskPath("/sub/font.ttf"), work("package/sub/font.ttf"));
    EXPECT_EQ(read("package/sub/font.ttf"), "font bytes");
    // Written again on every call.
    put("package/sub/font.ttf", "stale");
    // Whatever lies at the target is replaced, so a change made to the extracted file does not
    // last beyond the next call. The path works without its leading slash too.
    EXPECT_EQ(FileSystem::resolvePath("sub/font.ttf"), work("package/sub/font.ttf"));
    EXPECT_EQ(read("package/sub/font.ttf"), "font bytes");
    EXPECT_EQ(FileSystem::resolvePath("user://user/a.txt"), "") << "only package paths are resolved";
}

TEST_F(FileSystemPathTest, ExtractionFailuresAreLogged)
{
    foundation::SystemLogCapture log;
    mount({ { "blocked/file.txt", "x" } });
    // A plain file takes the place of the entry's parent folder. The entry itself is found, so
    // extraction gets past its first check and fails at making the folder.
    put("package/blocked", "a file where the folder should be");

    std::string disk;
    EXPECT_FALSE(staticUnzipFile("missing.txt", &disk));
    EXPECT_TRUE(log.contains("staticUnzipFile fileExist fail: [missing.txt]"));
    EXPECT_FALSE(staticUnzipFile("blocked/file.txt", &disk));
    EXPECT_TRUE(log.contains("staticUnzipFile makeParentDir fail: [blocked/file.txt]"));
    // Neither failure may set the output path.
    EXPECT_EQ(disk, "");
}

TEST_F(FileSystemPathTest, TemporaryNamesAreFreshAndNameTheSameFileTwice)
{
    std::string disk1, virtual1, disk2, virtual2;
    ASSERT_TRUE(FileSystem::makeTempFilePath(&disk1, &virtual1, ".png"));
    // The first name was not turned into a file, so the second cannot differ merely because the
    // first is taken on disk.
    ASSERT_TRUE(FileSystem::makeTempFilePath(&disk2, &virtual2, ".png"));
    EXPECT_NE(disk1, disk2);
    EXPECT_TRUE(std::regex_match(virtual1, std::regex("user://tmp/tmp_[0-9]+\\.png"))) << virtual1;
    EXPECT_EQ(disk1, work("tmp/") + virtual1.substr(std::string("user://tmp/").size()));
    EXPECT_EQ(FilePath(virtual1).diskPath(), disk1);
    // exists() expects a path relative to the work directory, so the length of that prefix, slash
    // included, is cut off first.
    EXPECT_FALSE(exists(disk1.substr(work("").size()))) << "nothing is created";
}

} // namespace
} // namespace ostrel
