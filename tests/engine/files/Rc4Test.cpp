/*
 * Checks the Rc4 cipher against known ciphertexts, and checks that data handled in pieces comes
 * out the same as data handled in one call. Since apply overwrites its buffer and moves the
 * keystream on, each reversal builds a new Rc4 from the same key.
 */
#include "engine/files/Rc4.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps the index in 0 to 15: 0xBB gives 11 twice, "BB", while a signed char
    // could shift to a negative index.
    for (unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// The cipher's published test vectors.
TEST(Rc4, MatchesKnownKeystreams)
{
    const struct {
        std::string key;
        std::string plain;
        std::string cipherHex;
    } rows[] = {
        { "Key", "Plaintext", "BBF316E8D940AF0AD3" },
        { "Wiki", "pedia", "1021BF0420" },
        { "Secret", "Attack at dawn", "459448701A190F4FA514250A38D4" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        std::string data = row.plain;
        Rc4(row.key.data(), row.key.size()).apply(data.data(), data.size());
        EXPECT_EQ(hex(data), row.cipherHex);
        // Deciphering is the same operation.
        Rc4(row.key.data(), row.key.size()).apply(data.data(), data.size());
        EXPECT_EQ(data, row.plain);
    }
}

TEST(Rc4, PiecesContinueOneKeystreamAndAnEmptyKeyChangesNothing)
{
    const std::string key = "package-key";
    std::string whole(1000, 'x');
    std::string pieces = whole;
    Rc4(key.data(), key.size()).apply(whole.data(), whole.size());
    Rc4 cipher(key.data(), key.size());
    // The offsets 0, 1 and 500 cover all 1000 bytes without gap or overlap.
    cipher.apply(pieces.data(), 1);
    cipher.apply(pieces.data() + 1, 499);
    cipher.apply(pieces.data() + 500, 500);
    EXPECT_EQ(pieces, whole);

    std::string plain = "unchanged";
    Rc4(nullptr, 0).apply(plain.data(), plain.size());
    EXPECT_EQ(plain, "unchanged");
}

} // namespace
} // namespace ostrel
