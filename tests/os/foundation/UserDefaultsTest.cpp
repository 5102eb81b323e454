/*
 * Checks that UserDefaults stores each suite as a JSON file under the home directory, and how it
 * reads, converts and falls back. The fixture points the home at a temporary directory before a
 * test creates its first UserDefaults, which fixes where the files go. Tests change values through
 * one object, then parse the file itself or open a second object on the same suite to see what was
 * really saved. The language tests set the environment instead, and the standard suite can be
 * tested just once per process.
 */
#include "os/foundation/UserDefaults.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"

#include "TestSupport.h"

#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace foundation {
namespace {

namespace fs = std::filesystem;
using test::readTextFile;
using test::ScopedEnv;
using test::ScopedTempDir;
using test::writeTextFile;

// GoogleTest builds a new fixture for each test, so each one starts with its own home and suites
// cannot leak between tests.
class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { setHomeDirectory(m_home.path()); }
    void TearDown() override { setHomeDirectory(""); }

    std::string preferencesFile(const std::string& suite) const
    {
        return m_home / ("Library/Preferences/" + suite + ".json");
    }

    ScopedTempDir m_home;
};

TEST_F(UserDefaultsTest, ValuesRoundTripThroughTheSuiteFile)
{
    // The braces follow the JSON library's rule: a list made up of pairs that begin with a string
    // becomes an object, anything else an array. So "nested" is {"a":{"b":1.5}}, while "list" is
    // an array with a null inside.
    const nlohmann::json values = {
        { "text", "你好" },
        { "count", 42 },
        { "flag", true },
        { "list", { 1, "two", nullptr } },
        { "nested", { { "a", { { "b", 1.5 } } } } },
    };
    {
        // The inner scope ends before the file is read, so the comparison sees what outlives the
        // object.
        UserDefaults defaults("com.example.roundtrip");
        for (const auto& [key, value] : values.items())
            defaults.setObject(key, value);
        defaults.setObject("removed", "soon");
        defaults.removeObjectForKey("removed");
        defaults.setObject("nulled", "soon");
        // Storing null counts as removing the key: the file must equal the values exactly, without
        // "nulled". A null inside an array is kept.
        defaults.setObject("nulled", nullptr);
    }

    std::string file = preferencesFile("com.example.roundtrip");
    EXPECT_EQ(nlohmann::json::parse(readTextFile(file)), values);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask leaves the permission bits, which must allow reading and writing by the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Counts the entries of the preferences directory; the suite's own file must be the one left.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(file).parent_path()), {}), 1)
        << "a temporary file was left behind";

    UserDefaults reloaded("com.example.roundtrip");
    for (const auto& [key, value] : values.items())
        EXPECT_EQ(reloaded.objectForKey(key), value) << key;
    EXPECT_TRUE(reloaded.objectForKey("removed").is_null());
    EXPECT_TRUE(reloaded.objectForKey("nulled").is_null());
}

TEST_F(UserDefaultsTest, UnreadableFileReadsAsEmptyIsLoggedAndIsReplacedOnTheNextChange)
{
    // An object cut off halfway, valid JSON that is not an object, and bytes that are not JSON
    // text.
    const char* contents[] = { "{\"half\": ", "[1, 2]", "\xff\xfe" };
    for (const char* text : contents) {
        writeTextFile(preferencesFile("corrupt"), text);
        // Created before the defaults, so that it catches what is logged on loading, and anew for
        // each row, so that the count of 1 applies to that row.
        SystemLogCapture log;
        UserDefaults defaults("corrupt");

        EXPECT_TRUE(defaults.objectForKey("half").is_null()) << text;
        EXPECT_EQ(log.lines().size(), 1u) << text;
        EXPECT_TRUE(log.contains("UserDefaults")) << text;

        defaults.setObject("fresh", 1);
        // A second object reads the suite again from its file, which shows that the change
        // replaced the bad content.
        EXPECT_EQ(UserDefaults("corrupt").objectForKey("fresh"), 1) << text;
    }
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerUnsetKeysButAreNotSaved)
{
    {
        UserDefaults defaults("registered");
        // Registered values form a layer below the stored ones: "volume" is answered from it,
        // while the stored "player" hides "guest".
        defaults.registerDefaults({ { "volume", 5 }, { "name", "guest" } });
        defaults.setObject("name", "player");
        EXPECT_EQ(defaults.integerForKey("volume"), 5);
        EXPECT_EQ(defaults.stringForKey("name"), "player");
        const nlohmann::json all = defaults.dictionaryRepresentation();
        EXPECT_EQ(all.value("volume", 0), 5);
        EXPECT_EQ(all.value("name", ""), "player");
        // The merged dictionary holds both layers, the persistent domain just what was set. The
        // extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        EXPECT_EQ(defaults.persistentDomain(), (nlohmann::json { { "name", "player" } }));
        EXPECT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(nlohmann::json::parse(readTextFile(preferencesFile("registered"))), (nlohmann::json { { "name", "player" } }));
    EXPECT_TRUE(UserDefaults("registered").objectForKey("volume").is_null());
}

TEST_F(UserDefaultsTest, TypedGettersConvertLikeThePlatform)
{
    struct Row {
        nlohmann::json stored;
        std::string asString;
        bool asBool;
        int64_t asInteger;
    };
    // Strings are read from the front: " -0012x" skips the space, takes the sign and digits and
    // stops at x, giving -12. "YES" is true although its integer is 0. Doubles lose their
    // fraction, 2.9 becoming 2, and 1e300 is clamped to the largest 64-bit integer. Null and
    // objects give the empty results.
    const Row rows[] = {
        { "abc", "abc", false, 0 },
        { "YES", "YES", true, 0 },
        { "42", "42", true, 42 },
        { " -0012x", " -0012x", true, -12 },
        { "0", "0", false, 0 },
        { 7, "7", true, 7 },
        { 2.9, "2.9", true, 2 },
        { 1e300, "1e+300", true, INT64_MAX },
        { true, "1", true, 1 },
        { false, "0", false, 0 },
        { nullptr, "", false, 0 },
        { nlohmann::json::object(), "", false, 0 },
    };
    UserDefaults defaults("typed");
    for (const auto& row : rows) {
        // The rows share one key, so the null row also has to clear the false stored before it.
        defaults.setObject("key", row.stored);
        EXPECT_EQ(defaults.stringForKey("key"), row.asString) << row.stored;
        EXPECT_EQ(defaults.boolForKey("key"), row.asBool) << row.stored;
        EXPECT_EQ(defaults.integerForKey("key"), row.asInteger) << row.stored;
    }
}

TEST_F(UserDefaultsTest, ChangesFromManyThreadsAreAllSaved)
{
    {
        UserDefaults defaults("threads");
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // The thread number is captured by value because the loop goes on changing it. Keys
            // run from t * 25 to t * 25 + 24, so four threads write key0 to key99 without overlap
            // and a lost update shows up as fewer than 100.
            threads.emplace_back([&, t] {
                for (int i = 0; i < 25; ++i)
                    defaults.setObject("key" + std::to_string(t * 25 + i), i);
            });
        }
        // The threads use the defaults by reference, so they must be joined before the scope
        // destroys it.
        for (auto& thread : threads)
            thread.join();
    }
    EXPECT_EQ(nlohmann::json::parse(readTextFile(preferencesFile("threads"))).size(), 100u);
}

