#pragma once

#include <string_view>

namespace ostrel {

// Small tests on path and URL texts. No state; any thread. The results are
// views into the argument.

// The extension of the last path component, from its last '.' (the dot
// included); empty when that component has no dot ("a/b.c/d" has none).
[[nodiscard]] std::string_view getFileExtension(std::string_view path);

// The text after the last '/'; empty when there is no '/'.
[[nodiscard]] std::string_view getFileName(std::string_view path);

// True when the text begins with the prefix, compared byte by byte.
[[nodiscard]] bool startsWith(std::string_view text, std::string_view prefix);

// True when the text begins with the prefix in any ASCII letter case; the
// prefix is given in lower case.
[[nodiscard]] bool startsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix);

// True when the text begins with "http://" or "https://" in any letter case.
[[nodiscard]] bool isHttpUrl(std::string_view text);

} // namespace ostrel
