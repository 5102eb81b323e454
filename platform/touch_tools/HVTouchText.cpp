/*
 * Parses typed numbers by hand, digit by digit, so that oversized input stops at the type's limit
 * instead of overflowing. The signed reader ignores whatever follows the leading digits, while the
 * point reader first checks the whole text.
 */
#include "platform/touch_tools/HVTouchText.h"

#include <cctype>
#include <limits>

int64_t hvTouchIntegerValue(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // Gathered as a negative number, whose range reaches one further.
    constexpr int64_t least = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        const int digit = text[at] - '0';
        // The limit is tested before multiplying, and a value already at the minimum stays there
        // for further digits.
        value = value < (least + digit) / 10 ? least : value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so negating it would overflow.
    return value == least ? std::numeric_limits<int64_t>::max() : -value;
}

std::optional<uint64_t> hvTouchPointFieldValue(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    // This pass covers the part after the dot too: "12.7" gives 12 and "1.2.3" gives 1, but "12.x"
    // gives none.
    for (const char c : text) {
        if (c != '.' && !std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    constexpr uint64_t most = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    for (const char c : text) {
        if (c == '.')
            break;
        const auto digit = static_cast<uint64_t>(c - '0');
        value = value > (most - digit) / 10 ? most : value * 10 + digit;
    }
    return value;
}
