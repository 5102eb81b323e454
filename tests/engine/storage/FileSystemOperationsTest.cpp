#include "engine/storage/FileSystemFixture.h"

#include "engine/storage/FileOperations.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/SystemLog.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace ostrel {
namespace {

using test::FileSystemFixture;
using Ops = FileOperations;

// A user folder with a file, a script, a cache file, a temporary file and a
// package entry.
class FileSystemOperationsTest : public FileSystemFixture {
protected:
    void SetUp() override
    {
        FileSystemFixture::SetUp();
        put("user/dir/file.txt", "file");
        put("user/main.js", "script");
        put("cache/c.txt", "cached");
        put("tmp/t.txt", "temporary");
        // The entry assets/z.zip exists but holds plain text. Unzip rows can therefore use it as a
        // source that is found, and fail for the target folder or for the contents instead.
        mount({ { "pkg.txt", "packaged" }, { "assets/z.zip", "not really a zip" } });
    }
    // The length goes along with the pointer, so a zero byte inside the string would not cut the
    // data short.
    static FileOpResult write(const std::string& path, const std::string& bytes)
    {
        return Ops::writeFile(path, bytes.data(), bytes.size());
    }
    static FileOpResult append(const std::string& path, const std::string& bytes)
    {
        return Ops::appendFile(path, bytes.data(), bytes.size());
    }
};

TEST_F(FileSystemOperationsTest, EachFailureAnswersItsCode)
{
    // The call is kept as a function so that it runs in the checking loop, in row order, and not
    // while the table is being built.
    struct Row {
        const char* what;
        std::function<FileOpResult()> call;
        int32_t code;
    };
    // The rows share one tree and run in order, so a row that succeeded by mistake could spoil
    // later ones: user/dir/file.txt, for instance, is the source of several renames. Similar
    // causes may have different codes. A missing target folder is kFsNotPermitted for write,
    // rename and save, but kFsNoEntry for copy, unzip and a mkdir that is not recursive.
    const Row rows[] = {
        { "access missing", [] { return Ops::access("user://user/nope"); }, kFsNoEntry },
        { "access invalid", [] { return Ops::access("http://h/a"); }, kFsNoEntry },
        { "append to folder", [] { return append("user://user/dir", "x"); }, kFsAppendToDirectory },
        { "append to missing file", [] { return append("user://user/nope", "x"); }, kFsNoEntry },
        { "write without its folder", [] { return write("user://user/a/b.txt", "x"); }, kFsNotPermitted },
        { "write to an invalid path", [] { return write("ftp://h/a.txt", "x"); }, kFsNotPermitted },
        { "write to a climbing package path", [] { return write("a/../../b.txt", "x"); }, kFsNotPermitted },
        { "read missing", [] { return Ops::readFile("user://user/nope", false); }, kFsNoEntry },
        { "read folder", [] { return Ops::readFile("user://user/dir", true); }, kFsNoEntry },
        { "rename missing", [] { return Ops::renameFile("user://user/nope", "user://user/x"); }, kFsNoEntry },
        { "rename into cache", [] { return Ops::renameFile("user://user/dir/file.txt", "user://cache/x"); }, kFsNotPermitted },
        { "rename into tmp", [] { return Ops::renameFile("user://user/dir/file.txt", "user://tmp/x"); }, kFsNotPermitted },
        { "rename to invalid", [] { return Ops::renameFile("user://user/dir/file.txt", "http://h/x"); }, kFsNotPermitted },
        { "rename without target folder", [] { return Ops::renameFile("user://user/dir/file.txt", "user://user/no/x"); }, kFsNotPermitted },
        { "save missing temp", [] { return Ops::saveFile("user://tmp/nope", ""); }, kFsTempMissing },
        { "save a user file", [] { return Ops::saveFile("user://user/dir/file.txt", ""); }, kFsNotPermitted },
        { "save to a package path", [] { return Ops::saveFile("user://tmp/t.txt", "pkg2.txt"); }, kFsNotPermitted },
        { "save without target folder", [] { return Ops::saveFile("user://tmp/t.txt", "user://user/no/t.txt"); }, kFsNotPermitted },
        { "stat missing", [] { return Ops::statFile("user://user/nope", false); }, kFsNoEntry },
        { "stat a script", [] { return Ops::statFile("user://user/main.js", false); }, kFsNoEntry },
        { "stat a file recursively", [] { return Ops::statFile("user://user/dir/file.txt", true); }, kFsNoEntry },
        { "unlink a folder", [] { return Ops::unlink("user://user/dir"); }, kFsIsDirectory },
        { "unlink a package entry", [] { return Ops::unlink("pkg.txt"); }, kFsNotPermitted },
        { "unlink missing", [] { return Ops::unlink("user://user/nope"); }, kFsNoEntry },
        { "mkdir in cache", [] { return Ops::mkdir("user://cache/d", true); }, kFsNotPermitted },
        { "mkdir in tmp", [] { return Ops::mkdir("user://tmp/d", true); }, kFsNotPermitted },
        { "mkdir without parent", [] { return Ops::mkdir("user://user/a/b", false); }, kFsNoEntry },
        { "mkdir existing folder", [] { return Ops::mkdir("user://user/dir", false); }, kFsExists },
        { "mkdir existing file", [] { return Ops::mkdir("user://user/dir/file.txt", true); }, kFsExists },
        { "rmdir missing", [] { return Ops::rmdir("user://user/nope", true); }, kFsNoEntry },
        { "rmdir a file", [] { return Ops::rmdir("user://user/dir/file.txt", true); }, kFsNoEntry },
        { "rmdir in cache", [] { return Ops::rmdir("user://cache", true); }, kFsNotPermitted },
        { "rmdir non-empty", [] { return Ops::rmdir("user://user/dir", false); }, kFsDirectoryNotRemoved },
        { "readDir a file", [] { return Ops::readDir("user://user/dir/file.txt"); }, kFsNotDirectory },
        { "readDir missing", [] { return Ops::readDir("user://user/nope"); }, kFsNoEntry },
        { "readDir tmp", [] { return Ops::readDir("user://tmp"); }, kFsNotPermitted },
        { "remove a saved file of another root", [] { return Ops::removeSavedFile("user://tmp/t.txt"); }, kFsTempMissing },
        { "remove a missing saved file", [] { return Ops::removeSavedFile("user://cache/nope"); }, kFsTempMissing },
        { "unzip missing zip", [] { return Ops::unzipFile("user://user/nope.zip", "user://user/dir"); }, kFsNoEntry },
        { "unzip into cache", [] { return Ops::unzipFile("assets/z.zip", "user://cache"); }, kFsNotPermitted },
        { "unzip into missing folder", [] { return Ops::unzipFile("assets/z.zip", "user://user/nope"); }, kFsNoEntry },
        { "unzip a file that is no zip", [] { return Ops::unzipFile("assets/z.zip", "user://user/dir"); }, kFsNotPermitted },
        { "copy missing", [] { return Ops::copyFile("user://user/nope", "user://user/x"); }, kFsNoEntry },
        { "copy into tmp", [] { return Ops::copyFile("pkg.txt", "user://tmp/x"); }, kFsNotPermitted },
        { "copy without target folder", [] { return Ops::copyFile("pkg.txt", "user://user/no/x"); }, kFsNoEntry },
    };
    // EXPECT lets the remaining rows run after a mismatch, and the row's label tells which call it
    // was.
    for (const Row& row : rows)
        EXPECT_EQ(row.call().code, row.code) << row.what;
    // None of the failures touched what was there.
    EXPECT_EQ(read("user/dir/file.txt"), "file");
    // This file is the source of the refused saves and the target of a refused removal, so its
    // contents show that neither moved nor deleted it.
    EXPECT_EQ(read("tmp/t.txt"), "temporary");
    // Writing user/a/b.txt and making user/a/b without the recursive flag both lack the parent
    // user/a. Neither may create it on the way to failing.
    EXPECT_FALSE(exists("user/a"));
}

TEST_F(FileSystemOperationsTest, WriteAppendReadAndCopy)
{
    // The text starts with the three bytes of a UTF-8 byte order mark. A hex escape takes in all
    // hex digits that follow it, so the word after the mark must not begin with a digit or a
    // letter from a to f; the h of hello ends it.
    EXPECT_EQ(write("user://user/new.txt", "\xEF\xBB\xBFhello").code, kFsOk);
    EXPECT_EQ(append("user://user/new.txt", " world").code, kFsOk);
    // The file now holds 3 + 5 + 6 = 14 bytes. Read as text it loses the mark and gives 11; read
    // as bytes, below, it gives all 14.
    EXPECT_EQ(test::text(Ops::readFile("user://user/new.txt", false).bytes), "hello world");
    const FileOpResult bytes = Ops::readFile("user://user/new.txt", true);
    // The flag comes back true for a read that asked for bytes.
    EXPECT_TRUE(bytes.flag);
    EXPECT_EQ(test::text(bytes.bytes), "\xEF\xBB\xBFhello world");

    // A package entry may be the source of a copy, although the table above shows that it cannot
    // be unlinked.
    EXPECT_EQ(Ops::copyFile("pkg.txt", "user://user/dir/copy.txt").code, kFsOk);
    EXPECT_EQ(read("user/dir/copy.txt"), "packaged");
    // A package path is written into the package root, whatever its entry.
    EXPECT_EQ(write("/notes/n.txt", "x").code, kFsNotPermitted) << "its folder does not exist";
    // This write works where the one before it failed because the file sits directly in the
    // package root, which exists. The leading slash marks a package path, and on disk it lands
    // below package/.
    EXPECT_EQ(write("/n.txt", "x").code, kFsOk);
    EXPECT_EQ(read("package/n.txt"), "x");
}

// Every operation that replaces a file on a full disk that stops it after
// 4 KB: its code says the write failed, the old 400 KB file reads back whole
// and nothing is left beside it.
TEST_F(FileSystemOperationsTest, AFullDiskKeepsTheOldFileWholeForEveryReplacingWrite)
{
    // Old and new contents have the same length and differ in their letter, so a file overwritten
    // in part shows up by its contents even where its size would look right.
    const std::string old(400 * 1024, 'o');
    const std::string fresh(400 * 1024, 'n');
    put("user/save/big.txt", old);
    put("user/save/source.txt", fresh);
    struct Row {
        const char* what;
        std::function<FileOpResult()> call;
    };
    // The first row captures the new contents by reference, which works because the string
    // outlives the table. The copy reads the same contents from source.txt.
    const Row rows[] = {
        { "writeFile", [&] { return write("user://user/save/big.txt", fresh); } },
        { "copyFile", [] { return Ops::copyFile("user://user/save/source.txt", "user://user/save/big.txt"); } },
    };
    // The hook is set after both files are in place, so it is there for the operations under test
    // and not for the setup. It ignores the path it is given and answers the same for whichever
    // file is written, a temporary one included.
    foundation::setWriteFailureHookForTesting(
        [](std::string_view) { return std::optional<foundation::WriteFailure>({ ENOSPC, 4096 }); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.call().code, kFsNotPermitted);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 400 KB.
        EXPECT_TRUE(read("user/save/big.txt") == old);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(work("user/save")))
            names.push_back(entry.path().filename().string());
        // A directory is iterated in no particular order, so the names are sorted before they are
        // compared. A partly written file left behind would appear as a third name.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string> { "big.txt", "source.txt" }));
    }
    // TearDown does not clear the hook, and if it stayed, later writes would fail too. The checks
    // above are EXPECTs, so this line is reached even when one fails; an ASSERT in the loop would
    // return before it.
    foundation::setWriteFailureHookForTesting({});
    // With the hook gone the same write succeeds, and 5 bytes replace 400 KB without any of the
    // old contents remaining behind them.
    EXPECT_EQ(write("user://user/save/big.txt", "short").code, kFsOk);
    EXPECT_EQ(read("user/save/big.txt"), "short");
}

