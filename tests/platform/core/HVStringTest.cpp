/*
 * Pins down the string helpers with tables of input and expected result: blank checks, whole-text
 * patterns for phone numbers and names, masking, facts read from the main bundle's Info.json, and
 * text measuring. The helpers are free functions called directly, so most tests need no setup. The
 * bundle test is the exception, since it points the process-wide main bundle at a temporary
 * directory and has to undo that.
 */
#include "platform/core/HVString.h"

#include "os/foundation/Bundle.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

TEST(HVString, Emptiness)
{
    // Spaces, tabs and the full-width space U+3000 count as blank, but a newline does not.
    const struct {
        std::optional<std::string> text;
        bool empty;
    } rows[] = {
        { std::nullopt, true }, { "", true }, { "   \t", true }, { "\u3000", true }, { "\n", false },
        { " a ", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(hv_isEmptyString(row.text), row.empty) << (row.text ? "'" + *row.text + "'" : "absent");
    EXPECT_TRUE(hv_isEmptyString(static_cast<const char*>(nullptr)));
}

TEST(HVString, ThePatternsMatchTheWholeText)
{
    // A mobile number is eleven digits after outer blanks are trimmed, the first an ASCII 1. An
    // account name has 6 to 12 characters and starts with a letter, untrimmed: "a_2345678901" has
    // 12 and passes, one more fails. A Chinese name has 2 to 6 Chinese characters and nothing
    // else.
    const struct {
        std::string text;
        bool mobile;
        bool account;
        bool chinese;
    } rows[] = {
        { " 13800138000\t", true, false, false },
        { "１３８００１３８０００", false, false, false }, // the leading 1 is ASCII
        { "1３８００１３８０００", true, false, false }, // the other digits may be full-width
        { "23800138000", false, false, false },
        { "1380013800", false, false, false },
        { "138001380000", false, false, false },
        { "1380013800a", false, false, false },
        { "13800 138000", false, false, false },
        { "abcdef", false, true, false },
        { "a_2345678901", false, true, false },
        { "a_23456789012", false, false, false },
        { "abcde", false, false, false },
        { "1abcdef", false, false, false },
        { "_abcdef", false, false, false },
        { " abcdef", false, false, false },
        { "张三", false, false, true },
        { "张三李四王五", false, false, true },
        { "张三李四王五赵", false, false, false },
        { "张·三", false, false, false },
        { "张a", false, false, false },
        { "张", false, false, false },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(hv_isMobileLengh(row.text), row.mobile) << row.text;
        EXPECT_EQ(hv_vaildUserAccountName(row.text), row.account) << row.text;
        EXPECT_EQ(hv_vaildUserChineseAccountName(row.text), row.chinese) << row.text;
    }
    // Only the kind of character is checked, digits and dots, so this text passes without being a
    // number, while a minus sign fails.
    EXPECT_TRUE(hv_isNumberString("..."));
    EXPECT_TRUE(hv_isNumberString("3.25"));
    EXPECT_FALSE(hv_isNumberString("-1"));
    EXPECT_FALSE(hv_isNumberString(""));
}

TEST(HVString, MaskingKeepsItsBounds)
{
    EXPECT_EQ(hv_securityMobileString("13800138000"), "138****8000");
    EXPECT_EQ(hv_securityMobileString("1380013800"), "1380013800");
    // Location and length count characters, not bytes: in "张三丰", 1 and 2 hide the last two. A
    // range that does not fit, such as 4 + 3 in a text of 6, or a negative value, leaves the text
    // unchanged.
    const struct {
        std::string text;
        int64_t location;
        int64_t length;
        std::string masked;
    } rows[] = {
        { "张三丰", 1, 2, "张**" },
        { "110101199001011234", 4, 10, "1101**********1234" },
        { "1234567", 4, -1, "1234567" }, // an id shorter than 8: length (7 - 8)
        { "123456", 4, 0, "123456" },
        { "123456", 4, 3, "123456" },
        { "123456", -1, 2, "123456" },
        { "", 0, 0, "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(hv_hidePartWithStr(row.text, "*", row.location, row.length), row.masked)
            << row.text << " " << row.location << " " << row.length;
    EXPECT_EQ(hv_trimmedWhitespaceString(" \t a b \t"), "a b");
}

TEST(HVString, AppFactsComeFromTheMainBundlesInfo)
{
    testsupport::ScopedTempDir bundle("platform-bundle");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // bundle reads it.
    std::ofstream(bundle / "Info.json") << R"({"CFBundleShortVersionString": "2.3.1",
        "CFBundleIcons": {"CFBundlePrimaryIcon": {"CFBundleIconFiles": ["AppIcon60x60", "AppIcon76x76"]}}})";
    foundation::Bundle::setMainBundlePath(bundle.path());
    EXPECT_EQ(hv_appVersion(), "2.3.1");
    EXPECT_EQ(hv_appName(), "") << "no display name gives no \"(null)\"";
    // Of the listed icon files, the last one is taken.
    EXPECT_EQ(hv_appIconName(), "AppIcon76x76");
    std::ofstream(bundle / "Info.json", std::ios::trunc) << R"({"CFBundleDisplayName": "Game"})";
    foundation::Bundle::setMainBundlePath(bundle.path());
    EXPECT_EQ(hv_appName(), "Game");
    EXPECT_EQ(hv_appIconName(), "");
    foundation::Bundle::setMainBundlePath("");
}

TEST(HVString, MeasuringRoundsUpToWholePoints)
{
    const ui::Font font = ui::Font::systemFont(14);
    EXPECT_EQ(hv_getHeightWithText("", 200, font), 0);
    const double line = hv_getHeightWithText("一行", 200, font);
    EXPECT_EQ(line, std::ceil(font.lineHeight()));
    EXPECT_GT(hv_getHeightWithText(std::string(40, 'w') + " " + std::string(40, 'w'), 100, font), line);
    const double width = hv_getWidthWithText("宽度", 20, font);
    EXPECT_EQ(width, std::ceil(width));
    // Two full-width characters at 14 points take at least 28.
    EXPECT_GE(width, 28);
}

} // namespace
