#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin {

// The platform API's body sealing, done here with libcrypto directly: AES-256
// in CBC mode with PKCS#7 padding under the key text's own 32 bytes and the IV given as 32 hexadecimal digits, the cipher text carried
// as standard Base64 with "=" padding and no line breaks.
class PlatformCipher {
public:
    PlatformCipher(std::string keyText, std::string_view ivHex);

    // False when the key is not 32 bytes or the IV not 32 hex digits.
    [[nodiscard]] bool valid() const { return m_valid; }

    // The Base64 of the sealed text.
    [[nodiscard]] std::string seal(std::string_view plain) const;
    // The plain text of strict Base64 of sealed bytes; none when the text is
    // no Base64 or the bytes do not open under this key.
    [[nodiscard]] std::optional<std::string> open(std::string_view base64) const;

private:
    std::string m_key;
    unsigned char m_iv[16] {};
    bool m_valid = false;
};

} // namespace standin
