#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrel {

// The RC4 stream cipher, used to decipher packages that were enciphered with
// the game's package key. COMPAT: RC4 is weak and is kept only because the
// packages are produced that way; nothing new should be enciphered with it.
// One object is one keystream; not thread-safe.
class Rc4 {
public:
    // The usual 256-byte key schedule over `keyLength` key bytes (byte i of
    // the schedule uses key byte i mod keyLength). A key of length 0 gives an
    // object whose apply() leaves the data unchanged.
    Rc4(const void* key, size_t keyLength);

    // XORs the next `size` keystream bytes over the data in place. Calls
    // continue the same keystream, so applying it in pieces equals applying
    // it once to the whole.
    void apply(void* data, size_t size);

private:
    std::array<uint8_t, 256> m_state {};
    uint8_t m_i = 0;
    uint8_t m_j = 0;
    bool m_hasKey = false;
};

} // namespace ostrel
