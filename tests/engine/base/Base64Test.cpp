/*
 * Checks Base64 in both directions, through the functions that return a container and those that
 * write into a caller's array. Fixed pairs pin the alphabet, the padding and the forgiving
 * decoder, and a round trip covers each byte value.
 */
#include "engine/base/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string decodedText(std::string_view text)
{
    const std::vector<uint8_t> bytes = ostrel::base64Decode(text);
    return std::string(bytes.begin(), bytes.end());
}

TEST(Base64Test, EncodesWithPadding)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
        {"foobar", "Zm9vYmFy"}, {std::string("\xFB\xFF\xBF", 3), "+/+/"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ostrel::base64Encode(input.data(), input.size()), expected) << input;
}

TEST(Base64Test, DecodesLeniently)
{
    // Whitespace and surplus padding are skipped, and missing padding is accepted. "YQ" carries 12
    // bits, enough for one byte, while a lone "Y" carries 6 and so gives nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"YWJj", "abc"},
        {"YW Jj\n", "abc"},
        {"YWJj====", "abc"},
        {"YQ", "a"},
        {"YQ==", "a"},
        {"YWI", "ab"},
        {"Y", ""},
        {"!!", ""},
        {"Zm9v\r\nYmFy", "foobar"},
        {"+/+/", "\xFB\xFF\xBF"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(decodedText(input), expected) << input;
}

TEST(Base64Test, RoundTripsEveryByteValue)
{
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    for (size_t n : {0u, 1u, 2u, 3u, 255u, 256u}) {
        const std::string text = ostrel::base64Encode(bytes.data(), n);
        // Each started group of 3 bytes becomes 4 characters: 255 bytes give 340, and 256 give
        // 344.
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        EXPECT_EQ(ostrel::base64Decode(text), std::vector<uint8_t>(bytes.begin(), bytes.begin() + n)) << n;
    }
}

TEST(Base64Test, EncodeToRespectsCapacityIncludingNul)
{
    char output[16];
    // "abcdef" needs 8 characters and a NUL.
    EXPECT_EQ(ostrel::base64EncodeTo("abcdef", 6, output, 9), 8);
    EXPECT_STREQ(output, "YWJjZGVm");
    // The result excludes the NUL but the capacity must include it, so 8 is one short; empty input
    // still needs a capacity of 1.
    EXPECT_EQ(ostrel::base64EncodeTo("abcdef", 6, output, 8), -1);
    EXPECT_EQ(ostrel::base64EncodeTo("abcdef", 6, output, 4), -1);
    EXPECT_EQ(ostrel::base64EncodeTo("", 0, output, 1), 0);
    EXPECT_STREQ(output, "");
}

TEST(Base64Test, DecodeToFailsWhenBytesExceedCapacity)
{
    uint8_t output[8] = {};
    EXPECT_EQ(ostrel::base64DecodeTo("YWJj", output, 3), 3);
    EXPECT_EQ(ostrel::base64DecodeTo("YWJj", output, 2), -1);
    // Six characters hold 36 bits, which is 4 whole bytes. No NUL is written when decoding, so a
    // capacity of exactly 4 is enough.
    EXPECT_EQ(ostrel::base64DecodeTo("YWJjZA", output, 3), -1);
    EXPECT_EQ(ostrel::base64DecodeTo("YWJjZA", output, 4), 4);
    EXPECT_EQ(std::string(output, output + 4), "abcd");
}

} // namespace
