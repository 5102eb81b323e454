/*
 * Wraps OpenSSL for digests, AES and random bytes and zlib for CRC-32, and converts bytes to and
 * from hexadecimal and Base64 text. OpenSSL contexts belong to a unique_ptr inside one call, so
 * every early return frees them and calls share no state. Ciphers, decoders and random bytes
 * report failure as nullopt, while a digest logs it and gives zeros. The AES functions check sizes
 * before narrowing them to the int that the library counts in. Sealed GCM data is one buffer, the
 * ciphertext followed by its tag, and opening splits it the same way.
 */
#include "os/foundation/Crypto.h"

#include "os/foundation/SystemLog.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

namespace foundation {
namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

template <size_t N>
std::array<uint8_t, N> digest(const EVP_MD* type, const char* name, const void* data, size_t size)
{
    std::array<uint8_t, N> result {};
    DigestContext context(EVP_MD_CTX_new());
    unsigned int length = 0;
    // Each step runs only when those before it succeeded. Empty input skips the update, so data
    // may be null then. The length test catches a type whose digest is not N bytes long.
    const bool ok = context
        && EVP_DigestInit_ex(context.get(), type, nullptr) == 1
        && (size == 0 || EVP_DigestUpdate(context.get(), data, size) == 1)
        && EVP_DigestFinal_ex(context.get(), result.data(), &length) == 1
        && length == result.size();
    if (!ok) {
        // Only a crypto library without the digest (a restricted build) gets here.
        systemLog(std::string("foundation: ") + name + " is not available from the crypto library");
        result.fill(0);
    }
    return result;
}

const EVP_CIPHER* cbcCipherForKey(size_t keySize)
{
    switch (keySize) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    case 32:
        return EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

// The library reports output sizes as int, and CBC padding makes the output up to 16 bytes longer
// than the input. The 64 bytes held back keep written + last from overflowing.
bool fitsInt(size_t size)
{
    return size <= static_cast<size_t>(INT_MAX - 64);
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of the alphabet above. '=' gives -1 like any foreign character, so callers must deal
// with padding first.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::array<uint8_t, 16> md5(const void* data, size_t size)
{
    return digest<16>(EVP_md5(), "MD5", data, size);
}

std::string md5HexLower(const void* data, size_t size)
{
    const std::array<uint8_t, 16> bytes = md5(data, size);
    return hexLower(bytes.data(), bytes.size());
}

std::array<uint8_t, 32> sha256(const void* data, size_t size)
{
    return digest<32>(EVP_sha256(), "SHA-256", data, size);
}

std::string sha256HexLower(const void* data, size_t size)
{
    const std::array<uint8_t, 32> bytes = sha256(data, size);
    return hexLower(bytes.data(), bytes.size());
}

std::string hexLower(const void* data, size_t size)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // The high half comes first: 0xA7 becomes "a7".
        hex.push_back(kHexDigits[bytes[i] >> 4]);
        hex.push_back(kHexDigits[bytes[i] & 0x0F]);
    }
    return hex;
}

// Takes digits of either case. Empty text is valid and gives empty bytes; an odd length or one bad
// digit refuses the whole text.
std::optional<Bytes> hexDecode(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    Bytes bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = OPENSSL_hexchar2int(static_cast<unsigned char>(hex[i]));
        const int low = OPENSSL_hexchar2int(static_cast<unsigned char>(hex[i + 1]));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::optional<Bytes> aesCbc(CipherDirection direction, const Bytes& key, const Bytes& iv, const void* data, size_t size)
{
    const EVP_CIPHER* cipher = cbcCipherForKey(key.size());
    if (!cipher || iv.size() != 16 || !fitsInt(size))
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new());
    const int encrypt = direction == CipherDirection::Encrypt ? 1 : 0;
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), iv.data(), encrypt) != 1)
        return std::nullopt;
    // Padding is left on, the library's default, and adds 1 to 16 bytes when encrypting: 20 bytes
    // become 32, and so do 16. The spare block covers both; the resize below cuts what is unused.
    Bytes output(size + 16);
    int written = 0;
    int last = 0;
    if (size > 0
        && EVP_CipherUpdate(context.get(), output.data(), &written, static_cast<const uint8_t*>(data), static_cast<int>(size)) != 1)
        return std::nullopt;
    // Encrypting writes the padded last block here; decrypting checks the padding and removes it.
    // CBC carries no tag, so success when decrypting shows only that the padding was well formed,
    // not that the key or data was right. Empty input encrypts to one block but fails to decrypt.
    if (EVP_CipherFinal_ex(context.get(), output.data() + written, &last) != 1)
        return std::nullopt;
    output.resize(static_cast<size_t>(written + last));
    return output;
}

