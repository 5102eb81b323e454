/*
 * Seals and opens text with OpenSSL's AES-256-CBC, carried as Base64. The constructor checks the
 * key and the IV and sets m_valid only when both fit; seal and open test it before they call run,
 * which does the cipher work in either direction.
 */
#include "tools/standin-server/PlatformCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace standin {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// OpenSSL reads 32 key bytes and 16 IV bytes through bare pointers, so the caller must have
// checked their lengths.
std::optional<std::string> run(bool encrypt, const std::string& key, const unsigned char* iv, std::string_view input)
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, keyBytes, iv, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds at most one block of 16 bytes, so 32 spare bytes are enough.
    std::vector<unsigned char> output(input.size() + 32);
    int written = 0;
    int last = 0;
    // The final step writes the padded last block when sealing; when opening it checks the padding
    // and fails if the input is no whole number of blocks.
    if (EVP_CipherUpdate(context.get(), output.data(), &written, reinterpret_cast<const unsigned char*>(input.data()),
            static_cast<int>(input.size())) != 1
        || EVP_CipherFinal_ex(context.get(), output.data() + written, &last) != 1)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(output.data()), static_cast<size_t>(written + last));
}

} // namespace

PlatformCipher::PlatformCipher(std::string keyText, std::string_view ivHex)
    : m_key(std::move(keyText))
{
    // OPENSSL_hexstr2buf accepts colons between bytes, so they are ruled out here to keep the IV
    // to plain digits.
    if (m_key.size() != 32 || ivHex.size() != 32 || ivHex.find(':') != std::string_view::npos)
        return;
    long length = 0;
    const std::string hex(ivHex);
    // OPENSSL_free is a macro and cannot be passed as a deleter, hence the lambda.
    std::unique_ptr<unsigned char, void (*)(void*)> bytes(OPENSSL_hexstr2buf(hex.c_str(), &length),
        [](void* buffer) { OPENSSL_free(buffer); });
    if (!bytes || length != 16)
        return;
    std::copy(bytes.get(), bytes.get() + 16, m_iv);
    m_valid = true;
}

std::string PlatformCipher::seal(std::string_view plain) const
{
    const std::optional<std::string> sealed = m_valid ? run(true, m_key, m_iv, plain) : std::nullopt;
    if (!sealed)
        return {};
    // Four characters for every 3 bytes begun, plus one for the NUL that EVP_EncodeBlock writes:
    // 16 bytes need 24 + 1. The resize below drops the NUL.
    std::string base64(4 * ((sealed->size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
        reinterpret_cast<const unsigned char*>(sealed->data()), static_cast<int>(sealed->size()));
    base64.resize(static_cast<size_t>(length));
    return base64;
}

std::optional<std::string> PlatformCipher::open(std::string_view base64) const
{
    if (!m_valid || base64.empty() || base64.size() % 4 != 0)
        return std::nullopt;
    std::string bytes(base64.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
        reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the bytes of the padding as well.
    size_t padding = 0;
    // For 16 sealed bytes the text has 24 characters and decodes to 18; the two "=" are taken off
    // again, since run needs whole blocks.
    for (size_t i = base64.size(); i > 0 && base64[i - 1] == '=' && padding < 2; --i)
        ++padding;
    bytes.resize(static_cast<size_t>(length) - padding);
    return run(false, m_key, m_iv, bytes);
}

} // namespace standin
