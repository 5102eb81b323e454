#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// Decodes text in the character set with the given IANA name ("GBK",
// "Shift_JIS", "ISO-8859-1", "UTF-16LE" …) and returns its UTF-8 form. None
// when the name is unknown or the bytes are not valid text in that character
// set. No state; any thread.
[[nodiscard]] std::optional<std::string> convertCharsetToUtf8(const void* bytes, size_t length, std::string_view charset);

} // namespace ostrel
