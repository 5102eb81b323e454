/*
 * Checks Keychain through the files it leaves: items persist, stay private and keep their order,
 * and a set that no longer opens is put aside. A second Keychain on the same folder stands for a
 * restart, since it can know only what was stored. The first test uses the default folder beneath
 * the home directory, the others pass their own. Items and key lie in separate files, and losing
 * either makes the items unreadable.
 */
#include "os/foundation/Keychain.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace foundation {
namespace {

using test::ScopedTempDir;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// When stat fails this records a failure and returns 0 from the zeroed struct, so the caller's
// comparison fails too.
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
        // The scope ends this Keychain before the next is made, so nothing can pass between them
        // in memory.
        Keychain keychain;
        ASSERT_TRUE(keychain.write("service", "account", bytesOf("6D92078A-secret")));
        ASSERT_TRUE(keychain.write("service", "other", bytesOf("second")));
        ASSERT_TRUE(keychain.write("service", "account", bytesOf("replaced")));
    }
    Keychain restarted;
    EXPECT_EQ(restarted.read("service", "account"), bytesOf("replaced"));
    EXPECT_EQ(restarted.read("service", "other"), bytesOf("second"));
    // Service and account are not interchangeable: the swapped pair names another item.
    EXPECT_FALSE(restarted.read("account", "service"));
    EXPECT_TRUE(restarted.remove("service", "other"));
    // Asked of a new Keychain, to show that the removal reached the disk.
    EXPECT_FALSE(Keychain().read("service", "other"));

    const std::string folder = libraryDirectory() + "/Keychain";
    EXPECT_EQ(restarted.folder(), folder);
    for (const char* name : { Keychain::kItemsFileName, Keychain::kKeyFileName })
        EXPECT_EQ(modeOf(folder + "/" + name), 0600u) << name;
    FileError error;
    auto items = readFileContents(folder + "/" + Keychain::kItemsFileName, error);
    ASSERT_TRUE(items);
    // A value stored as it stands would be found here.
    EXPECT_EQ(items->find("replaced"), std::string::npos);
    // The setting would outlive this test and its temporary home.
    setHomeDirectory("");
}

TEST(KeychainTest, AServiceListsItsAccountsInTheOrderTheyWereFirstWritten)
{
    ScopedTempDir folder("keychain");
    Keychain keychain(folder.path());
    for (const char* account : { "zed", "amy", "mia" })
        ASSERT_TRUE(keychain.write("passwords", account, bytesOf("secret")));
    ASSERT_TRUE(keychain.write("device", "id", bytesOf("uuid")));
    // Rewriting amy keeps its second place, and a new Keychain lists the same order, so the order
    // is stored with the items.
    ASSERT_TRUE(keychain.write("passwords", "amy", bytesOf("changed")));
    EXPECT_EQ(Keychain(folder.path()).accounts("passwords"), (std::vector<std::string> { "zed", "amy", "mia" }));
    keychain.remove("passwords", "zed");
    EXPECT_EQ(keychain.accounts("passwords"), (std::vector<std::string> { "amy", "mia" }));
    EXPECT_TRUE(keychain.accounts("none").empty());
}

// Items that no longer open are kept aside, byte for byte, and the keychain
// goes on empty: reads find nothing and writes start a new set.
TEST(KeychainTest, ItemsThatDoNotOpenAreMovedAsideAndTheKeychainStartsEmpty)
{
    // apply damages the stored files behind the Keychain's back, given both paths.
    struct Fault {
        const char* name;
        std::function<void(const std::string& keyPath, const std::string& itemsPath)> apply;
    };
    const Fault faults[] = {
        { "wrong key", [](const std::string& keyPath, const std::string&) {
             FileError error;
             // An ASSERT inside a lambda returns from the lambda alone, so after a failure here
             // the test body still runs on.
             ASSERT_TRUE(writeFileAtomically(keyPath, std::string(32, 'k'), error));
         } },
        { "missing key", [](const std::string& keyPath, const std::string&) { std::filesystem::remove(keyPath); } },
        { "flipped byte", [](const std::string&, const std::string& itemsPath) {
             FileError error;
             auto sealed = readFileContents(itemsPath, error);
             ASSERT_TRUE(sealed);
             (*sealed)[sealed->size() / 2] ^= 1;
             ASSERT_TRUE(writeFileAtomically(itemsPath, *sealed, error));
         } },
        { "cut short", [](const std::string&, const std::string& itemsPath) {
             FileError error;
             ASSERT_TRUE(writeFileAtomically(itemsPath, "short", error));
         } },
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        ScopedTempDir folder("keychain");
        Keychain keychain(folder.path());
        ASSERT_TRUE(keychain.write("s", "a", bytesOf("value")));
        const std::string keyPath = folder / Keychain::kKeyFileName;
        const std::string itemsPath = folder / Keychain::kItemsFileName;
        fault.apply(keyPath, itemsPath);
        FileError error;
        // Read after the damage and before the Keychain looks, to compare with the copy set aside.
        auto damaged = readFileContents(itemsPath, error);
        ASSERT_TRUE(damaged);

        SystemLogCapture log;
        // The object that wrote the item no longer returns it, so a read depends on the files and
        // not on what was written earlier.
        EXPECT_FALSE(keychain.read("s", "a"));
        EXPECT_TRUE(log.contains("Keychain ERROR"));
        EXPECT_EQ(readFileContents(folder / Keychain::kDamagedFileName, error), damaged);
        // The items file was moved, not copied, which leaves its name free for the new set.
        EXPECT_FALSE(std::filesystem::exists(itemsPath));

        ASSERT_TRUE(keychain.write("s", "b", bytesOf("new")));
        EXPECT_EQ(Keychain(folder.path()).read("s", "b"), bytesOf("new"));
        // Only b is listed: the new set does not bring back a from the damaged file.
        EXPECT_EQ(keychain.accounts("s"), std::vector<std::string> { "b" });
    }
}

} // namespace
} // namespace foundation
