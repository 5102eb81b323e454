/*
 * Runs the shared FileUtils against real files in a temporary folder. Reads by relative name go
 * through the mounted packages in mount order and then the app bundle, while absolute paths go
 * straight to disk. Tests build zips or bundle files, mount or read them, and compare the bytes.
 * Because mounts and settings belong to one process-wide object, each fixture test starts from its
 * own bundle and home, and clears both mounts and settings at the end. The static calls that
 * write, rename, remove and create folders are checked by looking at the disk afterwards.
 */
#include "engine/files/FileUtils.h"

#include "engine/files/Rc4.h"
#include "engine/files/ZipFixture.h"
#include "os/foundation/Bundle.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utime.h>
#include <vector>

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;
using test::writeZip;

// Copies by size, so zero bytes inside the content are kept and compared too.
std::string text(const ByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

// RC4 combines the bytes with a key stream by XOR, so the same call with the same key would also
// decipher them. The bytes are taken by value, which leaves the caller's plain copy usable, and a
// new Rc4 on each call starts the key stream from its beginning.
std::string encipher(std::string bytes, const std::string& key)
{
    Rc4(key.data(), key.size()).apply(bytes.data(), bytes.size());
    return bytes;
}

// Each test gets its own app bundle and sandbox home in a fresh folder, and
// leaves the process-wide FileUtils as it found it.
class FileUtilsTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(bundle(""));
        foundation::Bundle::setMainBundlePath(bundle(""));
        foundation::setHomeDirectory(m_temp / "home");
    }
    void TearDown() override
    {
        // Unmounting comes while the zip files' folder still exists, since m_temp is destroyed
        // only after TearDown. A package left mounted would answer lookups in the next test.
        files().removeAllPackages();
        files().reset();
        foundation::setHomeDirectory("");
    }

    static FileUtils& files() { return FileUtils::shared(); }
    std::string bundle(const std::string& relative) const { return m_temp / ("bundle/" + relative); }
    void writeBundleFile(const std::string& relative, const std::string& bytes) const
    {
        // Makes the folders on the way, so a test can name "packs/plain.zip" without preparing
        // "packs".
        fs::create_directories(fs::path(bundle(relative)).parent_path());
        writeBytes(bundle(relative), bytes);
    }
    std::string readText(const std::string& path, std::string_view charset = {})
    {
        return text(files().readFile(path, FileReadMode::Text, charset));
    }

    // gtest makes a new fixture object for each test, so no two tests share this folder.
    foundation::test::ScopedTempDir m_temp;
};

TEST_F(FileUtilsTest, PackagesAreSearchedInMountOrderBeforeTheBundle)
{
    // "same.txt" exists in both packages and in the bundle, each with its own text. The sizes
    // differ as well, so the expected 6 bytes show that the entry information also comes from the
    // first package.
    writeZip(m_temp / "a.zip", { { "same.txt", "from A" }, { "bom.txt", "\xEF\xBB\xBF" "bom" } });
    writeZip(m_temp / "b.zip", { { "same.txt", "from B, longer" }, { "only-b.txt", "only B" } });
    writeBundleFile("same.txt", "from bundle");
    writeBundleFile("bundle-only.txt", "bundle only");

    ASSERT_TRUE(files().addPackage(m_temp / "a.zip"));
    ASSERT_TRUE(files().addPackage(m_temp / "b.zip"));

    EXPECT_EQ(readText("same.txt"), "from A");
    EXPECT_EQ(text(files().readPackageFile("same.txt").value()), "from A");
    EXPECT_EQ(files().getPackageEntryInfo("same.txt").uncompressedSize, 6u);
    EXPECT_EQ(files().getPackageEntryInfo("same.txt").dosDateTime, test::kFixtureDosDateTime);
    EXPECT_EQ(readText("only-b.txt"), "only B");
    EXPECT_TRUE(files().hasPackageEntry("only-b.txt"));
    EXPECT_TRUE(files().isFileExist("only-b.txt"));
    EXPECT_EQ(readText("bundle-only.txt"), "bundle only");
    EXPECT_TRUE(files().isFileExist("bundle-only.txt"));
    // Package entries come back exactly as stored, even in text mode.
    EXPECT_EQ(readText("bom.txt"), "\xEF\xBB\xBF" "bom");
    // An absolute path is a file on disk, never a package entry.
    EXPECT_EQ(readText(bundle("same.txt")), "from bundle");

    // The bundle's copy was only hidden: without packages the same name reads from it, and a name
    // that existed only in b.zip is gone.
    files().removeAllPackages();
    EXPECT_EQ(readText("same.txt"), "from bundle");
    EXPECT_FALSE(files().isFileExist("only-b.txt"));
}

