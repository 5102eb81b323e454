#include "os/foundation/Keychain.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/Sandbox.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace foundation {
namespace {

using test::ScopedTempDir;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST(KeychainTest, ItemsSurviveARestartInPrivateFilesThatHoldNoPlaintext)
{
    ScopedTempDir home("keychain");
    setHomeDirectory(home.path());
    {
        Keychain keychain;
        ASSERT_TRUE(keychain.write("service", "account", bytesOf("6D92078A-secret")));
        ASSERT_TRUE(keychain.write("service", "other", bytesOf("second")));
        ASSERT_TRUE(keychain.write("service", "account", bytesOf("replaced")));
    }
    Keychain restarted;
    EXPECT_EQ(restarted.read("service", "account"), bytesOf("replaced"));
    EXPECT_EQ(restarted.read("service", "other"), bytesOf("second"));
    EXPECT_FALSE(restarted.read("account", "service"));
    EXPECT_TRUE(restarted.remove("service", "other"));
    EXPECT_FALSE(Keychain().read("service", "other"));

    const std::string folder = libraryDirectory() + "/Keychain";
    EXPECT_EQ(restarted.folder(), folder);
    for (const char* name : { Keychain::kItemsFileName, Keychain::kKeyFileName })
        EXPECT_EQ(modeOf(folder + "/" + name), 0600u) << name;
    FileError error;
    auto items = readFileContents(folder + "/" + Keychain::kItemsFileName, error);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->find("replaced"), std::string::npos);
    setHomeDirectory("");
}

TEST(KeychainTest, AWrongOrMissingKeyFileReadsNothingAndLeavesTheItemsAsTheyAre)
{
    ScopedTempDir folder("keychain");
    Keychain keychain(folder.path());
    ASSERT_TRUE(keychain.write("s", "a", bytesOf("value")));
    FileError error;
    const std::string keyPath = folder / Keychain::kKeyFileName;
    const std::string itemsPath = folder / Keychain::kItemsFileName;
    auto goodKey = readFileContents(keyPath, error);
    auto sealedItems = readFileContents(itemsPath, error);
    ASSERT_TRUE(goodKey && sealedItems);

    ASSERT_TRUE(writeFileAtomically(keyPath, std::string(32, 'k'), error));
    EXPECT_FALSE(keychain.read("s", "a"));
    EXPECT_FALSE(keychain.write("s", "b", bytesOf("new")));
    std::filesystem::remove(keyPath);
    EXPECT_FALSE(keychain.read("s", "a"));
    EXPECT_FALSE(keychain.write("s", "b", bytesOf("new")));
    EXPECT_EQ(readFileContents(itemsPath, error), sealedItems);

    ASSERT_TRUE(writeFileAtomically(keyPath, *goodKey, error));
    EXPECT_EQ(keychain.read("s", "a"), bytesOf("value"));
}

} // namespace
} // namespace foundation
