#include "os/foundation/UrlEncoding.h"

#include <cctype>
#include <cstring>

namespace foundation {

namespace {

bool allowedInQuery(unsigned char c)
{
    return std::isalnum(c) || std::strchr("!$&'()*+,-./:;=?@_~", c) != nullptr;
}

constexpr const char* kUrlHexDigits = "0123456789ABCDEF";

void appendPercentEscape(std::string& encoded, unsigned char c)
{
    encoded += '%';
    encoded += kUrlHexDigits[c >> 4];
    encoded += kUrlHexDigits[c & 15];
}

} // namespace

std::string percentEncodedForUrlQuery(const std::string& address)
{
    std::string encoded;
    for (size_t i = 0; i < address.size(); ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        // Encoding the "%" of an escape again would change the address.
        const bool escape = c == '%' && i + 2 < address.size() && std::isxdigit(static_cast<unsigned char>(address[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(address[i + 2]));
        if ((c != 0 && allowedInQuery(c)) || escape) {
            encoded += static_cast<char>(c);
            continue;
        }
        appendPercentEscape(encoded, c);
    }
    return encoded;
}

std::string percentEncodedQueryComponent(const std::string& text)
{
    std::string encoded;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            encoded += byte;
        else
            appendPercentEscape(encoded, c);
    }
    return encoded;
}

} // namespace foundation
