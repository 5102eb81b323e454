#include "os/foundation/UrlEncoding.h"

#include <cctype>
#include <cstring>

namespace foundation {

namespace {

bool allowedInQuery(unsigned char c)
{
    return std::isalnum(c) || std::strchr("!$&'()*+,-./:;=?@_~", c) != nullptr;
}

} // namespace

std::string percentEncodedForUrlQuery(const std::string& address)
{
    static const char* const kHex = "0123456789ABCDEF";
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
        encoded += '%';
        encoded += kHex[c >> 4];
        encoded += kHex[c & 15];
    }
    return encoded;
}

} // namespace foundation
