/*
 * Turns text into percent-encoded form for different places in a URL or header, and turns file
 * URLs back into paths. The encoders work byte by byte, so a multi-byte UTF-8 character becomes
 * one escape per byte. They differ in which bytes they let through; appendPercentEscape writes the
 * rest. No state is kept between calls.
 */
#include "os/foundation/UrlEncoding.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace foundation {

namespace {

bool allowedInQuery(unsigned char c)
{
    return std::isalnum(c) || std::strchr("!$&'()*+,-./:;=?@_~", c) != nullptr;
}

constexpr const char* kUrlHexDigits = "0123456789ABCDEF";

// Splits the byte into two hex digits: 0xE6 gives 14 and 6, written as "%E6".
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
        // strchr also finds the terminating NUL of its list, so allowedInQuery alone would accept
        // a zero byte; the test for 0 turns it into "%00".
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

std::string percentEncodedNonAscii(const std::string& text)
{
    std::string encoded;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80)
            encoded += byte;
        else
            appendPercentEscape(encoded, c);
    }
    return encoded;
}

std::string fileURLWithPath(const std::string& path)
{
    std::string url = "file://";
    for (const char byte : path) {
        const auto c = static_cast<unsigned char>(byte);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
            url += byte;
        else
            appendPercentEscape(url, c);
    }
    return url;
}

std::string pathOfFileURL(const std::string& url)
{
    constexpr std::string_view scheme = "file://";
    if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0 || url[scheme.size()] != '/')
        return {};
    // Without a "?" or "#" the count is npos minus 7, still far larger than the URL, so substr
    // takes the rest.
    const std::string encoded = url.substr(scheme.size(), url.find_first_of("?#") - scheme.size());
    std::string path;
    for (size_t i = 0; i < encoded.size(); ++i) {
        const auto hex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10; };
        // A "%" without two hex digits after it is kept as plain text.
        if (encoded[i] == '%' && i + 2 < encoded.size() && std::isxdigit(static_cast<unsigned char>(encoded[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(encoded[i + 2]))) {
            path += static_cast<char>(hex(encoded[i + 1]) * 16 + hex(encoded[i + 2]));
            i += 2;
        } else {
            path += encoded[i];
        }
    }
    // Checked after decoding, since "%00" becomes a NUL only there.
    return path.find('\0') == std::string::npos ? path : std::string();
}

} // namespace foundation
