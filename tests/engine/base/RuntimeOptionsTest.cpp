/*
 * Checks the process-wide table of text options and its typed readers. Values are stored as text
 * and interpreted on each read, so one key can be read as a string, an integer or a boolean.
 * Defaults apply only to absent keys; a present value that makes no sense is still converted.
 */
#include "engine/base/RuntimeOptions.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Options outlive a test, so they are cleared on both sides: before, against what earlier code
// set, and after, for the tests that follow.
class RuntimeOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { clearOptions(); }
    void TearDown() override { clearOptions(); }
};

TEST_F(RuntimeOptionsTest, AbsentKeysGiveTheDefaults)
{
    EXPECT_FALSE(hasOption("runtime.mode"));
    EXPECT_EQ(getOptionString("Entry"), "");
    EXPECT_EQ(getOptionString("assetsRoot", "game/"), "game/");
    EXPECT_EQ(getOptionInt("runtime.mode", 0), 0);
    EXPECT_EQ(getOptionInt("loadingTimeout", -3), -3);
    EXPECT_TRUE(getOptionBool("jsConsole", true));
    EXPECT_FALSE(getOptionBool("jsConsole", false));
}

TEST_F(RuntimeOptionsTest, IntegersReadAsTheCLibraryDoes)
{
    struct Row {
        const char* text;
        int value;
    };
    // Reading skips leading spaces, takes an optional sign and decimal digits, and stops at the
    // first other character: "12abc" gives 12, "3.9" gives 3, and "0x10" gives 0 because it stops
    // at the x.
    const Row rows[] = {
        { "42", 42 }, { "-7", -7 }, { "+8", 8 }, { "  5", 5 }, { "12abc", 12 }, { "3.9", 3 },
        { "abc", 0 }, { "", 0 }, { "0x10", 0 },
        // Beyond the int range the value stops at the range's ends.
        { "2147483647", 2147483647 }, { "2147483648", 2147483647 }, { "99999999999999999999", 2147483647 },
        { "-2147483648", -2147483647 - 1 }, { "-99999999999999999999", -2147483647 - 1 },
    };
    for (const Row& row : rows) {
        setOption("transparent", row.text);
        // The default is 99, so a result of 0 for "abc" or "" shows that the default is not used
        // once the key exists.
        EXPECT_EQ(getOptionInt("transparent", 99), row.value) << '"' << row.text << '"';
    }
}

TEST_F(RuntimeOptionsTest, BooleansAreYesTrueOrOne)
{
    struct Row {
        const char* text;
        bool value;
    };
    // Letter case is ignored, but the whole text must match: a space before or after, or a leading
    // zero as in "01", makes it false.
    const Row rows[] = {
        { "YES", true }, { "yes", true }, { "Yes", true }, { "TRUE", true }, { "true", true }, { "True", true },
        { "1", true }, { "2", false }, { "on", false }, { "no", false }, { "false", false }, { "", false },
        { " 1", false }, { "yes ", false }, { "01", false },
    };
    for (const Row& row : rows) {
        setOption("nativeRender", row.text);
        // The default is the opposite of the expected value, so falling back to it would fail the
        // row.
        EXPECT_EQ(getOptionBool("nativeRender", !row.value), row.value) << '"' << row.text << '"';
    }
}

TEST_F(RuntimeOptionsTest, SetReplacesAndClearEmpties)
{
    setOption("Entry", "http://a/index.html");
    setOption("Entry", "http://b/index.html");
    setOption("app.name", "Demo");
    EXPECT_TRUE(hasOption("Entry"));
    EXPECT_EQ(getOptionString("Entry", "none"), "http://b/index.html");
    EXPECT_EQ(getOptionString("app.name"), "Demo");

    clearOptions();
    EXPECT_FALSE(hasOption("Entry"));
    EXPECT_FALSE(hasOption("app.name"));
    EXPECT_EQ(getOptionString("Entry", "none"), "none");
}

} // namespace
} // namespace ostrel