TEST_F(FileSystemOperationsTest, DamagedPackageEntriesFailAsMissingOnesDoAndWriteNothing)
{
    const std::string damaged = m_temp / "damaged.zip";
    test::writeDamagedZip(damaged, {});
    // Mounting succeeds although the entries are damaged. The damage shows when an entry's
    // contents are read, which is why access below still answers kFsOk.
    ASSERT_TRUE(FileUtils::shared().addPackage(damaged));
    for (const std::string& name : test::kDamagedEntryNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Ops::access(name).code, kFsOk) << "the entry is there";
        EXPECT_EQ(Ops::readFile(name, true).code, kFsNoEntry);
        EXPECT_EQ(Ops::readFile(name, false).code, kFsNoEntry);
        EXPECT_EQ(Ops::copyFile(name, "user://user/copy.txt").code, kFsNoEntry);
        // A damaged archive entry cannot be read at all and answers kFsNoEntry. An entry that
        // reads well but is no zip answers kFsNotPermitted, as the table above has it.
        EXPECT_EQ(Ops::unzipFile(name, "user://user/dir").code, kFsNoEntry);
        // Null is passed for the disk path because the result alone matters here.
        EXPECT_FALSE(staticUnzipFile(name, nullptr));
        EXPECT_FALSE(exists("user/copy.txt"));
        // An extracted package entry would be written to this place, so nothing may be there after
        // the failure.
        EXPECT_FALSE(exists("package/" + name));
    }
}

