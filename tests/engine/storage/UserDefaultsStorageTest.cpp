#include "engine/storage/UserDefaultsStorage.h"

#include "engine/storage/StorageFixture.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using UserDefaultsStorageTest = test::StorageTest;

TEST_F(UserDefaultsStorageTest, StoresReplacesRemovesAndClearsItems)
{
    LocalStorage& storage = openUserDefaults("com.ostrel.demo");
    storage.setItem("level", "1");
    storage.setItem("name", "Ada");
    storage.setItem("level", "2");
    EXPECT_EQ(storage.getItem("level"), "2");
    EXPECT_EQ(storage.getItem("never set"), std::nullopt);

    storage.removeItem("level");
    storage.removeItem("not there");
    EXPECT_EQ(storage.getItem("level"), std::nullopt);
    EXPECT_EQ(storage.getItem("name"), "Ada");

    storage.setItem("level", "3");
    storage.clear();
    EXPECT_EQ(storage.getItem("name"), std::nullopt);
    EXPECT_EQ(storage.getItem("level"), std::nullopt);
    LocalStorage::close();
    EXPECT_EQ(openUserDefaults("com.ostrel.demo").getItem("name"), std::nullopt) << "the clear was saved";
}

TEST_F(UserDefaultsStorageTest, ItemsOutliveCloseAndReopenInTheIdentificationsSuite)
{
    openUserDefaults("com.ostrel.demo").setItem("score", "42");
    LocalStorage::close();
    EXPECT_TRUE(fs::is_regular_file(suiteFile("com.ostrel.demo")));

    EXPECT_EQ(openUserDefaults("com.ostrel.demo").getItem("score"), "42");
    LocalStorage::close();
    EXPECT_EQ(openUserDefaults("com.ostrel.other").getItem("score"), std::nullopt) << "suites are kept apart";
}

// A full disk refuses the item: setItem says so, and the key keeps its old
// value (or stays missing) now and after the store is opened again, for keys
// in either suite.
TEST_F(UserDefaultsStorageTest, AnItemTheDiskCannotTakeKeepsTheOldValueInMemoryAndOnDisk)
{
    const std::string loneSurrogateKey = "\xED\xA0\x80 key";
    {
        LocalStorage& storage = openUserDefaults("com.ostrel.demo");
        ASSERT_TRUE(storage.setItem("score", "1"));
        ASSERT_TRUE(storage.setItem(loneSurrogateKey, "1"));
        foundation::setWriteFailureHookForTesting(
            [](std::string_view) { return std::optional<foundation::WriteFailure>({ ENOSPC, 10 }); });
        EXPECT_FALSE(storage.setItem("score", "2"));
        EXPECT_FALSE(storage.setItem("new", "x"));
        EXPECT_FALSE(storage.setItem(loneSurrogateKey, "2"));
        foundation::setWriteFailureHookForTesting({});
        EXPECT_EQ(storage.getItem("score"), "1");
        EXPECT_EQ(storage.getItem("new"), std::nullopt);
        EXPECT_EQ(storage.getItem(loneSurrogateKey), "1");
        EXPECT_TRUE(logged("cannot save settings")) << "the reason is logged";
        LocalStorage::close();
    }
    LocalStorage& reopened = openUserDefaults("com.ostrel.demo");
    EXPECT_EQ(reopened.getItem("score"), "1");
    EXPECT_EQ(reopened.getItem("new"), std::nullopt);
    EXPECT_EQ(reopened.getItem(loneSurrogateKey), "1");
    EXPECT_TRUE(reopened.setItem("score", "3")) << "space again: items are stored again";
    EXPECT_EQ(reopened.getItem("score"), "3");
}

TEST_F(UserDefaultsStorageTest, KeyListNamesEveryTextItemIncludingKeysWithLoneSurrogates)
{
    {
        // Another writer of the same suite, storing a number: not an item.
        foundation::UserDefaults suite("com.ostrel.demo");
        suite.setObject("count", 7);
    }
    LocalStorage& storage = openUserDefaults("com.ostrel.demo");
    const std::string loneSurrogate = "k\xED\xA0\x80"; // "k" and U+D800 alone, as the script's text encodes it
    storage.setItem("level", "1");
    storage.setItem("名字", "Ada");
    storage.setItem(loneSurrogate, "x");
    std::vector<std::string> keys = test::listedKeys(storage.getItemKeyList());
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> expected = { "level", "名字", loneSurrogate };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);

    storage.removeItem(loneSurrogate);
    storage.clear();
    EXPECT_TRUE(test::listedKeys(storage.getItemKeyList()).empty());
}

