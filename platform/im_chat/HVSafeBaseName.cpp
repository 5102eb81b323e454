/*
 * Refuses the special names first, then scans the bytes.
 */
#include "platform/im_chat/HVSafeBaseName.h"

#include <algorithm>

bool hvIsSafeBaseName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xE5 is negative and would count as below
        // 0x20 without the cast.
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
    });
}
