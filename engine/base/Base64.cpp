/*
 * Converts between bytes and Base64 text. The functions that fill a caller's buffer do the work
 * group by group: encoding maps 3 bytes to 4 characters through the alphabet, and decoding goes
 * back through a table built from that alphabet at compile time. The string and vector versions
 * size a buffer for the worst case, call these and trim it to the returned count.
 */
#include "engine/base/Base64.h"

#include <array>

namespace ostrel {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kNotInAlphabet = -1;

constexpr std::array<int8_t, 256> makeDecodeTable()
{
    std::array<int8_t, 256> table{};
    table.fill(kNotInAlphabet);
    // Stops at 64, so the NUL that ends the alphabet literal stays marked as outside it.
    for (int i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr std::array<int8_t, 256> kDecodeTable = makeDecodeTable();

// Writes the 4 characters of up to 3 bytes, padding with '='.
void encodeGroup(const uint8_t* in, size_t count, char* out)
{
    // Missing bytes count as zero bits: the single byte 77 gives indices 19 and 16, so "TQ==".
    const uint32_t bits = (uint32_t(in[0]) << 16) | (count > 1 ? uint32_t(in[1]) << 8 : 0) | (count > 2 ? in[2] : 0);
    out[0] = kAlphabet[(bits >> 18) & 0x3F];
    out[1] = kAlphabet[(bits >> 12) & 0x3F];
    out[2] = count > 1 ? kAlphabet[(bits >> 6) & 0x3F] : '=';
    out[3] = count > 2 ? kAlphabet[bits & 0x3F] : '=';
}

} // namespace

ptrdiff_t base64EncodeTo(const void* bytes, size_t n, char* output, size_t capacity)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    size_t written = 0;
    for (size_t i = 0; i < n; i += 3) {
        // The >= keeps a byte free for the NUL: one group needs a capacity of at least 5.
        if (written + 4 >= capacity)
            return -1;
        encodeGroup(in + i, n - i < 3 ? n - i : 3, output + written);
        written += 4;
    }
    if (written < capacity)
        output[written] = '\0';
    return static_cast<ptrdiff_t>(written);
}

std::string base64Encode(const void* bytes, size_t n)
{
    std::string text((n + 2) / 3 * 4 + 1, '\0');
    const ptrdiff_t written = base64EncodeTo(bytes, n, text.data(), text.size());
    text.resize(written < 0 ? 0 : static_cast<size_t>(written));
    return text;
}

ptrdiff_t base64DecodeTo(std::string_view text, uint8_t* output, size_t capacity)
{
    size_t written = 0;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int8_t value = kDecodeTable[static_cast<uint8_t>(c)];
        if (value == kNotInAlphabet)
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        if (++count < 4)
            continue;
        if (written + 3 > capacity)
            return -1;
        output[written++] = static_cast<uint8_t>(bits >> 16);
        output[written++] = static_cast<uint8_t>(bits >> 8);
        output[written++] = static_cast<uint8_t>(bits);
        bits = 0;
        count = 0;
    }
    // A trailing group of 2 or 3 characters holds 1 or 2 whole bytes; a lone
    // character holds none.
    const size_t tailBytes = count > 1 ? static_cast<size_t>(count - 1) : 0;
    if (written + tailBytes > capacity)
        return -1;
    // Lines a short group up with a full one: 2 characters hold 12 bits and shift by 12, which
    // puts their first byte at bit 16.
    bits <<= 6 * (4 - count);
    for (size_t i = 0; i < tailBytes; ++i)
        output[written++] = static_cast<uint8_t>(bits >> (16 - 8 * i));
    return static_cast<ptrdiff_t>(written);
}

std::vector<uint8_t> base64Decode(std::string_view text)
{
    // Rounding up to whole groups covers a short tail too: 6 characters reserve 6 bytes and yield
    // at most 4.
    std::vector<uint8_t> bytes((text.size() + 3) / 4 * 3);
    const ptrdiff_t written = base64DecodeTo(text, bytes.data(), bytes.size());
    bytes.resize(written < 0 ? 0 : static_cast<size_t>(written));
    return bytes;
}

} // namespace ostrel
