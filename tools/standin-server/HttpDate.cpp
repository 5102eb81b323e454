/*
 * Converts between UTC seconds and HTTP date text, using gmtime_r one way and timegm the other so
 * that the local time zone plays no part.
 */
#include "tools/standin-server/HttpDate.h"

#include <array>

namespace standin {

std::string_view trimmedHeaderText(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string formatHttpDate(std::time_t seconds)
{
    std::tm fields{};
    // Yields an empty string when the time cannot be broken into calendar fields.
    if (!gmtime_r(&seconds, &fields))
        return {};
    // strftime's %a and %b follow the C locale, which this program never
    // changes, so the names are the English ones HTTP requires.
    std::array<char, 64> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%a, %d %b %Y %H:%M:%S GMT", &fields);
    return std::string(text.data(), length);
}

std::optional<std::time_t> parseHttpDate(std::string_view text)
{
    static constexpr std::array kForms = {
        "%a, %d %b %Y %H:%M:%S GMT",
        "%A, %d-%b-%y %H:%M:%S GMT",
        "%a %b %e %H:%M:%S %Y",
    };
    const std::string input(trimmedHeaderText(text));
    if (input.empty())
        return std::nullopt;
    for (const char* form : kForms) {
        // A fresh structure per form keeps fields set by a failed attempt out of the next one.
        std::tm fields{};
        const char* end = strptime(input.c_str(), form, &fields);
        // The whole text has to match: a date followed by "; length=5" is refused, not cut short.
        if (end && *end == '\0')
            return timegm(&fields);
    }
    return std::nullopt;
}

} // namespace standin
