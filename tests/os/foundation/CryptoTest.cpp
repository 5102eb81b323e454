/*
 * Checks the digests, ciphers and text encodings against known answers, then by round trips and by
 * input they must refuse. The digests return their result outright, while the ciphers, decoders
 * and makeUuid return something that may be empty, so the tests assert success before
 * dereferencing. hexBytes and hexOf translate between hex literals and Bytes for the cipher tests.
 * The tests share constants and helpers but no changing state.
 */
#include "os/foundation/Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    // The expected hex starts 9001 and ends 72, so these three bytes pin the digest's order at
    // both ends.
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[1], 0x01);
    EXPECT_EQ(digest[15], 0x72);
}

TEST(CryptoTest, Md5OfBinaryDataWithNulBytes)
{
    const unsigned char bytes[] = {0x00, 0xFF, 0x00, 0x80};
    // The data begins with a NUL, so code that stopped there would hash both lengths alike. The
    // size passed has to decide.
    EXPECT_NE(foundation::md5HexLower(bytes, sizeof bytes), foundation::md5HexLower(bytes, 1));
    EXPECT_EQ(foundation::md5HexLower(bytes, 1), "93b885adfe0da089cdf634904fd59f71");
}

using foundation::Bytes;

// Reads two digits at a time: "603d" gives 0x60, 0x3d. The bound i + 1 leaves out a lone last
// digit, so "603" gives just 0x60; meant for well-formed literals.
Bytes hexBytes(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string hexOf(const Bytes& bytes)
{
    return foundation::hexLower(bytes.data(), bytes.size());
}

TEST(CryptoTest, AesCbcMatchesTheStandardVectorAndRoundTripsEveryPaddingLength)
{
    // The first block of the published AES-256 CBC known-answer example;
    // PKCS#7 then adds one whole block of padding.
    const Bytes key = hexBytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const Bytes iv = hexBytes("000102030405060708090a0b0c0d0e0f");
    const Bytes plain = hexBytes("6bc1bee22e409f96e93d7e117393172a");
    auto sealed = foundation::aesCbc(foundation::CipherDirection::Encrypt, key, iv, plain.data(), plain.size());
    ASSERT_TRUE(sealed);
    ASSERT_EQ(sealed->size(), 32u);
    // In CBC a block depends only on itself and those before it, so the first 16 bytes match the
    // published block whatever padding follows.
    EXPECT_EQ(hexOf(Bytes(sealed->begin(), sealed->begin() + 16)), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");

    // The sizes sit on and either side of the 16-byte block, where padding goes wrong first, plus
    // empty and longer texts.
    for (size_t size : { 0, 1, 15, 16, 17, 100 }) {
        SCOPED_TRACE(size);
        const std::string text(size, 'x');
        auto enciphered = foundation::aesCbc(foundation::CipherDirection::Encrypt, key, iv, text.data(), text.size());
        ASSERT_TRUE(enciphered);
        // Padding is added even to whole blocks: 15 bytes give 16, 16 give 32, 17 give 32 and 100
        // give 112.
        EXPECT_EQ(enciphered->size(), (size / 16 + 1) * 16);
        auto deciphered = foundation::aesCbc(foundation::CipherDirection::Decrypt, key, iv, enciphered->data(), enciphered->size());
        ASSERT_TRUE(deciphered);
        EXPECT_EQ(std::string(deciphered->begin(), deciphered->end()), text);
    }
}

TEST(CryptoTest, AesCbcRefusesBadKeysAndDataThatDoesNotDecipher)
{
    // A 32-byte key and a 16-byte iv are the accepted lengths; the two calls after the text each
    // spoil just one of them.
    const Bytes key(32, 7);
    const Bytes iv(16, 1);
    // Exactly 16 bytes, so the sealed form is 32 and the cut one below is 31.
    const std::string text = "a table of texts";
    EXPECT_FALSE(foundation::aesCbc(foundation::CipherDirection::Encrypt, Bytes(31, 7), iv, text.data(), text.size()));
    EXPECT_FALSE(foundation::aesCbc(foundation::CipherDirection::Encrypt, key, Bytes(8, 1), text.data(), text.size()));
    auto sealed = foundation::aesCbc(foundation::CipherDirection::Encrypt, key, iv, text.data(), text.size());
    ASSERT_TRUE(sealed);
    // Not a whole number of blocks.
    EXPECT_FALSE(foundation::aesCbc(foundation::CipherDirection::Decrypt, key, iv, sealed->data(), sealed->size() - 1));
    // Another key leaves padding that does not check out.
    EXPECT_FALSE(foundation::aesCbc(foundation::CipherDirection::Decrypt, Bytes(32, 8), iv, sealed->data(), sealed->size()));
}

TEST(CryptoTest, AesGcmMatchesTheStandardVectorsAndRefusesAnyChange)
{
    // The published all-zero AES-256 known-answer cases of GCM.
    const Bytes key(32, 0);
    // GCM takes a 12-byte iv here, where CBC takes 16.
    const Bytes iv(12, 0);
    // Sealing nothing still gives 16 bytes, the authentication tag alone.
    auto empty = foundation::aesGcmSeal(key, iv, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(hexOf(*empty), "530f8afbc74536b9a963b4f1c4cb738b");
    auto block = foundation::aesGcmSeal(key, iv, Bytes(16, 0));
    ASSERT_TRUE(block);
    // 32 bytes: the 16 of ciphertext first, then the 16-byte tag.
    EXPECT_EQ(hexOf(*block), "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");

    const Bytes otherKey = hexBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const std::string text = "钥匙串 items";
    // The last argument is authenticated along with the text, so opening needs the same context
    // again.
    auto sealed = foundation::aesGcmSeal(otherKey, iv, Bytes(text.begin(), text.end()), "context");
    ASSERT_TRUE(sealed);
    auto opened = foundation::aesGcmOpen(otherKey, iv, *sealed, "context");
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::string(opened->begin(), opened->end()), text);

    Bytes tampered = *sealed;
    // Flips one bit of the ciphertext and keeps the length, so only the tag check can notice.
    tampered[3] ^= 1;
    EXPECT_FALSE(foundation::aesGcmOpen(otherKey, iv, tampered, "context"));
    EXPECT_FALSE(foundation::aesGcmOpen(otherKey, iv, *sealed, "other context"));
    EXPECT_FALSE(foundation::aesGcmOpen(key, iv, *sealed, "context"));
    // Fifteen bytes are one short of a tag, so there is nothing to check against.
    EXPECT_FALSE(foundation::aesGcmOpen(otherKey, iv, Bytes(sealed->begin(), sealed->begin() + 15), "context"));
}

TEST(CryptoTest, Sha256AndCrc32MatchTheirCheckValues)
{
    const std::string check = "123456789";
    EXPECT_EQ(foundation::sha256HexLower(check.data(), check.size()),
        "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225");
    // Zero length is valid input with a defined digest, not an error.
    EXPECT_EQ(foundation::sha256HexLower("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(foundation::crc32(check.data(), check.size()), 0xCBF43926u);
    EXPECT_EQ(foundation::crc32("", 0), 0u);
}

TEST(CryptoTest, Base64MatchesTheStandardVectorsBothWays)
{
    // One byte left over after the groups of three takes two "=", and two bytes take one. The last
    // row has bytes above 0x7F and yields "/", from the end of the alphabet.
    const std::pair<std::string, std::string> cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
        { "\xff\xfe\xfd", "//79" },
    };
    for (const auto& [plain, encoded] : cases) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(foundation::base64Encode(plain.data(), plain.size()), encoded);
        auto decoded = foundation::base64Decode(encoded);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
    }
}

TEST(CryptoTest, Base64DecodingRefusesTextOutsideTheStrictForm)
{
    // Refused are missing or misplaced padding, spaces, the URL-safe "-" and "_", and anything
    // after the padding. "Zh==" has right padding, but h is 33, binary 100001, and its low four
    // bits belong to no byte; "Zg==" leaves them zero. "Zm9=" fails likewise on its last two bits.
    for (const char* bad : { "Zg=", "Zg", "Zm9v YmFy", "Zm-v", "Zm_v", "Zh==", "Zm9=", "=Zg=", "Zg==Zm9v", "Z===" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(foundation::base64Decode(bad));
    }
}

TEST(CryptoTest, LenientBase64DecodingSkipsCharactersOutsideTheAlphabet)
{
    // Skipping comes first and the strict rules then apply to what is left: " Zm-9v_Yg== " becomes
    // "Zm9vYg==", which is "foob". "***" leaves nothing, and nothing decodes to an empty text, not
    // to a failure.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        { "\"Zm9v\r\nYmFy\"", "foobar" },
        { " Zm-9v_Yg== ", "foob" },
        { "Zg=", std::nullopt },     // what remains is still no Base64
        { "Zh==", std::nullopt },    // bits left over
        { "***", "" },
    };
    for (const auto& [text, plain] : cases) {
        SCOPED_TRACE(text);
        auto decoded = foundation::base64Decode(text, foundation::Base64Decoding::SkipUnknownCharacters);
        ASSERT_EQ(decoded.has_value(), plain.has_value());
        if (plain) {
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *plain);
        }
    }
    // Without the option the quotes are refused, so leniency has to be asked for.
    EXPECT_FALSE(foundation::base64Decode("\"Zm9v\""));
}

TEST(CryptoTest, HexDecodingTakesPairsOfDigitsInEitherCase)
{
    EXPECT_EQ(foundation::hexDecode("3a91C7ff"), (foundation::Bytes { 0x3a, 0x91, 0xc7, 0xff }));
    EXPECT_EQ(foundation::hexDecode(""), foundation::Bytes {});
    // An odd count, a letter past f, a separator and a leading space, which number parsers such as
    // stoi would skip.
    for (const char* bad : { "3a9", "3g", "3a:91", " 3a" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(foundation::hexDecode(bad));
    }
}

TEST(CryptoTest, UuidsAreRandomVersionFourTexts)
{
    auto first = foundation::makeUuid();
    auto second = foundation::makeUuid();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(foundation::isUuidText(*first));
    // Index 14 opens the third group (8 + 1 + 4 + 1) and holds the version.
    EXPECT_EQ((*first)[14], '4');
    // Index 19 opens the fourth group. Its top two bits are 10, which leaves 8, 9, A or B.
    EXPECT_NE(std::string("89AB").find((*first)[19]), std::string::npos);
    // The first text is one digit short; the second has the right length but a "+" where a hyphen
    // belongs.
    EXPECT_FALSE(foundation::isUuidText("6D92078A-8246-4BA4-AE5B-76104861E7D"));
    EXPECT_FALSE(foundation::isUuidText("6D92078A+8246-4BA4-AE5B-76104861E7DC"));
}

} // namespace
