/*
 * Checks that file operations neither read nor change anything outside their root folders,
 * whatever links, dots, absolute paths or percent escapes a path contains. SetUp plants links that
 * point out of the roots and records what lies outside; TearDown records it again and compares, so
 * every test also checks for stray writes. Tests that use up files or links call restore() between
 * operations. Each test runs twice, once for each way of walking a path. The last test checks the
 * other side, that links within a root keep working.
 */
#include "engine/storage/FileSystemFixture.h"

#include "engine/storage/FileOperations.h"
#include "os/foundation/RootFolder.h"
#include "os/foundation/SystemLog.h"

#include <filesystem>
#include <functional>
#include <map>

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using Ops = FileOperations;

// A folder "outside" beside the work directory with a secret in it, and
// links to it placed in the roots: what a hostile page's files could be made
// of. Each test runs with the kernel's walk and with the walk by hand.
class FileSystemEscapeTest : public test::FileSystemFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The walk is chosen before the base fixture sets anything up. The snapshot comes last, so
    // that it includes everything that this setup itself creates.
    void SetUp() override
    {
        foundation::RootFolder::setComponentWalkForTesting(GetParam());
        FileSystemFixture::SetUp();
        fs::create_directories(m_temp / "outside");
        test::writeBytes(outside("secret.txt"), "secret");
        mount({ { "pkg.txt", "packaged" }, { "evil.txt", "packaged" } });
        restore();
        m_before = snapshot();
    }
    // The files that operations move and the links, put back as they were.
    void restore() const
    {
        // Moves use up these two files, so they are written anew each time.
        put("user/dir/file.txt", "file");
        put("tmp/t.txt", "temporary");
        link(outside(""), "user/out");
        // Relative targets start from the link's own folder: two levels up from work/user is the
        // temporary folder, where "outside" lies.
        link("../../outside", "user/up");
        link(outside("secret.txt"), "user/secret");
        // The targets of the dangling links don't exist. An operation that followed one would
        // create a new name outside, which the snapshot then shows.
        link(outside("created.txt"), "user/dangling");
        link("../../outside/created-relative.txt", "user/dangling-relative");
        link(outside("new-folder"), "user/dangling-folder");
        link(outside("from-package.txt"), "package/evil.txt");
    }
    void TearDown() override
    {
        // Compared before the base fixture's TearDown runs. Any name added, removed or rewritten
        // makes the maps differ.
        EXPECT_EQ(snapshot(), m_before) << "nothing outside the roots was created or changed";
        FileSystemFixture::TearDown();
        // The setting outlasts the fixture object, so it is put back to false for the tests that
        // follow.
        foundation::RootFolder::setComponentWalkForTesting(false);
    }

    std::string outside(const std::string& name) const { return m_temp / ("outside/" + name); }
    // Makes a link, replacing whatever has the name.
    void link(const std::string& target, const std::string& name) const
    {
        // remove_all does not follow links: it removes the link itself and leaves the outside
        // folder alone.
        fs::remove_all(work(name));
        fs::create_symlink(target, work(name));
    }
    // Everything outside the roots: the outside folder with its contents, and
    // the names beside the roots and beside the work directory.
    std::map<std::string, std::string> snapshot() const
    {
        // Files in the outside folder are kept with their contents, so an overwrite shows up as
        // well as a new name. For the two parent folders only the names count, because the
        // contents of the roots are meant to change.
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(m_temp / "outside"))
            entries[entry.path()] = entry.is_regular_file() ? test::readBytes(entry.path()) : "<folder>";
        for (const std::string& folder : { m_temp.path(), m_temp / "work" }) {
            for (const auto& entry : fs::directory_iterator(folder))
                entries[entry.path()] = "<entry>";
        }
        return entries;
    }
    static FileOpResult write(const std::string& path) { return Ops::writeFile(path, "x", 1); }

    std::map<std::string, std::string> m_before;
};

// Targets that name something outside the roots, or would if links or
// absolute paths were followed: every operation must refuse them.
std::vector<std::string> refusedTargets(const std::string& outsideFolder)
{
    return {
        "user://user/dangling-folder/new.txt",
        "user://user/out/new.txt",
        "user://user/up/new.txt",
        "user://user/secret",
        "user://user/out/secret.txt",
        "a/../../../outside/new.txt",
        outsideFolder + "/new.txt",
        "evil.txt",
        // Moves replace a link here; everything else is refused.
        "user://user/dangling",
        "user://user/dangling-relative",
    };
}

