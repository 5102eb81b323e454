#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Base64 with the standard alphabet ("+", "/") and "=" padding. No state;
// callable from any thread.

// The encoded text of n bytes: 4 × ceil(n / 3) characters.
[[nodiscard]] std::string base64Encode(const void* bytes, size_t n);

// Encodes n bytes into output. The capacity counts bytes including room for a
// terminating NUL, which is written after the last character. Returns the
// number of characters written, or -1 when the output is too small (the part
// written before that point is left in the output).
[[nodiscard]] ptrdiff_t base64EncodeTo(const void* bytes, size_t n, char* output, size_t capacity);

// Decodes leniently: every character outside the alphabet ("=", white space
// and line breaks included) is skipped. A final group of 3 characters gives 2
// bytes, of 2 gives 1 byte, of 1 gives nothing.
[[nodiscard]] std::vector<uint8_t> base64Decode(std::string_view text);

// Decodes into output; returns the number of bytes written, or -1 when the
// bytes of a group do not fit into the capacity.
[[nodiscard]] ptrdiff_t base64DecodeTo(std::string_view text, uint8_t* output, size_t capacity);

} // namespace ostrel