TEST_F(FileSystemOperationsTest, FoldersAreMadeListedAndRemoved)
{
    // The recursive flag creates the missing parent a as well. It does not make the call
    // repeatable: the next line gets kFsExists for a folder that is already there.
    EXPECT_EQ(Ops::mkdir("user://user/a/b", true).code, kFsOk);
    EXPECT_EQ(Ops::mkdir("user://user/a/b", true).code, kFsExists);
    // The file is put on disk directly, with a quote in its name, so that the listing has
    // something to escape.
    put("user/a/b/quote\"d.txt", "q");
    EXPECT_EQ(Ops::readDir("user://user/a/b").text, "[\"quote\\\"d.txt\"]") << "names are escaped";
    // A trailing slash names the same folder.
    EXPECT_EQ(Ops::readDir("user://user/a/b/").code, kFsOk);

    EXPECT_EQ(Ops::rmdir("user://user/a", true).code, kFsOk);
    EXPECT_FALSE(exists("user/a"));
    EXPECT_EQ(Ops::mkdir("user://user/e", false).code, kFsOk);
    // An empty folder is listed as an empty array, not as empty text.
    EXPECT_EQ(Ops::readDir("user://user/e").text, "[]");
    // Without the recursive flag this works because the folder is empty. With entries in it the
    // answer would be kFsDirectoryNotRemoved.
    EXPECT_EQ(Ops::rmdir("user://user/e", false).code, kFsOk);
}

