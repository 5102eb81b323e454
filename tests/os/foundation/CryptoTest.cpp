#include "os/foundation/Crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Md5Case {
    std::string input;
    const char* hex;
};

// The reference test suite of the MD5 algorithm.
const Md5Case kMd5Cases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(CryptoTest, Md5HexMatchesReferenceVectors)
{
    for (const Md5Case& c : kMd5Cases) {
        EXPECT_EQ(foundation::md5HexLower(c.input.data(), c.input.size()), c.hex) << "input: " << c.input;
    }
}

TEST(CryptoTest, Md5DigestBytesMatchHex)
{
    const std::string input = "abc";
    const auto digest = foundation::md5(input.data(), input.size());
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[1], 0x01);
    EXPECT_EQ(digest[15], 0x72);
}

TEST(CryptoTest, Md5OfBinaryDataWithNulBytes)
{
    const unsigned char bytes[] = {0x00, 0xFF, 0x00, 0x80};
    EXPECT_NE(foundation::md5HexLower(bytes, sizeof bytes), foundation::md5HexLower(bytes, 1));
    EXPECT_EQ(foundation::md5HexLower(bytes, 1), "93b885adfe0da089cdf634904fd59f71");
}

} // namespace
