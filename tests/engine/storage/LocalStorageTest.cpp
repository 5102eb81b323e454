/*
 * Checks which store a game gets and that the store gives its data back. LocalStorage derives an
 * identification from the runtime mode, the configured name, the package path and the entry URL,
 * and open then selects the backing store from it or from a database path. The open store, the
 * session map and the package path are reached through static calls, so the tests set options
 * before open and close one store before opening the next. Refused database paths still yield a
 * usable object, but one that keeps nothing.
 */
#include "engine/storage/LocalStorage.h"

#include "engine/base/StringMap.h"
#include "engine/storage/SqliteStorage.h"
#include "engine/storage/StorageFixture.h"
#include "engine/storage/UserDefaultsStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::listedKeys;

using LocalStorageTest = test::StorageTest;

TEST_F(LocalStorageTest, IdentificationFollowsTheRuntimeMode)
{
    const struct {
        std::optional<std::string> mode;
        std::optional<std::string> wxIdentification;
        std::string entryUrl;
        std::string expected;
    } rows[] = {
        { std::nullopt, "com.ostrel.demo", "https://Game.Example.COM:8080/play/index.html?x=1", "game.example.com:8080" },
        { "0", std::nullopt, "http://cdn.example.com/a/b/index.html", "cdn.example.com" },
        { "0", std::nullopt, "file:///games/demo/index.html", "" },
        { "0", std::nullopt, "index.html", "" },
        { "1", "com.ostrel.demo", "", "com.ostrel.demo" },
        { "2", "com.ostrel.demo", "http://cdn.example.com/index.html", "com.ostrel.demo" },
        { "2", std::nullopt, "http://cdn.example.com/index.html", "" },
        // The runtime takes only 1 and 2 from the option; anything else runs mode 0.
        { "3", "com.ostrel.demo", "http://cdn.example.com/index.html", "cdn.example.com" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("mode " + row.mode.value_or("absent") + ", entry " + row.entryUrl);
        // A row without a mode or name must find the option absent, not left over from the row
        // before.
        clearOptions();
        if (row.mode)
            setOption("runtime.mode", *row.mode);
        if (row.wxIdentification)
            setOption("wx.identification", *row.wxIdentification);
        EXPECT_EQ(LocalStorage::identification(row.entryUrl), row.expected);

        // Without a database option, the store is the identification's suite.
        auto* storage = dynamic_cast<UserDefaultsStorage*>(LocalStorage::open(row.entryUrl));
        // The cast gives null for another kind of store as well as for none, so this checks the
        // type and guards the call below.
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(storage->suiteName(), UserDefaultsStorage::suiteNameFor(row.expected));
        EXPECT_EQ(LocalStorage::current(), storage);
        LocalStorage::close();
        EXPECT_EQ(LocalStorage::current(), nullptr);
    }
}

// Games run from zip packages without "wx.identification" keep a store per
// package, as sites do, never the one store of the empty identification.
TEST_F(LocalStorageTest, EachPackageOfRuntimeModeTwoKeepsItsOwnStore)
{
    setOption("runtime.mode", "2");
    LocalStorage::setEntryPackagePath(m_temp / "games/first.zip");
    // Both packages use the same entry URL, so only the package path can tell their stores apart.
    const std::string first = LocalStorage::identification("http://local/index.html");
    ASSERT_TRUE(LocalStorage::open("http://local/index.html")->setItem("score", "first"));
    LocalStorage::close();

    // The same package named by another path text is the same game.
    LocalStorage::setEntryPackagePath(m_temp / "games/../games/./first.zip");
    // The path is normalized before it is used: "games/../games/./first.zip" comes down to
    // "games/first.zip".
    EXPECT_EQ(LocalStorage::identification("http://local/index.html"), first);

    LocalStorage::setEntryPackagePath(m_temp / "games/second.zip");
    const std::string second = LocalStorage::identification("http://local/index.html");
    EXPECT_NE(second, first);
    EXPECT_TRUE(second.starts_with("package-")) << second;
    // The first package stored this key, so finding a value here would mean that the two share a
    // store.
    EXPECT_EQ(LocalStorage::open("http://local/index.html")->getItem("score"), std::nullopt);
    LocalStorage::close();
    EXPECT_FALSE(fs::exists(suiteFile("%empty")));

    // A named identification still wins.
    setOption("wx.identification", "com.ostrel.demo");
    EXPECT_EQ(LocalStorage::identification("http://local/index.html"), "com.ostrel.demo");
    // The package path is set by a static call and is not tied to the open store, so it is emptied
    // here for the tests that follow.
    LocalStorage::setEntryPackagePath("");
}

TEST_F(LocalStorageTest, SessionStorageIsKeptPerIdentificationForTheProcess)
{
    setOption("runtime.mode", "1");
    setOption("wx.identification", "session.first");
    // Mode 1 takes its name from the option, so the entry URL may be empty.
    LocalStorage::open("");
    StringMap* first = LocalStorage::currentSessionStorage();
    ASSERT_NE(first, nullptr);
    first->set("turn", "1");
    first->set("turn", "2");
    LocalStorage::close();
    // close only detaches the session map from the current game. The map itself lives on, which is
    // why the pointer may be compared and used again below.
    EXPECT_EQ(LocalStorage::currentSessionStorage(), nullptr);

    setOption("wx.identification", "session.second");
    LocalStorage::open("");
    StringMap* second = LocalStorage::currentSessionStorage();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->get("turn"), std::nullopt) << "another game sees its own empty map";
    second->set("turn", "9");
    LocalStorage::close();

    setOption("wx.identification", "session.first");
    LocalStorage::open("");
    // The same address comes back, so this is the earlier map and not a copy; it also makes the
    // reads through the old pointer valid.
    ASSERT_EQ(LocalStorage::currentSessionStorage(), first);
    EXPECT_EQ(first->get("turn"), "2") << "values survive a stop and a new start";
    first->remove("turn");
    EXPECT_EQ(first->get("turn"), std::nullopt);
    first->set("a", "1");
    first->clear();
    EXPECT_EQ(first->size(), 0u);
}