// The caller must give a new iv for every message under the same key, since GCM's protection
// depends on the pair not repeating. The iv is not part of the result, so it has to be kept for
// opening.
std::optional<Bytes> aesGcmSeal(const Bytes& key, const Bytes& iv, const Bytes& plaintext, std::string_view additionalData)
{
    if (key.size() != 32 || iv.size() != kAesGcmIvSize || !fitsInt(plaintext.size()) || !fitsInt(additionalData.size()))
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new());
    // No IV length is set, so the library expects GCM's default of 12 bytes, and kAesGcmIvSize has
    // to agree.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), iv.data()) != 1)
        return std::nullopt;
    int written = 0;
    // A null output marks this as additional data: the tag covers it, but it is not encrypted or
    // stored. It must go in before the text.
    if (!additionalData.empty()
        && EVP_EncryptUpdate(context.get(), nullptr, &written, reinterpret_cast<const uint8_t*>(additionalData.data()),
               static_cast<int>(additionalData.size())) != 1)
        return std::nullopt;
    Bytes sealed(plaintext.size() + kAesGcmTagSize);
    // The additional data call left its own length here. With an empty plaintext the next update
    // is skipped, and the old count would shift the tag.
    written = 0;
    if (!plaintext.empty()
        && EVP_EncryptUpdate(context.get(), sealed.data(), &written, plaintext.data(), static_cast<int>(plaintext.size())) != 1)
        return std::nullopt;
    int last = 0;
    if (EVP_EncryptFinal_ex(context.get(), sealed.data() + written, &last) != 1)
        return std::nullopt;
    const size_t cipherSize = static_cast<size_t>(written + last);
    // The tag exists only after the final step. For 5 bytes of text it lands at index 5, right
    // behind the ciphertext.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kAesGcmTagSize, sealed.data() + cipherSize) != 1)
        return std::nullopt;
    sealed.resize(cipherSize + kAesGcmTagSize);
    return sealed;
}

// Needs the same key, iv and additional data as the sealing. Input of exactly the tag's size is
// valid and stands for an empty text.
std::optional<Bytes> aesGcmOpen(const Bytes& key, const Bytes& iv, const Bytes& sealed, std::string_view additionalData)
{
    if (key.size() != 32 || iv.size() != kAesGcmIvSize || sealed.size() < kAesGcmTagSize || !fitsInt(sealed.size())
        || !fitsInt(additionalData.size()))
        return std::nullopt;
    const size_t cipherSize = sealed.size() - kAesGcmTagSize;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), iv.data()) != 1)
        return std::nullopt;
    int written = 0;
    if (!additionalData.empty()
        && EVP_DecryptUpdate(context.get(), nullptr, &written, reinterpret_cast<const uint8_t*>(additionalData.data()),
               static_cast<int>(additionalData.size())) != 1)
        return std::nullopt;
    Bytes plain(cipherSize + 16);
    written = 0;
    if (cipherSize > 0
        && EVP_DecryptUpdate(context.get(), plain.data(), &written, sealed.data(), static_cast<int>(cipherSize)) != 1)
        return std::nullopt;
    // Copied because the control call takes a non-const pointer and sealed is const.
    Bytes tag(sealed.end() - kAesGcmTagSize, sealed.end());
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kAesGcmTagSize, tag.data()) != 1)
        return std::nullopt;
    int last = 0;
    // The tag is compared here. Until this succeeds the bytes in plain are unverified and must not
    // leave the function.
    if (EVP_DecryptFinal_ex(context.get(), plain.data() + written, &last) != 1)
        return std::nullopt;
    plain.resize(static_cast<size_t>(written + last));
    return plain;
}

