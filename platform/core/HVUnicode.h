#pragma once

#include <string>
#include <string_view>

// UTF-16 views of the SDK's UTF-8 texts. The SDK counts, cuts and masks texts
// in UTF-16 units, the way its form rules and limits are stated; these turn
// between the two forms. Bytes that are not UTF-8 become U+FFFD. Callable
// from any thread.
std::u16string hvUtf16(std::string_view utf8);
std::string hvUtf8(std::u16string_view utf16);
