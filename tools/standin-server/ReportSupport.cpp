/*
 * Decodes Base64 and computes SHA-256 digests through OpenSSL, as stateless helpers; failure shows
 * as nullopt in the first and as an empty string in the second.
 */
#include "tools/standin-server/ReportSupport.h"

#include <openssl/evp.h>

namespace standin {

std::optional<std::string> decodeBase64Text(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Four characters decode to three bytes, padding included. "YQ==" is decoded to 3 bytes, and
    // its 2 padding signs are then taken off, which leaves "a".
    std::string bytes(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // The decoder counts the padding as zero bytes.
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    bytes.resize(static_cast<size_t>(length) - padding);
    return bytes;
}

std::string sha256Hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return {};
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        // The high half of the byte comes first, so 0x3f is written "3f".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

} // namespace standin