TEST_F(LocalStorageTest, DatabasePathsOutsideTheWorkDirectoryAreRefused)
{
    const std::string outside = m_temp / "outside.db";
    // Only a path segment that is exactly ".." climbs: "my..game.db" and a folder named "..." are
    // ordinary names. "saves/.." leads back to the work directory and leaves no file to open. The
    // length 24 covers 7 characters, the NUL and 16 more; without it the text would end at the NUL
    // and look like a plain "game.db".
    const struct {
        std::string path;
        bool accepted;
    } rows[] = {
        { outside, false },
        { "../outside.db", false },
        { "saves/../../outside.db", false },
        { "saves/..", false },
        { "..", false },
        { "", false },
        { std::string("game.db\0../../outside.db", 24), false },
        { "./saves/my..game.db", true },
        { "saves/.../game.db", true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("localStorageDb \"" + row.path + "\"");
        // A refusal logged for an earlier row would otherwise make an accepted row fail.
        m_log.clear();
        LocalStorage& storage = openDatabase(row.path);
        storage.setItem("key", "value");
        // A refused store takes the write without complaint and drops it, so the caller sees a
        // missing value, not an error.
        EXPECT_EQ(storage.getItem("key"), row.accepted ? std::optional<std::string>("value") : std::nullopt);
        EXPECT_EQ(logged("ERROR:LocalStorage: refusing the localStorageDb path"), !row.accepted);
        if (!row.accepted) {
            EXPECT_EQ(storage.getItemKeyList(), "");
        }
        LocalStorage::close();
        EXPECT_FALSE(fs::exists(outside));
    }
    // The folders in the accepted paths did not have to exist beforehand.
    EXPECT_TRUE(fs::is_regular_file(workDirectory() + "saves/my..game.db"));
    EXPECT_TRUE(fs::is_regular_file(workDirectory() + "saves/.../game.db"));
}

TEST_F(LocalStorageTest, DatabasePathIsRefusedWithoutAWorkDirectory)
{
    // Takes back the work directory the fixture set, leaving nothing to resolve the path against.
    FileUtils::shared().reset();
    LocalStorage& storage = openDatabase("game.db");
    EXPECT_TRUE(logged("ERROR:LocalStorage: refusing the localStorageDb path \"game.db\": no work directory is set"));
    storage.setItem("key", "value");
    EXPECT_EQ(storage.getItem("key"), std::nullopt);
    // A relative path would otherwise land in the current directory of the process.
    EXPECT_FALSE(fs::exists("game.db"));
}

// Both stores keep every text byte for byte, and neither reads a text as
// part of a statement.
enum class Store { Database, UserDefaults };

// Runs each test once per store kind; openStore turns the parameter into the store, so the tests
// can reopen the same one by calling it again.
class StoredTextsTest : public test::StorageTest, public testing::WithParamInterface<Store> {
protected:
    LocalStorage& openStore()
    {
        return GetParam() == Store::Database ? openDatabase("texts.db") : openUserDefaults("texts.example.com");
    }
};

TEST_P(StoredTextsTest, KeysAndValuesComeBackUnchanged)
{
    // The texts hold quotes, pieces of statements, parameter markers such as ?1 and :name, UTF-8
    // and an empty value. The lengths 7 and 9 count the NUL inside the text, which would otherwise
    // end it after "nul".
    const struct {
        std::string key;
        std::string value;
    } rows[] = {
        { "it's", "{\"note\":\"it's mine\"}" },
        { "\"quoted\"", "say \"hi\"\n\ttab\\back" },
        { "x'); DROP TABLE data; --", "' OR '1'='1" },
        { "名字", "玩家一号 🎮 ümlaut" },
        { "%", "?1 ?2 :name @name $name" },
        { std::string("nul\0key", 7), std::string("nul\0value", 9) },
        { "blank", "" },
    };
    {
        LocalStorage& storage = openStore();
        // Everything is written before anything is read, so a key that overwrote another one would
        // show.
        for (const auto& row : rows)
            storage.setItem(row.key, row.value);
        for (const auto& row : rows)
            EXPECT_EQ(storage.getItem(row.key), row.value) << "key " << row.key;
    }
    LocalStorage::close();

    // A second store object has to find the texts again, which rules out values held only in the
    // memory of the first.
    LocalStorage& storage = openStore();
    for (const auto& row : rows)
        EXPECT_EQ(storage.getItem(row.key), row.value) << "after reopening, key " << row.key;
    if (GetParam() == Store::Database) {
        std::vector<std::string> keys = listedKeys(storage.getItemKeyList());
        std::vector<std::string> expected;
        for (const auto& row : rows)
            expected.push_back(row.key);
        // No order is promised for the key list, so both sides are sorted before they are
        // compared.
        std::sort(keys.begin(), keys.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected);
    }
    EXPECT_FALSE(logged("ERROR:SqliteStorage"));
}

// With an empty prefix the test names start at the suite and end in "/Database" or
// "/UserDefaults"; gtest needs these suffixes to be unique.
INSTANTIATE_TEST_SUITE_P(, StoredTextsTest, testing::Values(Store::Database, Store::UserDefaults),
    [](const testing::TestParamInfo<Store>& info) { return info.param == Store::Database ? "Database" : "UserDefaults"; });

} // namespace
} // namespace ostrel
