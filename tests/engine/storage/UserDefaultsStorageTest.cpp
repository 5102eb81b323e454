#include "engine/storage/UserDefaultsStorage.h"

#include "engine/storage/StorageFixture.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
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

// Counts the atomic writes of each file while it is set, and fails them with
// a full disk while `full` is true. Writes run on the store's writer thread.
class WriteRecorder {
public:
    WriteRecorder()
    {
        foundation::setWriteFailureHookForTesting([this](std::string_view path) -> std::optional<foundation::WriteFailure> {
            std::lock_guard lock(m_mutex);
            ++m_writes[std::string(path)];
            if (m_full)
                return foundation::WriteFailure { ENOSPC, 10 };
            return std::nullopt;
        });
    }
    ~WriteRecorder() { foundation::setWriteFailureHookForTesting({}); }

    int writesOf(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        return m_writes[path];
    }
    void setFull(bool full)
    {
        std::lock_guard lock(m_mutex);
        m_full = full;
    }
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_writes.clear();
    }

private:
    std::mutex m_mutex;
    std::map<std::string, int> m_writes;
    bool m_full = false;
};

// The suite's file as a JSON object; an empty object when there is none.
nlohmann::json storedSuite(const std::string& path)
{
    if (!fs::exists(path))
        return nlohmann::json::object();
    return nlohmann::json::parse(foundation::test::readTextFile(path));
}

// A frame's changes, however many, reach the file in one write, and only when
// the frame hands them over; once the next frame has handed its own over,
// they are on disk. clear() writes each suite once, whatever it held.
TEST_F(UserDefaultsStorageTest, TheChangesOfAFrameAreWrittenOnceAndOnDiskByTheFrameAfterNext)
{
    const std::string main = suiteFile("com.ostrel.demo");
    const std::string keys = suiteFile("com.ostrel.demo%keys");
    WriteRecorder writes;
    LocalStorage& storage = openUserDefaults("com.ostrel.demo");
    for (int item = 0; item < 50; ++item)
        ASSERT_TRUE(storage.setItem("item " + std::to_string(item), "first"));
    ASSERT_TRUE(storage.setItem("item 0", "second"));
    storage.removeItem("item 1");
    ASSERT_TRUE(storage.setItem("\xED\xA0\x80", "lone"));
    EXPECT_FALSE(fs::exists(main)) << "nothing is written before the frame ends";
    EXPECT_EQ(storage.getItem("item 0"), "second");

    LocalStorage::writeCurrentFrameChanges(); // frame N ends
    ASSERT_TRUE(storage.setItem("item 2", "next frame"));
    LocalStorage::writeCurrentFrameChanges(); // frame N+1 ends, after frame N's write
    const nlohmann::json suite = storedSuite(main);
    EXPECT_EQ(suite.size(), 49u);
    EXPECT_EQ(suite.value("item 0", ""), "second");
    EXPECT_FALSE(suite.contains("item 1"));
    EXPECT_EQ(storedSuite(keys), nlohmann::json::parse(R"({"d800": "lone"})"));
    LocalStorage::writeCurrentChangesNow();
    EXPECT_EQ(writes.writesOf(main), 2) << "one write for each frame that changed the suite";
    EXPECT_EQ(writes.writesOf(keys), 1);

    writes.reset();
    storage.clear();
    LocalStorage::writeCurrentFrameChanges();
    LocalStorage::writeCurrentFrameChanges();
    EXPECT_EQ(storedSuite(main), nlohmann::json::object());
    EXPECT_EQ(storedSuite(keys), nlohmann::json::object());
    EXPECT_EQ(writes.writesOf(main), 1);
    EXPECT_EQ(writes.writesOf(keys), 1);
}

