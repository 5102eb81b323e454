/*
 * Checks the conversion of text in a named charset to UTF-8. The result is optional: empty input
 * gives an empty string, while an unknown charset or bytes that can't be decoded give no value at
 * all, so a caller can tell the two apart.
 */
#include "engine/base/Charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CharsetCase {
    const char* charset;
    std::string bytes;
    std::string utf8;
};

TEST(CharsetTest, ConvertsNamedCharsetsToUtf8)
{
    const CharsetCase cases[] = {
        {"UTF-8", "h\xC3\xA9", "h\xC3\xA9"},
        {"ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"windows-1252", "\x80", "\xE2\x82\xAC"},
        {"GBK", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"gb2312", "\xD6\xD0", "\xE4\xB8\xAD"},
        {"Shift_JIS", "\x82\xA0", "\xE3\x81\x82"},
        {"Big5", "\xA4\xA4", "\xE4\xB8\xAD"},
        {"UTF-16LE", std::string("A\0\x2D\x4E", 4), "A\xE4\xB8\xAD"},
        {"UTF-8", "", ""},
    };
    for (const CharsetCase& c : cases) {
        const auto text = ostrel::convertCharsetToUtf8(c.bytes.data(), c.bytes.size(), c.charset);
        // An assertion, not an expectation, because the next line dereferences the optional.
        ASSERT_TRUE(text.has_value()) << c.charset;
        EXPECT_EQ(*text, c.utf8) << c.charset;
    }
}

TEST(CharsetTest, TextThatGrowsBeyondTheFirstGuess)
{
    // Each euro sign grows from one byte to three.
    const std::string euros(5000, '\x80');
    const auto text = ostrel::convertCharsetToUtf8(euros.data(), euros.size(), "windows-1252");
    ASSERT_TRUE(text.has_value());
    ASSERT_EQ(text->size(), 15000u);
    // 5000 signs of 3 bytes make 15000, so the last one starts at 14997; checking it shows that
    // the end of the text wasn't cut off.
    EXPECT_EQ(text->substr(14997), "\xE2\x82\xAC");
}

TEST(CharsetTest, StatefulCharsetIsFlushed)
{
    // ISO-2022-JP switches to JIS X 0208 for the kana and back to ASCII.
    const std::string bytes = "a\x1B$B$\"\x1B(Bb";
    // The two escape sequences take 3 bytes each and produce no text, so 10 bytes in give 5 out.
    const auto text = ostrel::convertCharsetToUtf8(bytes.data(), bytes.size(), "ISO-2022-JP");
    ASSERT_TRUE(text.has_value());
    // The literal is split because "\x82b" would be read as one hex escape.
    EXPECT_EQ(*text, "a\xE3\x81\x82" "b");
}

TEST(CharsetTest, UnknownNameOrUndecodableBytesGiveNone)
{
    const std::string ascii = "abc";
    EXPECT_FALSE(ostrel::convertCharsetToUtf8(ascii.data(), ascii.size(), "no-such-charset"));
    EXPECT_FALSE(ostrel::convertCharsetToUtf8(ascii.data(), ascii.size(), ""));
    const std::string broken = "ok\xC3(";
    EXPECT_FALSE(ostrel::convertCharsetToUtf8(broken.data(), broken.size(), "UTF-8"));
    // The iconv suffix that skips bad bytes must not turn this failure into a shortened text.
    EXPECT_FALSE(ostrel::convertCharsetToUtf8(broken.data(), broken.size(), "UTF-8//IGNORE"));
    const std::string truncated = "\xD6";
    EXPECT_FALSE(ostrel::convertCharsetToUtf8(truncated.data(), truncated.size(), "GBK"));
}

} // namespace