TEST_F(FileSystemOperationsTest, RecursiveRemovalRemovesLinksWithoutFollowingThem)
{
    // The link's target lies beside the work directory, so put() cannot reach it and the file is
    // written by its full path. If removal went through the link, keep.txt would be gone.
    std::filesystem::create_directories(m_temp / "outside");
    test::writeBytes(m_temp / "outside/keep.txt", "keep");
    std::filesystem::create_directories(work("user/d"));
    std::filesystem::create_directory_symlink(m_temp / "outside", work("user/d/link"));

    EXPECT_EQ(Ops::rmdir("user://user/d", true).code, kFsOk);
    EXPECT_FALSE(exists("user/d"));
    EXPECT_EQ(test::readBytes(m_temp / "outside/keep.txt"), "keep");
}

TEST_F(FileSystemOperationsTest, StatListsAFolderFlatWithItselfLast)
{
    put("user/s/a.txt", "aaa");
    put("user/s/skip.js", "code");
    const FileOpResult single = Ops::statFile("user://user/s/a.txt", false);
    EXPECT_FALSE(single.flag);
    // The comma belongs to the search text: without it a size of 30 would match as well.
    EXPECT_NE(single.text.find("\"size\":3,"), std::string::npos) << single.text;

    // The recursive form answers one flat array in which a name is followed by its status, and it
    // sets the flag that was false for the single file.
    const FileOpResult list = Ops::statFile("user://user/s", true);
    ASSERT_EQ(list.code, kFsOk);
    EXPECT_TRUE(list.flag);
    // Searching backwards from position 0 can match at the very start alone, so this checks how
    // the text begins.
    EXPECT_EQ(list.text.rfind("[\"a.txt\",{\"mode\":", 0), 0u) << list.text;
    EXPECT_EQ(list.text.find("skip.js"), std::string::npos) << list.text;
    // The folder itself is listed under the name of a single slash. The comma in front shows that
    // something comes before it.
    EXPECT_NE(list.text.find(",\"/\",{\"mode\":"), std::string::npos) << list.text;
    EXPECT_EQ(list.text.back(), ']');
    // Not recursive, a folder has a status of its own.
    EXPECT_EQ(Ops::statFile("user://user/s", false).code, kFsOk);
}

TEST_F(FileSystemOperationsTest, SavingMovesTemporaryFiles)
{
    // An empty target saves into the cache under the file's own name, and the returned text is the
    // script path to use from then on.
    const FileOpResult kept = Ops::saveFile("user://tmp/t.txt", "");
    EXPECT_EQ(kept.code, kFsOk);
    EXPECT_EQ(kept.text, "user://cache/t.txt");
    EXPECT_EQ(read("cache/t.txt"), "temporary");
    EXPECT_FALSE(exists("tmp/t.txt"));

    put("tmp/u.txt", "u");
    // A target in the cache selects the folder and nothing more: other-name is dropped and u.txt
    // is kept. A target in the user folder, as below, is taken as written.
    const FileOpResult cachePath = Ops::saveFile("user://tmp/u.txt", "user://cache/other-name");
    EXPECT_EQ(cachePath.text, "user://cache/u.txt") << "a cache path keeps the file's own name";

    put("tmp/v.txt", "v");
    const FileOpResult named = Ops::saveFile("user://tmp/v.txt", "user://user/dir/v-saved.txt");
    EXPECT_EQ(named.text, "user://user/dir/v-saved.txt");
    EXPECT_EQ(read("user/dir/v-saved.txt"), "v");
}