// A pause writes what the page stored at once, with no frame after it, and
// so does the store's close when the game ends or the program exits.
TEST_F(UserDefaultsStorageTest, PauseAndCloseWriteThePendingChangesAtOnce)
{
    const std::string main = suiteFile("com.ostrel.demo");
    LocalStorage& storage = openUserDefaults("com.ostrel.demo");
    ASSERT_TRUE(storage.setItem("before pause", "1"));
    LocalStorage::writeCurrentChangesNow();
    EXPECT_EQ(storedSuite(main), nlohmann::json::parse(R"({"before pause": "1"})"));

    ASSERT_TRUE(storage.setItem("before exit", "2"));
    LocalStorage::writeCurrentFrameChanges(); // in flight when the store closes
    ASSERT_TRUE(storage.setItem("last", "3"));
    LocalStorage::close();
    EXPECT_EQ(storedSuite(main), nlohmann::json::parse(R"({"before pause": "1", "before exit": "2", "last": "3"})"));
}

// A background write the disk refuses is logged; the page keeps seeing what
// it stored, and from then on each change is written as it is made: one the
// disk refuses throws (setItem answers false) and keeps the key's old value,
// in memory and after a restart. The first write that succeeds saves all
// the page kept and returns the store to writes once a frame.
TEST_F(UserDefaultsStorageTest, AFailedBackgroundWriteMakesChangesSynchronousUntilAWriteSucceeds)
{
    const std::string main = suiteFile("com.ostrel.demo");
    const std::string loneSurrogateKey = "\xED\xA0\x80 key";
    WriteRecorder writes;
    {
        LocalStorage& storage = openUserDefaults("com.ostrel.demo");
        ASSERT_TRUE(storage.setItem("score", "1"));
        ASSERT_TRUE(storage.setItem(loneSurrogateKey, "1"));
        LocalStorage::writeCurrentChangesNow();

        writes.setFull(true);
        EXPECT_TRUE(storage.setItem("score", "2")) << "deferred: the failure is not known yet";
        LocalStorage::writeCurrentFrameChanges();
        LocalStorage::writeCurrentFrameChanges();
        EXPECT_TRUE(logged("cannot save the store")) << "the reason is logged";
        EXPECT_EQ(storage.getItem("score"), "2") << "memory stays as the page last saw it";

        EXPECT_FALSE(storage.setItem("new", "x"));
        EXPECT_FALSE(storage.setItem(loneSurrogateKey, "2"));
        EXPECT_FALSE(storage.setItem("score", "3"));
        EXPECT_EQ(storage.getItem("new"), std::nullopt);
        EXPECT_EQ(storage.getItem(loneSurrogateKey), "1");
        EXPECT_EQ(storage.getItem("score"), "2");
        LocalStorage::close();
    }
    writes.setFull(false);
    LocalStorage& reopened = openUserDefaults("com.ostrel.demo");
    EXPECT_EQ(reopened.getItem("score"), "1") << "the disk kept its last whole store";
    EXPECT_EQ(reopened.getItem("new"), std::nullopt);
    EXPECT_EQ(reopened.getItem(loneSurrogateKey), "1");

    // Full again, then space again: the change that succeeds is on disk at
    // once, together with the one the failed background write lost.
    writes.setFull(true);
    ASSERT_TRUE(reopened.setItem("score", "4"));
    LocalStorage::writeCurrentFrameChanges();
    LocalStorage::writeCurrentFrameChanges();
    writes.setFull(false);
    ASSERT_TRUE(reopened.setItem("level", "5"));
    EXPECT_EQ(storedSuite(main).value("score", ""), "4");
    EXPECT_EQ(storedSuite(main).value("level", ""), "5");

    // Back to writes once a frame: the next change waits for its frame.
    writes.reset();
    ASSERT_TRUE(reopened.setItem("level", "6"));
    EXPECT_EQ(writes.writesOf(main), 0);
    LocalStorage::writeCurrentFrameChanges();
    LocalStorage::writeCurrentFrameChanges();
    EXPECT_EQ(writes.writesOf(main), 1);
    EXPECT_EQ(storedSuite(main).value("level", ""), "6");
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
    // Byte for byte the form the platform's user defaults write.
    EXPECT_EQ(foundation::test::readTextFile(suiteFile("com.ostrel.demo")), foundation::dumpJson(suite, 2));
    EXPECT_EQ(foundation::test::readTextFile(suiteFile("com.ostrel.demo%keys")), foundation::dumpJson(keys, 2));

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
