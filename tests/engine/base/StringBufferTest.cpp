#include "engine/base/StringBuffer.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace ostrel {
namespace {

constexpr std::size_t kMebibyte = 1024 * 1024;

TEST(StringBufferTest, StartsEmptyInline)
{
    StringBuffer buffer;
    EXPECT_STREQ(buffer.c_str(), "");
    EXPECT_EQ(buffer.length(), 0u);
    EXPECT_EQ(buffer.capacity(), 512u);
    EXPECT_TRUE(buffer.isInline());
}

TEST(StringBufferTest, AppendKeepsTheTextAndGrowsByTheRule)
{
    struct Row {
        std::size_t appended;
        std::size_t capacity;
    };
    // Up to 511 bytes fit inline with the NUL; beyond, the larger of twice
    // the capacity and (capacity + length + 32) rounded down to 32.
    const Row rows[] = {
        { 0, 512 }, { 1, 512 }, { 511, 512 }, { 512, 1056 }, { 600, 1120 }, { 3000, 3520 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.appended);
        StringBuffer buffer;
        std::string text(row.appended, 'a');
        buffer.append(text.data(), static_cast<std::ptrdiff_t>(text.size()));
        EXPECT_EQ(buffer.capacity(), row.capacity);
        EXPECT_EQ(buffer.isInline(), row.capacity == 512);
        EXPECT_EQ(buffer.length(), text.size());
        EXPECT_EQ(std::string(buffer.c_str()), text);
    }
}

TEST(StringBufferTest, AppendMeasuresNulTerminatedTextAndIgnoresNothing)
{
    StringBuffer buffer;
    buffer.append("abc");
    buffer.append("defgh", 2);
    buffer.append("xyz", 0);
    buffer.append(nullptr);
    EXPECT_STREQ(buffer.c_str(), "abcde");
    EXPECT_EQ(buffer.length(), 5u);
}

TEST(StringBufferTest, AppendsAcrossGrowthKeepTheWholeText)
{
    StringBuffer buffer;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        std::string piece(static_cast<std::size_t>(i * 7 % 97 + 1), static_cast<char>('a' + i % 26));
        buffer.append(piece.c_str());
        expected += piece;
    }
    ASSERT_EQ(buffer.length(), expected.size());
    EXPECT_EQ(std::string(buffer.c_str()), expected);
}

TEST(StringBufferTest, FormatUpTo511BytesStaysInline)
{
    StringBuffer buffer;
    std::string text(511, 'q');
    EXPECT_EQ(buffer.appendFormat("%s", text.c_str()), 511);
    EXPECT_TRUE(buffer.isInline());
    EXPECT_EQ(buffer.capacity(), 512u);
    EXPECT_EQ(std::string(buffer.c_str()), text);
}

TEST(StringBufferTest, FormatOf600BytesMovesTo1024)
{
    StringBuffer buffer;
    std::string text(600, 'm');
    EXPECT_EQ(buffer.appendFormat("%s", text.c_str()), 600);
    EXPECT_FALSE(buffer.isInline());
    EXPECT_EQ(buffer.capacity(), 1024u);
    EXPECT_EQ(std::string(buffer.c_str()), text);
}

// The first attempt overflows the inline storage, so the arguments are
// formatted a second time: every argument, including those after the long
// text, must come out right.
TEST(StringBufferTest, FormatRetryAfterGrowingReadsTheArgumentsAgain)
{
    StringBuffer buffer;
    buffer.append("head:");
    std::string longText(5000, 'L');
    int written = buffer.appendFormat("%s|%d|%s|%.2f", longText.c_str(), 42, "tail", 1.5);
    std::string expected = longText + "|42|tail|1.50";
    EXPECT_EQ(written, static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(buffer.c_str()), "head:" + expected);
    EXPECT_EQ(buffer.length(), 5 + expected.size());
}

TEST(StringBufferTest, FormatStartsAgainButKeepsTheCapacity)
{
    StringBuffer buffer;
    std::string text(600, 'x');
    buffer.appendFormat("%s", text.c_str());
    ASSERT_EQ(buffer.capacity(), 1024u);
    EXPECT_EQ(buffer.format("%s=%d", "abc", 7), 5);
    EXPECT_STREQ(buffer.c_str(), "abc=7");
    EXPECT_EQ(buffer.length(), 5u);
    EXPECT_EQ(buffer.capacity(), 1024u);
}

// Fills a buffer to at least 2 MiB of capacity, then to one byte below it.
void fillToTwoMebibytes(StringBuffer& buffer)
{
    std::string chunk(64 * 1024, 'z');
    while (buffer.capacity() < 2 * kMebibyte)
        buffer.append(chunk.data(), static_cast<std::ptrdiff_t>(chunk.size()));
    std::string rest(buffer.capacity() - buffer.length() - 1, 'r');
    buffer.append(rest.data(), static_cast<std::ptrdiff_t>(rest.size()));
    ASSERT_EQ(buffer.length(), buffer.capacity() - 1);
}

TEST(StringBufferTest, FullLargeBufferGrowsByAtLeastOneMebibyte)
{
    {
        StringBuffer buffer;
        fillToTwoMebibytes(buffer);
        std::size_t before = buffer.capacity();
        std::size_t length = buffer.length();
        buffer.append("!");
        EXPECT_EQ(buffer.capacity(), before + kMebibyte);
        EXPECT_EQ(buffer.length(), length + 1);
        EXPECT_EQ(buffer.c_str()[0], 'z');
        EXPECT_EQ(buffer.c_str()[length], '!');
        EXPECT_EQ(buffer.c_str()[length + 1], '\0');
    }
    {
        StringBuffer buffer;
        fillToTwoMebibytes(buffer);
        std::size_t before = buffer.capacity();
        std::size_t length = buffer.length();
        EXPECT_EQ(buffer.appendFormat("%d", 12345), 5);
        EXPECT_GE(buffer.capacity(), before + kMebibyte);
        EXPECT_EQ(std::string(buffer.c_str() + length), "12345");
    }
}

// Appends without the compiler's format check, for deliberately bad formats.
int appendUnchecked(StringBuffer& buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = buffer.appendFormatV(format, args);
    va_end(args);
    return written;
}

// Arguments the C library refuses to format fail the append and leave the
// text as it was, instead of growing the buffer without end.
TEST(StringBufferTest, UnformattableArgumentsFailAndLeaveTheText)
{
    const wchar_t notAsciiWide[] = { static_cast<wchar_t>(0x100), 0 };

    StringBuffer buffer;
    buffer.append("kept");
    EXPECT_EQ(appendUnchecked(buffer, "%2147483648d", 1), -1);
    EXPECT_STREQ(buffer.c_str(), "kept");
    EXPECT_EQ(buffer.length(), 4u);
    // In the "C" locale a character beyond ASCII has no multibyte form.
    EXPECT_EQ(appendUnchecked(buffer, "%ls", notAsciiWide), -1);
    EXPECT_STREQ(buffer.c_str(), "kept");
    EXPECT_EQ(buffer.capacity(), 512u);
}

} // namespace
} // namespace ostrel
