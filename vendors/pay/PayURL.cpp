#include "vendors/pay/PayURL.h"

#include <cctype>

namespace vendors::pay {

namespace {

int payHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string payPercentDecoded(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && payHexValue(text[i + 1]) >= 0
            && payHexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(payHexValue(text[i + 1]) * 16 + payHexValue(text[i + 2]));
            i += 2;
        } else if (text[i] == '+')
            decoded += ' ';
        else
            decoded += text[i];
    }
    return decoded;
}

} // namespace

PayURL PayURL::parse(const std::string& url)
{
    PayURL parsed;
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return parsed;
    parsed.scheme = url.substr(0, schemeEnd);
    const size_t hostStart = schemeEnd + 3;
    const size_t hostEnd = url.find_first_of("/?#", hostStart);
    parsed.host = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    const size_t queryStart = url.find('?', hostStart);
    if (queryStart == std::string::npos)
        return parsed;
    const size_t queryEnd = url.find('#', queryStart);
    const std::string query = url.substr(queryStart + 1,
        queryEnd == std::string::npos ? std::string::npos : queryEnd - queryStart - 1);
    size_t at = 0;
    while (at <= query.size()) {
        size_t next = query.find('&', at);
        if (next == std::string::npos)
            next = query.size();
        const std::string pair = query.substr(at, next - at);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            parsed.query[payPercentDecoded(pair.substr(0, equals))]
                = equals == std::string::npos ? std::string() : payPercentDecoded(pair.substr(equals + 1));
        }
        at = next + 1;
    }
    return parsed;
}

std::string payQueryComponent(const std::string& text)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

} // namespace vendors::pay
