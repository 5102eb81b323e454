#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// Formats seconds since 1970 (UTC) as an HTTP date in the fixed form
// "Sun, 06 Nov 1994 08:49:37 GMT".
[[nodiscard]] std::string formatHttpDate(std::time_t seconds);

// Reads an HTTP date in any of the three forms clients send: the fixed form
// above, the older "Sunday, 06-Nov-94 08:49:37 GMT" and the C library's
// "Sun Nov  6 08:49:37 1994". Surrounding white space is ignored; anything
// else gives nullopt.
[[nodiscard]] std::optional<std::time_t> parseHttpDate(std::string_view text);

// The text without the spaces and tabs around it, as header values are read.
[[nodiscard]] std::string_view trimmedHeaderText(std::string_view text);

} // namespace standin
