#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel {

// Owned bytes obtained with malloc. An empty buffer has no data and size 0.
// The buffer frees its data when destroyed, cleared, reassigned or given other
// data. Movable, not copyable. Not thread-safe; one owner at a time.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Takes over the other buffer's data and size; the other becomes empty.
    void moveFrom(ByteBuffer& other) noexcept;
    // Frees the data; the buffer becomes empty.
    void clear() noexcept;
    // Exchange the contents of two buffers (the two names are the same call).
    void swap(ByteBuffer& other) noexcept;
    void exchange(ByteBuffer& other) noexcept { swap(other); }

    // Replaces the contents with a copy of n bytes (n = 0 leaves the buffer
    // empty). The bytes may point into this buffer's own data. Returns false,
    // leaving the buffer empty, when the memory cannot be allocated or n bytes
    // are asked for from a null pointer.
    [[nodiscard]] bool assign(const void* bytes, size_t n);
    // Frees the old data and takes ownership of malloc'd bytes without copying.
    void adopt(void* bytes, size_t n) noexcept;
    // Drops the first n bytes: the rest moves to the front and the allocation
    // is kept. Consuming the whole size or more empties the buffer.
    void consume(size_t n) noexcept;

    [[nodiscard]] uint8_t* data() noexcept { return m_data; }
    [[nodiscard]] const uint8_t* data() const noexcept { return m_data; }
    [[nodiscard]] uint64_t size() const noexcept { return m_size; }
    [[nodiscard]] bool isEmpty() const noexcept { return !m_data || m_size == 0; }

private:
    uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

} // namespace ostrel