TEST_F(UserDefaultsTest, SuiteNameThatIsNotAFileNameStaysInMemory)
{
    SystemLogCapture log;
    UserDefaults defaults("../escaped");
    defaults.setObject("key", "value");

    EXPECT_EQ(defaults.stringForKey("key"), "value");
    EXPECT_TRUE(log.contains("in memory"));
    // This is where "../escaped" would lead from Library/Preferences. Not even the preferences
    // directory may be created.
    EXPECT_FALSE(fs::exists(m_home / "Library/escaped.json"));
    EXPECT_FALSE(fs::exists(m_home / "Library/Preferences"));
}

TEST_F(UserDefaultsTest, AppleLanguagesFollowsTheEnvironment)
{
    struct Row {
        const char* language;
        const char* lang;
        const char* expected;
    };
    const Row rows[] = {
        { "", "zh_CN.UTF-8", "zh-Hans-CN" },
        { "ja_JP:en_US", "zh_CN.UTF-8", "ja-JP" },
        { "", "", "en" },
    };
    for (const auto& row : rows) {
        ScopedEnv env;
        // In the usual locale rules these two rank above LANG, so a value from the machine running
        // the test could hide the row's own.
        env.unset("LC_ALL");
        env.unset("LC_MESSAGES");
        // An empty cell means the variable is unset, not set to an empty string. LANGUAGE is a
        // colon-separated list that goes before LANG: "ja_JP:en_US" gives ja-JP despite the
        // Chinese LANG.
        row.language[0] ? env.set("LANGUAGE", row.language) : env.unset("LANGUAGE");
        row.lang[0] ? env.set("LANG", row.lang) : env.unset("LANG");

        UserDefaults defaults("languages");
        EXPECT_EQ(defaults.objectForKey("AppleLanguages"), nlohmann::json::array({ row.expected })) << row.expected;
    }
}

TEST(LanguageTagTest, LocaleNamesBecomePlatformLanguageTags)
{
    struct Row {
        const char* locale;
        const char* tag;
    };
    // The encoding after the dot and the modifier after the @ are dropped, and the underscore
    // becomes a hyphen. Chinese also gains a script: Hant for TW and HK, Hans for CN, SG or no
    // region. C, POSIX and an empty name fall back to "en".
    const Row rows[] = {
        { "zh_CN.UTF-8", "zh-Hans-CN" },
        { "zh_SG", "zh-Hans-SG" },
        { "zh_TW", "zh-Hant-TW" },
        { "zh_HK.UTF-8", "zh-Hant-HK" },
        { "zh", "zh-Hans" },
        { "en_US.UTF-8", "en-US" },
        { "de_DE@euro", "de-DE" },
        { "fr", "fr" },
        { "C.UTF-8", "en" },
        { "POSIX", "en" },
        { "", "en" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(languageTagFromLocale(row.locale), row.tag) << row.locale;
}

TEST_F(UserDefaultsTest, StandardSuiteIsNamedAfterTheMainBundle)
{
    // The standard suite is made once per process, in the home of that moment.
    static bool firstRun = true;
    // std::exchange returns the old value while storing false, so the first run goes on and a
    // repeated run in the same process is skipped.
    if (!std::exchange(firstRun, false))
        GTEST_SKIP() << "the standard suite already lives in an earlier run's home";
    // The bundle settings have to come before the first standard() call, since the suite is
    // created then and keeps its name.
    ScopedEnv env;
    env.unset("GAME_CLIENT_BUNDLE");
    Bundle::setMainBundlePath("");

    UserDefaults::standard().setObject("launched", true);

    EXPECT_EQ(nlohmann::json::parse(readTextFile(preferencesFile("com.hovane.gameclient"))),
        (nlohmann::json { { "launched", true } }));
}

} // namespace
} // namespace foundation
