/*
 * Converts texts between UTF-8 and UTF-16 through a temporary ICU string, whose length is already
 * the count of UTF-16 units.
 */
#include "platform/core/HVUnicode.h"

#include <unicode/unistr.h>

std::u16string hvUtf16(std::string_view utf8)
{
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // The length is passed along because ICU's buffer need not end in a null.
    return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

std::string hvUtf8(std::u16string_view utf16)
{
    const icu::UnicodeString text(utf16.data(), static_cast<int32_t>(utf16.size()));
    std::string out;
    text.toUTF8String(out);
    return out;
}

size_t hvLength(std::string_view utf8)
{
    return static_cast<size_t>(
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))).length());
}
