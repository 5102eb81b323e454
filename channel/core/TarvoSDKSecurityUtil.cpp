/*
 * Makes the sign of a request and wraps the Base64 and SHA-256 primitives. Signing collects the
 * field names, sorts them with tarvoSDKNumericCompare, joins them with their values into one text,
 * appends the secret and hashes the result. The order and the text form of the values both feed
 * the digest, so a change to either changes the sign.
 */
#include "channel/core/TarvoSDKSecurityUtil.h"

#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/Crypto.h"

#include <algorithm>
#include <vector>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Compares two digit runs by value: leading zeros aside, the longer run is the
// larger number, and runs of one length compare digit by digit.
int compareDigitRuns(std::string_view left, std::string_view right)
{
    auto stripped = [](std::string_view run) {
        // "007" becomes "7" and "000" becomes the empty run, so it equals "0".
        size_t first = run.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : run.substr(first);
    };
    std::string_view a = stripped(left);
    std::string_view b = stripped(right);
    // Comparing lengths and then digits avoids converting to an integer, so runs too long for any
    // integer type still order correctly.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Decodes one UTF-8 code point at i and advances i; a stray byte counts as
// itself.
uint32_t nextCodePoint(std::string_view text, size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte give the length: 0xE4 shifted right by 4 is 0xE, so three
    // bytes.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text is read as a single byte, which keeps the loop
    // below inside the text.
    if (i + length > text.size())
        length = 1;
    // The mask keeps the lead byte's payload bits: for three bytes 0x7F >> 3 is 0x0F. The bytes E4
    // BD A0 thus give 4, then 0x13D, then 0x4F60.
    uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
        point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    return point;
}

std::string signValueText(const nlohmann::json& value)
{
    // Nested values are signed as compact JSON. The replace handler puts a substitute character in
    // place of bytes that are not UTF-8, where the default handler would throw.
    if (value.is_object() || value.is_array())
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return tarvoSDKTextForm(&value);
}

} // namespace

int tarvoSDKNumericCompare(std::string_view left, std::string_view right)
{
    size_t i = 0;
    size_t j = 0;
    while (i < left.size() && j < right.size()) {
        // Whole runs are compared only when both sides stand at a digit. For "a9" and "a10" the
        // letters match, then 9 against 10 decides; a digit against a letter is compared by code
        // point.
        if (isDigit(left[i]) && isDigit(right[j])) {
            size_t iEnd = i;
            while (iEnd < left.size() && isDigit(left[iEnd]))
                ++iEnd;
            size_t jEnd = j;
            while (jEnd < right.size() && isDigit(right[jEnd]))
                ++jEnd;
            if (int order = compareDigitRuns(left.substr(i, iEnd - i), right.substr(j, jEnd - j)))
                return order;
            i = iEnd;
            j = jEnd;
            continue;
        }
        const uint32_t a = nextCodePoint(left, i);
        const uint32_t b = nextCodePoint(right, j);
        if (a != b)
            return a < b ? -1 : 1;
    }
    // One text has run out, and the one with characters left is the larger: "ab" comes after "a".
    if (i < left.size())
        return 1;
    return j < right.size() ? -1 : 0;
}

std::string TarvoSDKSecurityUtil::signedText(const nlohmann::json& params)
{
    std::vector<std::string> keys;
    if (params.is_object()) {
        for (const auto& item : params.items())
            keys.push_back(item.key());
    }
    // Different names can compare as equal, such as "a01" and "a1"; the stable sort keeps those in
    // the order the object lists them.
    std::stable_sort(keys.begin(), keys.end(),
        [](const std::string& a, const std::string& b) { return tarvoSDKNumericCompare(a, b) < 0; });
    std::string text;
    for (const std::string& key : keys) {
        if (!text.empty())
            text += '&';
        // Names and values go in as they are, without URL encoding.
        text += key + "=" + signValueText(params.at(key));
    }
    return text;
}

std::string TarvoSDKSecurityUtil::getTarvoSDKSign(const nlohmann::json& params)
{
    // A missing secret signs with the empty text; the server then refuses the
    // request, which is the failure the caller reports.
    const std::optional<std::string> secret = TarvoSDKUtils::getSharedInstance().getTarvoSDKSecret();
    // The secret follows the last value directly, with no separator.
    return TarvoSDKUtils::TarvoSDKMd5(signedText(params) + secret.value_or(""));
}

std::string TarvoSDKSecurityUtil::encodeBase64TarvoSDKString(std::string_view text)
{
    return foundation::base64Encode(text.data(), text.size());
}

std::optional<std::string> TarvoSDKSecurityUtil::decodeBase64TarvoSDKString(std::string_view text)
{
    auto bytes = foundation::base64Decode(text);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::string TarvoSDKSecurityUtil::getSha256TarvoSDKString(std::string_view text)
{
    return foundation::sha256HexLower(text.data(), text.size());
}