TEST_F(UserDefaultsStorageTest, ValuesThatAreNotTextsAreMissing)
{
    {
        // Another writer of the same suite, storing a number.
        foundation::UserDefaults suite("com.ostrel.demo");
        suite.setObject("count", 7);
    }
    LocalStorage& storage = openUserDefaults("com.ostrel.demo");
    EXPECT_EQ(storage.getItem("count"), std::nullopt);
    // The platform's registered defaults are not the game's items either.
    EXPECT_EQ(storage.getItem("AppleLanguages"), std::nullopt);
}

TEST_F(UserDefaultsStorageTest, SuitesOfEarlierVersionsReadBackAndKeepTheirForm)
{
    // A suite as earlier builds wrote it: every value a JSON string.
    fs::create_directories(fs::path(suiteFile("com.ostrel.demo")).parent_path());
    foundation::test::writeTextFile(suiteFile("com.ostrel.demo"), R"({"name": "Ada \u2603 \ud83d\ude00", "\u96ea": "42"})");
    LocalStorage& storage = openUserDefaults("com.ostrel.demo");
    EXPECT_EQ(storage.getItem("name"), "Ada \xe2\x98\x83 \xf0\x9f\x98\x80");
    EXPECT_EQ(storage.getItem("\xe9\x9b\xaa"), "42");

    // Texts that plain UTF-8 cannot carry (here "x", a lone high surrogate
    // and "y") take the other forms; the texts already there stay strings.
    const std::string lone = "x\xed\xa0\x80y";
    storage.setItem("odd", lone);
    storage.setItem(lone, "under an odd key");
    LocalStorage::close();
    const nlohmann::json suite = nlohmann::json::parse(foundation::test::readTextFile(suiteFile("com.ostrel.demo")));
    EXPECT_EQ(suite.at("name"), "Ada \xe2\x98\x83 \xf0\x9f\x98\x80");
    EXPECT_EQ(suite.at("odd"), nlohmann::json::parse(R"({"utf16": [120, 55296, 121]})"));
    const nlohmann::json keys = nlohmann::json::parse(foundation::test::readTextFile(suiteFile("com.ostrel.demo%keys")));
    EXPECT_EQ(keys, nlohmann::json::parse(R"({"0078d8000079": "under an odd key"})"));

    LocalStorage& reopened = openUserDefaults("com.ostrel.demo");
    EXPECT_EQ(reopened.getItem("odd"), lone);
    EXPECT_EQ(reopened.getItem(lone), "under an odd key");
    EXPECT_EQ(reopened.getItem("xy"), std::nullopt) << "the surrogate is part of the key";
}

TEST_F(UserDefaultsStorageTest, EveryIdentificationGetsAPlainFileSuiteOfItsOwn)
{
    const struct {
        std::string identification;
        std::string suite;
    } rows[] = {
        { "game.example.com:8080", "game.example.com:8080" },
        { "com.ostrel.游戏", "com.ostrel.游戏" },
        { "", "%empty" },
        { ".", "%2E" },
        { "..", "%2E%2E" },
        { "a/b", "a%2Fb" },
        { "../../etc", "..%2F..%2Fetc" },
        { "a%2Fb", "a%252Fb" },
        { std::string("a\0b", 3), "a%00b" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("identification \"" + row.identification + "\"");
        EXPECT_EQ(UserDefaultsStorage::suiteNameFor(row.identification), row.suite);

        // The suite is written where its name says and read back later.
        openUserDefaults(row.identification).setItem("who", row.identification);
        LocalStorage::close();
        EXPECT_TRUE(fs::is_regular_file(suiteFile(row.suite)));
        EXPECT_EQ(openUserDefaults(row.identification).getItem("who"), row.identification);
        LocalStorage::close();
    }
}

} // namespace
} // namespace ostrel