TEST_F(FileSystemOperationsTest, AFailedSaveKeepsTheTemporaryFile)
{
    put("tmp/w.txt", "precious");
    // A folder where the saved file would go makes the move fail.
    std::filesystem::create_directories(work("cache/w.txt/inside"));
    EXPECT_EQ(Ops::saveFile("user://tmp/w.txt", "").code, kFsNoEntry);
    // The temporary file must outlast a failed save, or its contents would be lost with no copy
    // anywhere.
    EXPECT_EQ(read("tmp/w.txt"), "precious");
}

TEST_F(FileSystemOperationsTest, SavedFilesAreListedAndRemoved)
{
    // SetUp has already put c.txt into the cache, so the list has two files. They are searched for
    // one by one, which leaves their order open.
    put("cache/quote\"d", "12");
    const FileOpResult list = Ops::getSavedFileList();
    // The size is 6 for the contents "cached". The match stops before the creation time, which
    // differs from run to run.
    EXPECT_NE(list.text.find("{\"filePath\":\"user://cache/c.txt\",\"size\":6,\"createTime\":"), std::string::npos) << list.text;
    EXPECT_NE(list.text.find("\"filePath\":\"user://cache/quote\\\"d\""), std::string::npos) << list.text;

    EXPECT_EQ(Ops::removeSavedFile("user://cache/c.txt").code, kFsOk);
    EXPECT_EQ(Ops::removeSavedFile("user://cache/quote\"d").code, kFsOk);
    EXPECT_EQ(Ops::getSavedFileList().text, "[]");

    // An empty cache gave an empty array above, while a missing root gives empty text, so the two
    // can be told apart. TearDown clears the roots again, so clearing twice has to work.
    FileSystem::clearRoots();
    EXPECT_EQ(Ops::getSavedFileList().text, "") << "no cache root: reported as onError(0)";
}

TEST_F(FileSystemOperationsTest, UnzipExtractsEntriesAndRefusesNamesThatLeaveTheTarget)
{
    // The list names no entry for the folder deep, so extraction has to make it. The empty entry
    // must still produce a file.
    test::writeZip(work("user/good.zip"), { { "a.txt", "A" }, { "deep/b.txt", "B" }, { "empty.txt", "" } });
    EXPECT_EQ(Ops::unzipFile("user://user/good.zip", "user://user/dir").code, kFsOk);
    EXPECT_EQ(read("user/dir/a.txt"), "A");
    EXPECT_EQ(read("user/dir/deep/b.txt"), "B");
    EXPECT_TRUE(exists("user/dir/empty.txt"));

    // The capture starts before the refused archive is unpacked, so that it sees the message.
    foundation::SystemLogCapture log;
    // From user/dir the first name leads two levels up to escaped.txt in the work directory, which
    // is checked below along with the level between. The good entry comes after the bad one, so
    // finding it shows that a refused name does not end the extraction, even though the result is
    // a failure.
    test::writeZip(work("user/evil.zip"), { { "../../escaped.txt", "E" }, { "fine.txt", "F" } });
    EXPECT_EQ(Ops::unzipFile("user://user/evil.zip", "user://user/dir").code, kFsNotPermitted);
    EXPECT_EQ(read("user/dir/fine.txt"), "F");
    EXPECT_FALSE(exists("escaped.txt"));
    EXPECT_FALSE(exists("user/escaped.txt"));
    EXPECT_TRUE(log.contains("leaves the target folder"));

    // A folder where an entry's file would go: the other entries are still
    // written, and the failure is reported.
    std::filesystem::create_directories(work("user/blocked/a.txt"));
    // The blocked a.txt comes first in this archive, so deep/b.txt is written after the failure.
    EXPECT_EQ(Ops::unzipFile("user://user/good.zip", "user://user/blocked").code, kFsNotPermitted);
    EXPECT_EQ(read("user/blocked/deep/b.txt"), "B");
}

} // namespace
} // namespace ostrel
