#pragma once

#include <string>
#include <string_view>

// UTF-16 views of the SDK's UTF-8 texts. The SDK counts, cuts and masks texts
// in UTF-16 units, the way its form rules and limits are stated; these turn
// between the two forms. Bytes that are not UTF-8 become U+FFFD. Callable
// from any thread.
std::u16string hvUtf16(std::string_view utf8);
std::string hvUtf8(std::u16string_view utf16);
// The length of a text as the SDK's form rules count its characters: UTF-16
// units, so a Chinese character counts one like a Latin letter (and a
// character beyond the basic plane, such as an emoji, two).
size_t hvLength(std::string_view utf8);