std::string base64Encode(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const size_t left = size - i;
        // Three bytes form 24 bits, read as four 6-bit indexes. The single byte 0x4D gives
        // 0x4D0000, so indexes 19 and 16, and the text "TQ==".
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (left > 1)
            group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (left > 2)
            group |= bytes[i + 2];
        text.push_back(kBase64Alphabet[(group >> 18) & 0x3F]);
        text.push_back(kBase64Alphabet[(group >> 12) & 0x3F]);
        text.push_back(left > 1 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=');
        text.push_back(left > 2 ? kBase64Alphabet[group & 0x3F] : '=');
    }
    return text;
}

std::optional<Bytes> base64Decode(std::string_view text, Base64Decoding decoding)
{
    // '=' is kept so that padding still counts. What remains must pass the strict rules: "TQ\n=="
    // decodes, but a text left with a length that is not a multiple of four does not.
    if (decoding == Base64Decoding::SkipUnknownCharacters) {
        std::string kept;
        kept.reserve(text.size());
        for (const char c : text) {
            if (c == '=' || base64Value(c) >= 0)
                kept.push_back(c);
        }
        return base64Decode(kept, Base64Decoding::Strict);
    }
    if (text.size() % 4 != 0)
        return std::nullopt;
    Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool lastGroup = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = text[i + j];
            if (c == '=' && lastGroup && j >= 2) {
                ++padding;
                values[j] = 0;
                continue;
            }
            // Once a '=' was seen only another may follow, so "TQ=A" is refused.
            values[j] = padding ? -1 : base64Value(c);
            if (values[j] < 0)
                return std::nullopt;
        }
        // "TQ==" gives 0x4D0000 and yields the byte 0x4D. "TR==" gives 0x4D1000, whose low 16 bits
        // are not zero, so it is refused.
        const uint32_t group = (static_cast<uint32_t>(values[0]) << 18) | (static_cast<uint32_t>(values[1]) << 12)
            | (static_cast<uint32_t>(values[2]) << 6) | static_cast<uint32_t>(values[3]);
        // Bits that padding leaves over must be zero, so that every text has
        // one decoding and every decoding one text.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0))
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2)
            bytes.push_back(static_cast<uint8_t>(group >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<uint8_t>(group));
    }
    return bytes;
}

std::optional<Bytes> randomBytes(size_t count)
{
    Bytes bytes(count);
    // A count of zero succeeds with empty bytes without asking the generator.
    if (count > static_cast<size_t>(INT_MAX) || (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> makeUuid()
{
    auto bytes = randomBytes(16);
    if (!bytes)
        return std::nullopt;
    (*bytes)[6] = ((*bytes)[6] & 0x0F) | 0x40; // version 4: random
    (*bytes)[8] = ((*bytes)[8] & 0x3F) | 0x80; // the standard variant
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes->size(); ++i) {
        // Dashes before these bytes split the 32 digits into groups of 8, 4, 4, 4 and 12, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kDigits[(*bytes)[i] >> 4];
        text += kDigits[(*bytes)[i] & 0x0F];
    }
    return text;
}

// Checks the shape only: either case passes, and the version and variant digits are not looked at.
// The dash positions are those makeUuid produces, counted in characters.
bool isUuidText(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (dash ? c != '-' : !hex)
            return false;
    }
    return true;
}

uint32_t crc32(const void* data, size_t size)
{
    // A null buffer asks zlib for the starting value, which is 0, so empty input returns 0. The
    // leading :: picks zlib's function over this one of the same name.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const auto* bytes = static_cast<const Bytef*>(data);
    // zlib takes at most 4 GiB - 1 per call.
    while (size > 0) {
        // Pieces of at most 1 GiB fit uInt. Each call continues from the previous crc, so the
        // split does not change the result.
        const uInt chunk = static_cast<uInt>(std::min<size_t>(size, 0x40000000));
        crc = ::crc32(crc, bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

} // namespace foundation
