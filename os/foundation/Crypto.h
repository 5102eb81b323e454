#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace foundation {

// MD5 digest of the bytes. Callable from any thread. MD5 is only fit for keys
// and checksums, never for protecting anything.
[[nodiscard]] std::array<uint8_t, 16> md5(const void* data, size_t size);

// The MD5 digest of the bytes as 32 lowercase hexadecimal digits.
[[nodiscard]] std::string md5HexLower(const void* data, size_t size);

} // namespace foundation