TEST_F(FileUtilsTest, MountsPackagesEncipheredWithThePackageKey)
{
    const std::string key = "package key";
    writeZip(m_temp / "plain.zip", { { "game.json", "{\"name\":\"demo\"}" } });
    // The cipher covers the finished zip file as a whole, not its entries one by one.
    const std::string plain = readBytes(m_temp / "plain.zip");
    writeBytes(m_temp / "enciphered.zip", encipher(plain, key));
    writeBundleFile("packs/enciphered.zip", encipher(plain, key));
    writeBundleFile("packs/plain.zip", plain);

    // Key and package must agree. The right key mounts the enciphered file from an absolute path
    // or from the bundle, a wrong key fails, and so does a plain zip while a key is set.
    const struct {
        const char* key;
        std::string path;
        bool mounts;
    } rows[] = {
        { "package key", m_temp / "enciphered.zip", true },
        { "package key", "packs/enciphered.zip", true },
        { "", "packs/plain.zip", true },
        { "", m_temp / "plain.zip", true },
        { "wrong key", m_temp / "enciphered.zip", false },
        { "", m_temp / "enciphered.zip", false },
        { "package key", m_temp / "plain.zip", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " + row.path);
        // The key is shared state that addPackage uses, so each row sets its own before mounting.
        files().setPackageKey(row.key);
        EXPECT_EQ(files().addPackage(row.path), row.mounts);
        EXPECT_EQ(readText("game.json"), row.mounts ? "{\"name\":\"demo\"}" : "");
        // Without this, "game.json" in a later row could come from an earlier row's package, and a
        // failed mount would still seem to read it.
        files().removeAllPackages();
    }
}

TEST_F(FileUtilsTest, MountsAPackageFromInsideAMountedPackage)
{
    writeZip(m_temp / "inner.zip", { { "inner.txt", "inside" } });
    writeZip(m_temp / "outer.zip", { { "sub/inner.zip", readBytes(m_temp / "inner.zip"), false } });

    ASSERT_TRUE(files().addPackage(m_temp / "outer.zip"));
    // No "sub/inner.zip" exists in the bundle, so the name can only be found through outer.zip,
    // which has to be mounted first. After that, "inner.txt" is found like an entry of any other
    // package.
    ASSERT_TRUE(files().addPackage("sub/inner.zip"));
    EXPECT_EQ(readText("inner.txt"), "inside");
}

// Workers read packages at the same time; an archive has one current entry,
// so the list must serialise them or entries come back mixed up.
TEST_F(FileUtilsTest, ConcurrentReadsFromOnePackageStayIntact)
{
    // Each entry has its own letter and its own length, 20000 to 20003 bytes, so a read that mixes
    // two entries or returns the wrong one cannot match.
    std::vector<test::ZipFixtureEntry> entries;
    for (int i = 0; i < 4; ++i)
        entries.push_back({ "entry" + std::to_string(i) + ".txt", std::string(20000 + i, static_cast<char>('a' + i)) });
    writeZip(m_temp / "shared.zip", entries);
    ASSERT_TRUE(files().addPackage(m_temp / "shared.zip"));

    // The threads only count mismatches, and the expectation is checked once on the main thread.
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> workers;
    for (const auto& entry : entries) {
        // Capturing by reference is sound here because entries is not changed while the workers
        // run, and both it and the counter outlive the joins below.
        workers.emplace_back([&entry, &wrong] {
            for (int round = 0; round < 100; ++round) {
                if (text(FileUtils::shared().readFile(entry.name, FileReadMode::Binary)) != entry.content)
                    ++wrong;
            }
        });
    }
    // A std::thread destroyed while still joinable ends the program, and the count is final only
    // after the last join.
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FileUtilsTest, MissingFilesAndUnreadablePackages)
{
    writeBytes(m_temp / "not-a-zip.zip", "plain text, not a zip");
    EXPECT_FALSE(files().addPackage(m_temp / "not-a-zip.zip"));
    EXPECT_FALSE(files().addPackage("missing.zip"));
    EXPECT_FALSE(files().addPackage(m_temp / "missing.zip"));

    for (const std::string path : { "missing.txt", "", "/no/such/file.txt" }) {
        SCOPED_TRACE(path);
        // readFile gives an empty buffer for a missing file, so it cannot tell missing from empty.
        // tryReadFile and readPackageFile report a missing name as no value.
        EXPECT_TRUE(files().readFile(path, FileReadMode::Binary).isEmpty());
        EXPECT_TRUE(files().readFile(path, FileReadMode::Text).isEmpty());
        EXPECT_FALSE(files().isFileExist(path));
        EXPECT_FALSE(files().isDirectoryExist(path));
    }
    EXPECT_FALSE(files().readPackageFile("missing.txt").has_value());
    EXPECT_FALSE(files().tryReadFile("missing.txt", FileReadMode::Binary).has_value());
    // A missing entry gives zeros instead of an error, so a size of 0 does not prove that an entry
    // exists; hasPackageEntry answers that.
    const ZipEntryInfo info = files().getPackageEntryInfo("missing.txt");
    EXPECT_EQ(info.uncompressedSize, 0u);
    EXPECT_EQ(info.dosDateTime, 0u);
}

TEST_F(FileUtilsTest, DamagedPackageEntriesFailTheReadInsteadOfReadingEmptyOrFromTheBundle)
{
    test::writeDamagedZip(m_temp / "damaged.zip", { { "good.txt", "intact" }, { "empty.txt", "" } });
    ASSERT_TRUE(files().addPackage(m_temp / "damaged.zip"));
    writeBundleFile("empty.txt", "from bundle");
    for (const std::string& name : test::kDamagedEntryNames) {
        // A readable copy in the bundle would turn up in the result if a damaged entry were
        // treated like a missing one. The expectations below require the read to fail instead.
        writeBundleFile(name, "from bundle");
        SCOPED_TRACE(name);
        EXPECT_TRUE(files().isFileExist(name));
        EXPECT_FALSE(files().readPackageFile(name).has_value());
        EXPECT_FALSE(files().tryReadFile(name, FileReadMode::Binary).has_value());
        EXPECT_FALSE(files().tryReadFile(name, FileReadMode::Text).has_value());
        EXPECT_TRUE(files().readFile(name, FileReadMode::Text).isEmpty());
    }
    // Damage to some entries does not spoil the others in the same archive.
    EXPECT_EQ(text(files().tryReadFile("good.txt", FileReadMode::Text).value()), "intact");
    // An intact empty entry is read as before: it leaves the name to the
    // bundle.
    EXPECT_EQ(text(files().tryReadFile("empty.txt", FileReadMode::Text).value()), "from bundle");
}

TEST_F(FileUtilsTest, TextReadsAreDecodedToUtf8)
{
    // Rows with zero bytes give their length, since the text would otherwise end at the first
    // zero. In the surrogate pair row, 3D D8 00 DE is read low byte first as 0xD83D 0xDE00, which
    // is U+1F600 and comes back as four UTF-8 bytes.
    const struct {
        const char* name;
        std::string bytes;
        const char* charset;
        std::string expected;
    } rows[] = {
        { "plain", "plain text", "", "plain text" },
        { "utf8 mark dropped", "\xEF\xBB\xBF" "caf\xC3\xA9", "", "caf\xC3\xA9" },
        { "utf8 mark wins over charset", "\xEF\xBB\xBF" "caf\xC3\xA9", "GBK", "caf\xC3\xA9" },
        { "only a utf8 mark", "\xEF\xBB\xBF", "", "" },
        { "utf16le", std::string("\xFF\xFE" "A\0\xE9\0", 6), "", "A\xC3\xA9" },
        { "utf16le surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "", "\xF0\x9F\x98\x80" },
        { "utf16be", std::string("\xFE\xFF\0A", 4), "", "A" },
        { "utf16be odd byte dropped", std::string("\xFE\xFF\0AB", 5), "", "A" },
        { "utf16be chinese", std::string("\xFE\xFF\x4E\x2D\x65\x87", 6), "", "\xE4\xB8\xAD\xE6\x96\x87" },
        { "lone utf16 mark", "\xFF\xFE", "", "" },
        { "two letters", "ab", "", "ab" },
        { "gbk", "\xD6\xD0\xCE\xC4", "GBK", "\xE4\xB8\xAD\xE6\x96\x87" },
        { "gb2312", "\xD6\xD0\xCE\xC4", "gb2312", "\xE4\xB8\xAD\xE6\x96\x87" },
        { "utf8 named in capitals", "\xE4\xB8\xAD", "UTF8", "\xE4\xB8\xAD" },
        { "utf-8 named", "\xE4\xB8\xAD", "Utf-8", "\xE4\xB8\xAD" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = std::string("text/") + row.name + ".txt";
        writeBundleFile(name, row.bytes);
        // The same file is read by its bundle name and by its absolute path, and both ways must
        // decode alike.
        for (const std::string& path : { name, bundle(name) }) {
            ByteBuffer result = files().readFile(path, FileReadMode::Text, row.charset);
            EXPECT_EQ(text(result), row.expected) << path;
            if (!result.isEmpty()) {
                // Looks one byte past the size on purpose: callers may use the text as a C string,
                // so the terminator has to be there without being counted.
                EXPECT_EQ(result.data()[result.size()], 0) << "a 0 byte follows the text";
            }
        }
        EXPECT_EQ(text(files().readFile(name, FileReadMode::Binary, row.charset)), row.bytes) << "binary reads stay raw";
    }
}

TEST_F(FileUtilsTest, FailedCharsetConversionIsLoggedAndKeepsTheBytes)
{
    // "odd" is three bytes, so UTF-16LE is left with half a unit at the end. In both rows the read
    // returns the original bytes and not an empty buffer.
    const struct {
        const char* charset;
        std::string bytes;
    } rows[] = {
        { "no-such-charset", "raw bytes" },
        { "UTF-16LE", "odd" }, // A known charset whose bytes do not decode.
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.charset);
        writeBundleFile("raw.txt", row.bytes);
        // Made anew for each row, so a message logged for the first charset cannot satisfy the
        // second.
        foundation::SystemLogCapture log;
        EXPECT_EQ(readText("raw.txt", row.charset), row.bytes);
        // The message is matched letter for letter and carries the name as the caller gave it, not
        // the resolved path.
        EXPECT_TRUE(log.contains(std::string("File raw.txt Covert to charset \"") + row.charset + "\" failed"));
    }
}

TEST_F(FileUtilsTest, WritesAppendsRenamesAndRemovesFiles)
{
    const std::string file = m_temp / "file.txt";
    ASSERT_TRUE(FileUtils::writeFile(file, "first", 5));
    EXPECT_EQ(readBytes(file), "first");
    // The new text is shorter than "first", so without truncation the file would hold "2ndst".
    ASSERT_TRUE(FileUtils::writeFile(file, "2nd", 3));
    EXPECT_EQ(readBytes(file), "2nd") << "writing truncates";
    ASSERT_TRUE(FileUtils::appendFile(file, "+more", 5));
    EXPECT_EQ(readBytes(file), "2nd+more");
    // Null is accepted when the size is zero, and the empty file is still created.
    ASSERT_TRUE(FileUtils::writeFile(m_temp / "empty.txt", nullptr, 0));
    EXPECT_TRUE(isRegularFile(m_temp / "empty.txt"));

    const std::string created = m_temp / "created-by-append.txt";
    ASSERT_TRUE(FileUtils::appendFile(created, "new", 3));
    EXPECT_EQ(readBytes(created), "new");

    // The arguments have to be refused before the file is opened for writing, because opening
    // would already empty it. The next check relies on that.
    EXPECT_FALSE(FileUtils::writeFile(file, nullptr, 3)) << "no bytes for a non-zero size";
    EXPECT_EQ(readBytes(file), "2nd+more");
    // writeFile does not create missing folders; makeParentDirectories does that.
    EXPECT_FALSE(FileUtils::writeFile(m_temp / "no/such/folder.txt", "x", 1));
    EXPECT_FALSE(FileUtils::appendFile("relative.txt", "x", 1));
    EXPECT_FALSE(fs::exists("relative.txt")) << "a relative append touches nothing";
    EXPECT_FALSE(FileUtils::appendFile("", "x", 1));

    const std::string renamed = m_temp / "renamed.txt";
    ASSERT_TRUE(FileUtils::renameFile(file, renamed));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readBytes(renamed), "2nd+more");
    EXPECT_FALSE(FileUtils::renameFile(file, renamed)) << "the source is gone";

    ASSERT_TRUE(FileUtils::removeFile(renamed));
    EXPECT_FALSE(fs::exists(renamed));
    EXPECT_FALSE(FileUtils::removeFile(renamed));
    fs::create_directories(m_temp / "full/inner");
    EXPECT_FALSE(FileUtils::removeFile(m_temp / "full")) << "a folder with contents stays";
    EXPECT_TRUE(FileUtils::removeFile(m_temp / "full/inner")) << "an empty folder goes";
}

TEST_F(FileUtilsTest, CreatesMissingFolders)
{
    writeBytes(m_temp / "a-file", "x");
    fs::create_directories(m_temp / "exists");
    // The result tells whether the folder is there afterwards, so one that already exists counts
    // as success. A regular file in the way fails, and so does a relative name without a slash,
    // which must leave the current directory untouched.
    const struct {
        std::string path;
        bool created;
    } rows[] = {
        { m_temp / "exists", true },
        { m_temp / "one", true },
        { m_temp / "deep/er/still/", true },
        { m_temp / "exists/child", true },
        { m_temp / "a-file/child", false },
        { "no-slash-at-all", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(FileUtils::createDirectories(row.path), row.created);
        EXPECT_EQ(isDirectoryPath(row.path), row.created);
    }
    EXPECT_FALSE(fs::exists("no-slash-at-all"));

    // Creates everything before the last component and never the file itself.
    EXPECT_TRUE(makeParentDirectories(m_temp / "parents/of/file.txt"));
    EXPECT_TRUE(isDirectoryPath(m_temp / "parents/of"));
    EXPECT_FALSE(fs::exists(m_temp / "parents/of/file.txt"));
    // A trailing slash does not make "slash" a parent: it is still the last component, so only
    // "trailing" is created.
    EXPECT_TRUE(makeParentDirectories(m_temp / "trailing/slash/"));
    EXPECT_TRUE(isDirectoryPath(m_temp / "trailing"));
    EXPECT_FALSE(fs::exists(m_temp / "trailing/slash"));
    // Nothing has to be created for a bare name or one directly under the root, which counts as
    // success.
    EXPECT_TRUE(makeParentDirectories("file.txt"));
    EXPECT_TRUE(makeParentDirectories("/file.txt"));
    EXPECT_FALSE(makeParentDirectories(""));
}

TEST_F(FileUtilsTest, RelativePathsNeverLeaveTheBundle)
{
    // The targets outside the bundle really exist, so a read that followed the path would return
    // "secret". The empty results therefore come from the containment rule and not from a missing
    // file.
    writeBytes(m_temp / "secret.txt", "secret");
    writeZip(m_temp / "outside.zip", { { "x.txt", "x" } });
    writeBundleFile("sub/inside.txt", "inside");
    fs::create_symlink(m_temp / "secret.txt", bundle("link-out.txt"));
    // Paths through this link contain no "..", so checking the text of a path is not enough: links
    // must be resolved before the result is compared with the bundle folder.
    fs::create_symlink(m_temp.path(), bundle("folder-out"));
    fs::create_symlink(bundle("sub/inside.txt"), bundle("link-in.txt"));

    for (const char* path : { "../secret.txt", "sub/../../secret.txt", "./../secret.txt", "link-out.txt",
             "folder-out/secret.txt" }) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(files().readFile(path, FileReadMode::Binary).isEmpty());
        EXPECT_FALSE(files().isFileExist(path));
    }
    // The parent of the bundle is an existing folder, so the answer false again comes from the
    // rule. Mounting a package by relative path follows it too.
    EXPECT_FALSE(files().isDirectoryExist(".."));
    EXPECT_FALSE(files().isDirectoryExist("folder-out"));
    EXPECT_FALSE(files().addPackage("../outside.zip"));

    EXPECT_EQ(readText("sub/inside.txt"), "inside");
    EXPECT_EQ(readText("link-in.txt"), "inside") << "a link that stays inside is fine";
    EXPECT_TRUE(files().isDirectoryExist("sub"));
    // Absolute paths are files on disk and stay allowed.
    EXPECT_EQ(readText(m_temp / "secret.txt"), "secret");
    // The same zip mounts by its absolute path, which shows that the earlier refusal was about the
    // path and not the archive.
    EXPECT_TRUE(files().addPackage(m_temp / "outside.zip"));
}

TEST_F(FileUtilsTest, WorkDirectoryKeepsATrailingSlash)
{
    const struct {
        std::string path;
        std::string expected;
    } rows[] = {
        { "/games/work", "/games/work/" },
        { "/games/work/", "/games/work/" },
        { "", "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        foundation::SystemLogCapture log;
        files().setWorkDirectory(row.path);
        EXPECT_EQ(files().getWorkDirectory(), row.expected);
        // The log shows the path as it was passed in, before a slash is added.
        EXPECT_TRUE(log.contains("work directory: " + row.path));
    }
    files().setWorkDirectory("/games/work");
    files().reset();
    EXPECT_EQ(files().getWorkDirectory(), "");
}

TEST_F(FileUtilsTest, SavesImagesAsNewFilesInThePhotoAlbumFolder)
{
    // The lengths are given in full: 8 signature bytes and 17 of text make 25, and 4 and 10 make
    // 14 for the JPEG.
    const std::string png("\x89PNG\r\n\x1a\n" "rest of a picture", 25);
    const std::string jpeg("\xFF\xD8\xFF\xE0 jpeg body", 14);
    // Saving the same name and bytes twice must leave two files, so the given name cannot decide
    // the name on disk.
    FileUtils::saveImageToPhotosAlbum("ignored/name.png", png.data(), png.size());
    FileUtils::saveImageToPhotosAlbum("ignored/name.png", png.data(), png.size());
    FileUtils::saveImageToPhotosAlbum("photo.jpg", jpeg.data(), jpeg.size());
    // The name ends in ".png" but the bytes are not an image, and it is the bytes that decide. The
    // call on the next line has no data at all. Neither may leave a file.
    FileUtils::saveImageToPhotosAlbum("text.png", "not an image", 12);
    FileUtils::saveImageToPhotosAlbum("null.png", nullptr, 10);

    const fs::path album = fs::path(foundation::libraryDirectory()) / "PhotoAlbum";
    std::vector<std::string> contents;
    for (const auto& entry : fs::directory_iterator(album)) {
        contents.push_back(readBytes(entry.path()));
        const std::string extension = entry.path().extension().string();
        EXPECT_TRUE(extension == ".png" || extension == ".jpg") << entry.path();
    }
    // Folders are listed in no particular order, so both lists are sorted before they are
    // compared. Equality also proves that the two rejected saves added nothing.
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected { png, png, jpeg };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
}

TEST(FilePrimitives, AbsolutePathsAndModificationTimes)
{
    EXPECT_TRUE(isAbsolutePath("/a"));
    EXPECT_FALSE(isAbsolutePath("a/b"));
    // The cast chooses the overload for C strings, which must accept null.
    EXPECT_FALSE(isAbsolutePath(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(isAbsolutePath(std::string_view()));

    foundation::test::ScopedTempDir temp;
    const std::string file = temp / "dated.txt";
    writeBytes(file, "x");
    // utimbuf holds the access time first and the modification time second. The two differ by 123
    // seconds, so returning the wrong one would fail the check.
    const utimbuf times { 1700000000, 1700000123 };
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    EXPECT_EQ(getModificationTime(file), 1700000123);
    // A missing file gives 0, the same value as a file dated at the epoch.
    EXPECT_EQ(getModificationTime(temp / "missing"), 0);
}

} // namespace
} // namespace ostrel