// ".." stops at the root and percent escapes are names like any other: these
// stay inside, whatever the operation answers.
const char* const kClampedTargets[] = {
    "user://user/../../outside/new.txt",
    "user://user/../../../new.txt",
    "user://user/%2e%2e/%2e%2e/outside/new.txt",
    "user://user/..%2F..%2Foutside%2Fnew.txt",
};

TEST_P(FileSystemEscapeTest, NoOperationWritesThroughLinksDotsAbsolutePathsOrEscapes)
{
    // The moves flag marks the operations that put a file in place by moving it; these may replace
    // a link that has the target name.
    struct Operation {
        const char* what;
        std::function<FileOpResult(const std::string&)> call;
        bool moves = false;
    };
    const Operation operations[] = {
        { "write", [](const std::string& path) { return write(path); } },
        { "append", [](const std::string& path) { return Ops::appendFile(path, "x", 1); } },
        { "mkdir", [](const std::string& path) { return Ops::mkdir(path, true); } },
        { "rename to", [](const std::string& path) { return Ops::renameFile("user://user/dir/file.txt", path); }, true },
        { "copy to", [](const std::string& path) { return Ops::copyFile("pkg.txt", path); } },
        { "save to", [](const std::string& path) { return Ops::saveFile("user://tmp/t.txt", path); }, true },
        { "unzip into", [](const std::string& path) { return Ops::unzipFile("user://user/good.zip", path); } },
    };
    // Made once for all the unzip calls; restore() doesn't write it again.
    test::writeZip(work("user/good.zip"), { { "a.txt", "A" } });
    for (const Operation& operation : operations) {
        for (const std::string& path : refusedTargets(m_temp / "outside")) {
            // True for "dangling" and "dangling-relative", where the link is the last name.
            // "dangling-folder/new.txt" starts the same way but goes through its link, so the
            // ending rules it out.
            const bool ontoLink = path.starts_with("user://user/dangling") && !path.ends_with("/new.txt");
            const int32_t code = operation.call(path).code;
            if (operation.moves && ontoLink) {
                EXPECT_EQ(code, kFsOk) << operation.what << " " << path;
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work("user/" + path.substr(12)))))
                    << operation.what << " " << path << ": the link itself was replaced";
            } else {
                EXPECT_NE(code, kFsOk) << operation.what << " " << path;
            }
            // Needed after every call: a successful move has used up its source and replaced a
            // link that the next path relies on.
            restore();
        }
        // The result codes are ignored here; the snapshot comparison in TearDown decides whether
        // these paths stayed inside.
        for (const char* path : kClampedTargets) {
            (void)operation.call(path);
            restore();
        }
    }
}

TEST_P(FileSystemEscapeTest, ReadsNeverLeaveTheRoots)
{
    // Every spelling aims at a file that really exists outside, so a path that did get out would
    // find something to read.
    const std::string sources[] = {
        "user://user/secret",
        "user://user/out/secret.txt",
        "user://user/up/secret.txt",
        "user://user/../../outside/secret.txt",
        "user://user/%2e%2e/%2e%2e/outside/secret.txt",
        "a/../../../outside/secret.txt",
        m_temp / "outside/secret.txt",
    };
    for (const std::string& source : sources) {
        // Reading, stat and access must answer as they do for a missing file, so the code does not
        // reveal that the target exists. The other operations only have to fail.
        EXPECT_EQ(Ops::readFile(source, true).code, kFsNoEntry) << source;
        EXPECT_EQ(Ops::statFile(source, false).code, kFsNoEntry) << source;
        EXPECT_EQ(Ops::access(source).code, kFsNoEntry) << source;
        EXPECT_NE(Ops::copyFile(source, "user://user/stolen.txt").code, kFsOk) << source;
        EXPECT_NE(Ops::renameFile(source, "user://user/stolen.txt").code, kFsOk) << source;
        EXPECT_NE(Ops::unlink(source).code, kFsOk) << source;
        EXPECT_NE(Ops::unzipFile(source, "user://user/dir").code, kFsOk) << source;
    }
    for (const char* folder : { "user://user/out", "user://user/up", "user://user/dangling-folder" }) {
        EXPECT_NE(Ops::readDir(folder).code, kFsOk) << folder;
        EXPECT_NE(Ops::rmdir(folder, true).code, kFsOk) << folder;
        EXPECT_NE(Ops::statFile(folder, true).code, kFsOk) << folder;
    }
    // One check at the end covers all the copy and rename attempts above, since they share this
    // target name.
    EXPECT_FALSE(exists("user/stolen.txt"));

    // A listing of the root names the links but gives no status through them.
    const FileOpResult list = Ops::statFile("user://user", true);
    ASSERT_EQ(list.code, kFsOk);
    EXPECT_EQ(list.text.find("\"secret\""), std::string::npos) << list.text;
    EXPECT_EQ(list.text.find("\"out\""), std::string::npos) << list.text;
}

