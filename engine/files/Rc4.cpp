/*
 * Builds the cipher's table from the key once, then walks it with two indices that are kept
 * between calls, so each apply() resumes where the last one stopped.
 */
#include "engine/files/Rc4.h"

#include <utility>

namespace ostrel {

Rc4::Rc4(const void* key, size_t keyLength)
    : m_hasKey(key && keyLength > 0)
{
    for (size_t i = 0; i < m_state.size(); ++i)
        m_state[i] = static_cast<uint8_t>(i);
    if (!m_hasKey)
        return;
    const auto* keyBytes = static_cast<const uint8_t*>(key);
    uint8_t j = 0;
    for (size_t i = 0; i < m_state.size(); ++i) {
        j = static_cast<uint8_t>(j + m_state[i] + keyBytes[i % keyLength]);
        std::swap(m_state[i], m_state[j]);
    }
}

void Rc4::apply(void* data, size_t size)
{
    if (!m_hasKey || !data)
        return;
    auto* bytes = static_cast<uint8_t*>(data);
    for (size_t n = 0; n < size; ++n) {
        // Moves on before use, so the first byte takes slot 1, and the cast wraps 255 to 0.
        m_i = static_cast<uint8_t>(m_i + 1);
        m_j = static_cast<uint8_t>(m_j + m_state[m_i]);
        std::swap(m_state[m_i], m_state[m_j]);
        bytes[n] ^= m_state[static_cast<uint8_t>(m_state[m_i] + m_state[m_j])];
    }
}

} // namespace ostrel
