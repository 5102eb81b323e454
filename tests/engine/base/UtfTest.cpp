/*
 * Checks the conversions between UTF-8 and UTF-16, the exact form that keeps lone surrogates, and
 * the encoder, decoder and counter for single sequences. Tables pair UTF-16 units or code points
 * with their bytes, and many comparisons go through hex so that a failure shows readable digits. A
 * count of -1 makes the input end at its first zero, while an explicit count can cut a sequence
 * short, and both cases are covered.
 */
#include "engine/base/Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the text out by count, because the returned buffer is released when its local owner goes
// out of scope.
std::u16string toUtf16(const std::string& bytes)
{
    size_t count = 0;
    const auto units = ostrel::utf8ToUtf16(bytes.data(), static_cast<ptrdiff_t>(bytes.size()), &count);
    return std::u16string(units.get(), count);
}

std::string hex(const std::string& bytes)
{
    std::string text;
    char digits[4];
    // A plain char may be signed, and a byte such as 0xC3 would then reach "%02X" as a negative
    // number and overflow the three characters there is room for.
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        text += digits;
    }
    return text;
}

struct Utf16Case {
    std::u16string units;
    std::string utf8;
};

TEST(UtfTest, Utf16ToUtf8)
{
    // In the row with two high halves the first has no partner and is dropped, and the second
    // joins 0xDE00 to give U+1F600.
    const Utf16Case cases[] = {
        {u"abc", "abc"},
        {u"\u00E9\u4E2D", "\xC3\xA9\xE4\xB8\xAD"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
        // A surrogate without its partner is dropped, whichever half it is.
        {{0xD83D}, ""},
        {{u'a', 0xD83D, u'b'}, "ab"},
        {{0xD83D, 0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xDE00}, ""},
        {{u'x', 0xDE00, 0xD83D}, "x"},
    };
    for (const Utf16Case& c : cases) {
        const std::string text = ostrel::utf16ToUtf8String(c.units.data(), static_cast<ptrdiff_t>(c.units.size()));
        EXPECT_EQ(hex(text), hex(c.utf8)) << "input of " << c.units.size() << " units";
    }
}

// The exact form keeps a lone surrogate as its three-byte sequence and gives
// it back; well-formed texts are the same bytes as in UTF-8.
TEST(UtfTest, ExactTextsKeepLoneSurrogatesBothWays)
{
    // 0xD83D alone becomes ED A0 BD, but followed by 0xDE00 it is an ordinary four-byte sequence.
    // The text with a zero inside needs its explicit length of 3, or it would end after "n".
    const Utf16Case cases[] = {
        {u"abc", "abc"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xD83D}, "\xED\xA0\xBD"},
        {{u'x', 0xD800, u'y'}, "x\xED\xA0\x80y"},
        {{0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"},
        {{0xD83D, 0xD83D, 0xDE00}, "\xED\xA0\xBD\xF0\x9F\x98\x80"},
        {{u'n', 0, u'l'}, std::string("n\0l", 3)},
    };
    for (const Utf16Case& c : cases) {
        const std::string text = ostrel::utf16ToWtf8String(c.units.data(), static_cast<ptrdiff_t>(c.units.size()));
        EXPECT_EQ(hex(text), hex(c.utf8)) << "input of " << c.units.size() << " units";
        size_t count = 0;
        const auto units = ostrel::wtf8ToUtf16(text.data(), static_cast<ptrdiff_t>(text.size()), &count);
        EXPECT_TRUE(std::u16string(units.get(), count) == c.units) << hex(text);
        // Surrogates 0xD800 to 0xDFFF encode as ED followed by A0 to BF, so the digit after "ED "
        // is A or B. ED with a lower second byte is an ordinary character.
        const bool lone = hex(text).find("ED A") != std::string::npos || hex(text).find("ED B") != std::string::npos;
        EXPECT_EQ(ostrel::hasEncodedSurrogate(text), lone) << hex(text);
    }
}

TEST(UtfTest, Utf16CountMinusOneStopsAtZeroUnit)
{
    const char16_t units[] = {u'h', u'i', 0, u'x'};
    EXPECT_EQ(ostrel::utf16ToUtf8String(units, -1), "hi");
    EXPECT_EQ(ostrel::utf16ToUtf8String(units, 4), std::string("hi\0x", 4));

    // 99 is a value the call must overwrite.
    size_t length = 99;
    const auto buffer = ostrel::utf16ToUtf8(units, -1, &length);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 2u);
    EXPECT_STREQ(buffer.get(), "hi");

    // Null input gives a null buffer, or an empty string from the string form, whatever the count.
    EXPECT_EQ(ostrel::utf16ToUtf8(nullptr, 3), nullptr);
    EXPECT_EQ(ostrel::utf16ToUtf8String(nullptr, 3), "");
}

TEST(UtfTest, Utf8ToUtf16)
{
    // 0xA9 keeps 0x29 and 0xFE keeps 0x7E. The literal "a\xFE" "b" is split because "b" would
    // otherwise be read as another hex digit.
    const std::pair<std::string, std::u16string> cases[] = {
        {"abc", u"abc"},
        {"\xC3\xA9\xE4\xB8\xAD", u"\u00E9\u4E2D"},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        // An encoded surrogate and a code point past the Unicode range write nothing.
        {"\xED\xA0\x80", u""},
        {"\xF4\x90\x80\x80", u""},
        // Bytes that cannot start a sequence keep their low 7 bits.
        {"\xA9", {0x29}},
        {"a\xFE" "b", {u'a', 0x7E, u'b'}},
        // A sequence cut off by the length ends the text.
        {"ab\xE4\xB8", u"ab"},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(toUtf16(bytes), expected) << hex(bytes);
}

TEST(UtfTest, Utf8NulTerminatedInput)
{
    size_t count = 99;
    auto units = ostrel::utf8ToUtf16("h\xC3\xA9", -1, &count);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::u16string(units.get(), count), u"h\u00E9");
    // A zero unit follows the text and is not part of the count.
    EXPECT_EQ(units[count], 0);

    // A NUL inside a sequence ends it; the sequence writes nothing.
    units = ostrel::utf8ToUtf16("a\xE4\xB8", -1, &count);
    EXPECT_EQ(std::u16string(units.get(), count), u"a");

    EXPECT_EQ(ostrel::utf8ToUtf16(nullptr, -1), nullptr);
}

TEST(UtfTest, EncodeAndDecodeCodePoints)
{
    // The rows sit at the limits of each length: 0x7FF is the last code point in two bytes, 0xFFFF
    // in three and 0x1FFFFF in four. Values above Unicode's range are still encoded here, although
    // utf8ToUtf16 drops them.
    const std::pair<uint32_t, std::string> cases[] = {
        {0x41, "\x41"},
        {0x7FF, "\xDF\xBF"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
    };
    for (const auto& [codePoint, bytes] : cases) {
        // A null output only measures the sequence.
        EXPECT_EQ(ostrel::utf8EncodeCodePoint(codePoint, nullptr), bytes.size()) << codePoint;
        // Six bytes is the longest sequence and leaves no room for a NUL, so the length is passed
        // on.
        char output[6] = {};
        const size_t length = ostrel::utf8EncodeCodePoint(codePoint, output);
        EXPECT_EQ(std::string(output, length), bytes) << codePoint;
        EXPECT_EQ(ostrel::utf8DecodeCodePoint(bytes.c_str()), codePoint) << codePoint;
    }
    EXPECT_EQ(ostrel::utf8DecodeCodePoint("\xA9"), 0x29u);
    // A NUL ends a sequence early: only the bits read so far count.
    EXPECT_EQ(ostrel::utf8DecodeCodePoint("\xE4\xB8"), (0x4u << 6) | 0x38u);
}

TEST(UtfTest, Utf8LengthCountsSequences)
{
    const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"; // 4 code points in 10 bytes
    EXPECT_EQ(ostrel::utf8Length(text.c_str(), -1), 4u);
    EXPECT_EQ(ostrel::utf8Length(text.data(), 10), 4u);
    // Nine bytes cut the last sequence short, and an incomplete sequence is not counted.
    EXPECT_EQ(ostrel::utf8Length(text.data(), 9), 3u);
    EXPECT_EQ(ostrel::utf8Length(text.data(), 3), 2u);
    EXPECT_EQ(ostrel::utf8Length(text.data(), 0), 0u);
    EXPECT_EQ(ostrel::utf8Length("ab\xE4\xB8", -1), 2u);
    EXPECT_EQ(ostrel::utf8Length(nullptr, 5), 0u);
}

} // namespace
