/*
 * Owns one heap block and its size. Blocks are released with free, so one handed to adopt must
 * come from malloc or a relative of it; moves and swaps pass the pointer on without copying bytes.
 */
#include "engine/base/ByteBuffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace ostrel {

ByteBuffer::~ByteBuffer()
{
    std::free(m_data);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
{
    moveFrom(other);
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other)
        moveFrom(other);
    return *this;
}

void ByteBuffer::moveFrom(ByteBuffer& other) noexcept
{
    // Without this check a self-move would free the block and leave the buffer empty.
    if (this == &other)
        return;
    clear();
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
}

void ByteBuffer::clear() noexcept
{
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

void ByteBuffer::swap(ByteBuffer& other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
}

bool ByteBuffer::assign(const void* bytes, size_t n)
{
    if (n == 0 || !bytes) {
        clear();
        return n == 0;
    }
    // Copy before freeing, so bytes that lie inside our own data stay valid.
    auto* copy = static_cast<uint8_t*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, bytes, n);
    // The old contents go even when the allocation failed: the buffer is then empty and the result
    // false.
    std::free(m_data);
    m_data = copy;
    m_size = copy ? n : 0;
    return copy != nullptr;
}

void ByteBuffer::adopt(void* bytes, size_t n) noexcept
{
    // Adopting the block already held only sets its size.
    if (bytes != m_data)
        std::free(m_data);
    m_data = static_cast<uint8_t*>(bytes);
    m_size = bytes ? n : 0;
}

void ByteBuffer::consume(size_t n) noexcept
{
    if (n == 0)
        return;
    if (n >= m_size) {
        clear();
        return;
    }
    // The ranges can overlap, which memcpy does not allow.
    std::memmove(m_data, m_data + n, m_size - n);
    m_size -= n;
}

} // namespace ostrel
