#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The process's one set of cryptographic helpers, over OpenSSL's libcrypto.
// Every function is callable from any thread and never throws; a failure is
// an empty optional (or false), never a partial result.

using Bytes = std::vector<uint8_t>;

// MD5 digest of the bytes. MD5 is only fit for keys and checksums, never for
// protecting anything.
[[nodiscard]] std::array<uint8_t, 16> md5(const void* data, size_t size);

// The MD5 digest of the bytes as 32 lowercase hexadecimal digits.
[[nodiscard]] std::string md5HexLower(const void* data, size_t size);

// SHA-256 digest of the bytes, raw and as 64 lowercase hexadecimal digits.
[[nodiscard]] std::array<uint8_t, 32> sha256(const void* data, size_t size);
[[nodiscard]] std::string sha256HexLower(const void* data, size_t size);

// Lowercase hexadecimal digits of the bytes.
[[nodiscard]] std::string hexLower(const void* data, size_t size);
// The bytes that pairs of hexadecimal digits (either case) spell; none for an
// odd count or any other character.
[[nodiscard]] std::optional<Bytes> hexDecode(std::string_view hex);

enum class CipherDirection { Encrypt, Decrypt };

// AES in CBC mode with PKCS#7 padding. The key's length picks the variant
// (16, 24 or 32 bytes: AES-128, -192, -256); the IV has 16 bytes. Decrypting
// data whose padding does not check out (a wrong key, damaged data) fails.
[[nodiscard]] std::optional<Bytes> aesCbc(CipherDirection direction, const Bytes& key, const Bytes& iv,
    const void* data, size_t size);

constexpr size_t kAesGcmIvSize = 12;
constexpr size_t kAesGcmTagSize = 16;

// AES-256 in GCM mode: seals the plaintext under a 32-byte key and a 12-byte
// IV that must never be used twice with that key. The result is the
// ciphertext followed by the 16-byte tag; additional data is authenticated but
// not stored.
[[nodiscard]] std::optional<Bytes> aesGcmSeal(const Bytes& key, const Bytes& iv, const Bytes& plaintext,
    std::string_view additionalData = {});
// Opens what aesGcmSeal made; fails when the key, the IV, the additional data
// or a single byte of the sealed data differ.
[[nodiscard]] std::optional<Bytes> aesGcmOpen(const Bytes& key, const Bytes& iv, const Bytes& sealed,
    std::string_view additionalData = {});

// Base64 with the standard alphabet and "=" padding, without line breaks.
[[nodiscard]] std::string base64Encode(const void* data, size_t size);
enum class Base64Decoding {
    // The input's length must be a multiple of 4 with padding only at the
    // end; anything else (white space, the URL-safe alphabet, bits left over)
    // fails.
    Strict,
    // Every character outside the alphabet and "=" is skipped first (line
    // breaks, blanks, quotes); what remains must then be strict Base64.
    SkipUnknownCharacters,
};

// Decodes Base64 of the standard alphabet.
[[nodiscard]] std::optional<Bytes> base64Decode(std::string_view text,
    Base64Decoding decoding = Base64Decoding::Strict);

// Bytes from the system's cryptographically secure generator.
[[nodiscard]] std::optional<Bytes> randomBytes(size_t count);

// A random (version 4) UUID in its upper-case text form
// "XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX".
[[nodiscard]] std::optional<std::string> makeUuid();
// True for the 36-character UUID text form, in either case.
[[nodiscard]] bool isUuidText(std::string_view text);

// The CRC-32 of zlib (and zip, PNG, gzip) of the bytes.
[[nodiscard]] uint32_t crc32(const void* data, size_t size);

} // namespace foundation
