#include "os/foundation/Crypto.h"

#include "os/foundation/SystemLog.h"

#include <memory>
#include <openssl/evp.h>

namespace foundation {
namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

} // namespace

std::array<uint8_t, 16> md5(const void* data, size_t size)
{
    std::array<uint8_t, 16> digest{};
    DigestContext context(EVP_MD_CTX_new());
    unsigned int length = 0;
    const bool ok = context
        && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1
        && (size == 0 || EVP_DigestUpdate(context.get(), data, size) == 1)
        && EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1
        && length == digest.size();
    if (!ok) {
        // Only a crypto library without MD5 (a FIPS-only build) gets here.
        systemLog("foundation: MD5 is not available from the crypto library");
        digest.fill(0);
    }
    return digest;
}

std::string md5HexLower(const void* data, size_t size)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    const std::array<uint8_t, 16> digest = md5(data, size);
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (uint8_t byte : digest) {
        hex.push_back(kHexDigits[byte >> 4]);
        hex.push_back(kHexDigits[byte & 0x0F]);
    }
    return hex;
}

} // namespace foundation
