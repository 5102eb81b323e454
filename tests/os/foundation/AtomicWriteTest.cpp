/*
 * Puts both overloads of writeFileAtomically through the same two checks: a replacement that
 * succeeds and one cut short by a full disk. Each Writer row wraps an overload in a common
 * signature, so each TEST_P body runs once per row through GetParam(). The failure hook is set by
 * a free function and would outlive the test that sets it, so the fixture clears it after each
 * test.
 */
#include "os/foundation/FileIO.h"
#include "os/foundation/RootFolder.h"

#include "os/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace foundation {
namespace {

namespace fs = std::filesystem;

// Both ways of replacing a file: by its path and beneath a folder held open.
struct Writer {
    const char* name;
    std::function<bool(const std::string& folder, const std::string& name, const std::string& contents, FileError&)> write;
};

const Writer kWriters[] = {
    { "by path",
        [](const std::string& folder, const std::string& name, const std::string& contents, FileError& error) {
            return writeFileAtomically(folder + "/" + name, contents, error, 0640);
        } },
    { "beneath a root",
        [](const std::string& folder, const std::string& name, const std::string& contents, FileError& error) {
            // The folder is opened anew for each write, and the name stays relative to it.
            return writeFileAtomically(RootFolder::open(folder), name, contents, error, 0640);
        } },
};

class AtomicWriteTest : public ::testing::TestWithParam<Writer> {
protected:
    // The hook captures a local vector by reference, so it has to be gone before another test
    // writes. TearDown also runs when an ASSERT ends the test early.
    void TearDown() override { setWriteFailureHookForTesting({}); }

    // Lists hidden entries too, so a leftover temporary file shows up whatever its name. The order
    // is unspecified, which is harmless while a single name is expected.
    std::vector<std::string> namesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_temp.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    test::ScopedTempDir m_temp;
};

TEST_P(AtomicWriteTest, ReplacesTheFileWholeWithTheModeAskedAndLeavesNothingBeside)
{
    test::writeTextFile(m_temp / "save.dat", "old contents");
    FileError error;
    ASSERT_TRUE(GetParam().write(m_temp.path(), "save.dat", "new", error)) << error.message;
    EXPECT_EQ(test::readTextFile(m_temp / "save.dat"), "new");
    struct stat status {};
    ASSERT_EQ(::stat((m_temp / "save.dat").c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(namesInFolder(), std::vector<std::string> { "save.dat" });
}

// A full disk that stops the write after 4 KB of a new 400 KB text: the old
// 400 KB file reads back whole, the error says why, and no temporary file is
// left behind.
TEST_P(AtomicWriteTest, AFullDiskKeepsTheOldFileWholeAndRemovesTheTemporaryOne)
{
    const std::string old(400 * 1024, 'o');
    test::writeTextFile(m_temp / "big.txt", old);
    std::vector<std::string> seen;
    setWriteFailureHookForTesting([&](std::string_view path) -> std::optional<WriteFailure> {
        seen.emplace_back(path);
        return WriteFailure { ENOSPC, 4096 };
    });
    FileError error;
    EXPECT_FALSE(GetParam().write(m_temp.path(), "big.txt", std::string(400 * 1024, 'n'), error));
    EXPECT_EQ(error.code, ENOSPC);
    EXPECT_NE(error.message.find("No space left on device"), std::string::npos) << error.message;
    // An ASSERT, because seen[0] below needs the element to exist.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].ends_with("big.txt")) << seen[0];
    // Comparing inside EXPECT_TRUE keeps two 400 KB strings out of a failure report.
    EXPECT_TRUE(test::readTextFile(m_temp / "big.txt") == old);
    EXPECT_EQ(namesInFolder(), std::vector<std::string> { "big.txt" });

    // A new file that cannot be written is not made at all.
    EXPECT_FALSE(GetParam().write(m_temp.path(), "fresh.txt", "x", error));
    EXPECT_EQ(namesInFolder(), std::vector<std::string> { "big.txt" });
}

INSTANTIATE_TEST_SUITE_P(BothWays, AtomicWriteTest, ::testing::ValuesIn(kWriters),
    [](const ::testing::TestParamInfo<Writer>& info) {
        // Test names may not contain spaces, hence the mapping. Any name but "by path" becomes
        // BeneathARoot, so a third row would need its own case to avoid a duplicate.
        return std::string(info.param.name) == "by path" ? std::string("ByPath") : std::string("BeneathARoot");
    });

} // namespace
} // namespace foundation
