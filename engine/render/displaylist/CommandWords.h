#pragma once

#include <bit>
#include <cstdint>

namespace ostrel {

// A node command's arguments arrive as 32-bit words; each is read either as
// a signed integer or as the bits of a float.
[[nodiscard]] inline int32_t intWord(uint32_t word)
{
    return static_cast<int32_t>(word);
}

[[nodiscard]] inline float floatWord(uint32_t word)
{
    return std::bit_cast<float>(word);
}

} // namespace ostrel