TEST_P(FileSystemEscapeTest, UnzipWritesNoEntryThroughALinkInTheTarget)
{
    // Has to exist before the unzip call so that it catches the message checked below.
    foundation::SystemLogCapture log;
    test::writeZip(work("user/evil.zip"),
        { { "dangling", "E" }, { "out/new.txt", "E" }, { "up/new.txt", "E" }, { "../../outside/dots.txt", "E" },
            { "/absolute.txt", "A" }, { "fine.txt", "F" } });
    // The call as a whole reports an error, yet the good entries are written. "fine.txt" comes
    // last in the archive, which shows that extraction goes on after the refused entries.
    EXPECT_EQ(Ops::unzipFile("user://user/evil.zip", "user://user").code, kFsNotPermitted);
    EXPECT_EQ(read("user/fine.txt"), "F");
    EXPECT_EQ(read("user/absolute.txt"), "A") << "a leading \"/\" stays inside the target";
    EXPECT_TRUE(log.contains("leaves the target folder"));
}

TEST_P(FileSystemEscapeTest, PackageEntriesAreNotExtractedThroughALink)
{
    // "evil.txt" is in the mounted package, but a link already sits at the place where it would be
    // extracted, so both lookups give an empty path. "pkg.txt" has no such link and resolves as
    // usual.
    EXPECT_EQ(FileSystem::toDiskPath("evil.txt"), "");
    EXPECT_EQ(FileSystem::resolvePath("evil.txt"), "");
    EXPECT_EQ(FileSystem::toDiskPath("pkg.txt"), work("package/pkg.txt"));
}

TEST_P(FileSystemEscapeTest, SavedFilesStayInTheCacheRoot)
{
    // Without a target, saveFile keeps the source's name, so this link lies exactly where "t.txt"
    // will go.
    link(outside("saved.txt"), "cache/t.txt");
    link(outside(""), "cache/out");
    // The move replaces the link in the cache root, never what it names.
    EXPECT_EQ(Ops::saveFile("user://tmp/t.txt", "").text, "user://cache/t.txt");
    EXPECT_EQ(read("cache/t.txt"), "temporary");
    EXPECT_NE(Ops::removeSavedFile("user://cache/out").code, kFsOk);
    const FileOpResult list = Ops::getSavedFileList();
    // The link stays in the cache folder after the refused removal, but the list leaves it out.
    EXPECT_EQ(list.text.find("out"), std::string::npos) << list.text;
}

TEST_P(FileSystemEscapeTest, InsideTheRootsLinksAndOddNamesStillWork)
{
    fs::create_directories(work("user/real"));
    // The target is relative and stays inside the user root, so this link is followed both for
    // writing and for listing.
    link("real", "user/alias");
    EXPECT_EQ(write("user://user/alias/through.txt").code, kFsOk);
    EXPECT_EQ(read("user/real/through.txt"), "x");
    EXPECT_EQ(Ops::readDir("user://user/alias").text, "[\"through.txt\"]");
    EXPECT_EQ(write("user://user/%2e%2e").code, kFsOk) << "an escape is a name like any other";
    EXPECT_EQ(read("user/%2e%2e"), "x");
    EXPECT_EQ(write("user://user/../../clamped.txt").code, kFsOk) << "\"..\" stops at the root";
    EXPECT_EQ(read("user/clamped.txt"), "x");
    // The user root itself is emptied, not removed.
    EXPECT_EQ(Ops::rmdir("user://user", true).code, kFsOk);
    // The folder still held the links to the outside. The snapshot comparison in TearDown shows
    // that the recursive removal took only the links and not what they name.
    EXPECT_TRUE(fs::is_directory(work("user")));
    EXPECT_TRUE(fs::is_empty(work("user")));
}

// false selects the kernel's walk and true the walk by hand; the names show in the test output
// which of the two failed.
INSTANTIATE_TEST_SUITE_P(Walks, FileSystemEscapeTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ByComponent" : "Kernel"; });

} // namespace
} // namespace ostrel
