/*
 * Turns the text of a Range header and a known size into the slice to send. The header is trimmed
 * and its unit checked, then the text on each side of the dash is read as a number; an empty left
 * side selects the suffix form. Oversized numbers saturate instead of failing, so the later clamps
 * against the size settle them.
 */
#include "tools/standin-server/ByteRange.h"

#include "tools/standin-server/HttpDate.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace standin {

namespace {

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

// A non-empty run of digits; values too large for 64 bits saturate, which
// keeps their meaning ("past any end") without overflowing.
std::optional<std::uint64_t> readPosition(std::string_view digits)
{
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return result.ec == std::errc::result_out_of_range ? kUnbounded : value;
}

ByteRange suffixRange(std::uint64_t suffix, std::uint64_t size)
{
    if (suffix == 0 || size == 0)
        return {ByteRange::Kind::Unsatisfiable};
    // With size 1000, a suffix of 200 gives 800 to 999, and a suffix of 5000 is cut to 1000 and
    // gives 0 to 999. The zero check above keeps size - 1 from wrapping.
    return {ByteRange::Kind::Partial, size - std::min(suffix, size), size - 1};
}

} // namespace

ByteRange parseByteRange(std::string_view header, std::uint64_t size)
{
    header = trimmedHeaderText(header);
    constexpr std::string_view kUnit = "bytes=";
    if (header.size() < kUnit.size() || header.substr(0, kUnit.size()) != kUnit)
        return {};
    const std::string_view rangeText = trimmedHeaderText(header.substr(kUnit.size()));
    const auto dash = rangeText.find('-');
    if (rangeText.find(',') != std::string_view::npos || dash == std::string_view::npos)
        return {};

    const std::string_view firstText = trimmedHeaderText(rangeText.substr(0, dash));
    const std::string_view lastText = trimmedHeaderText(rangeText.substr(dash + 1));
    if (firstText.empty()) {
        const auto suffix = readPosition(lastText);
        return suffix ? suffixRange(*suffix, size) : ByteRange{};
    }
    const auto first = readPosition(firstText);
    // An open end such as "500-" takes the largest position, which the clamp below turns into size
    // - 1.
    const auto last = lastText.empty() ? std::optional<std::uint64_t>(kUnbounded) : readPosition(lastText);
    if (!first || !last || *last < *first)
        return {};
    // This also catches size 0, so size - 1 below cannot wrap.
    if (*first >= size)
        return {ByteRange::Kind::Unsatisfiable};
    return {ByteRange::Kind::Partial, *first, std::min(*last, size - 1)};
}

} // namespace standin
