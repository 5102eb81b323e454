#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ostrel {

// Hands out small positive integer handles for native objects, so scripts can
// name them by number. A handle is a slot index + 1; 0 is never a handle.
//
// A live slot holds the object pointer (an even value); a freed slot holds the
// index of the next freed slot times two plus one, so its lowest bit is set.
// Freed slots form one list, oldest first, and are reused only once the array
// is full and more than 100 of them are free: until then handles keep
// growing, so a handle that was just removed is not handed out again at once.
//
// The table does not own the objects. Not thread-safe: one owning thread.
class HandleTable {
public:
    static constexpr std::size_t kInitialCapacity = 4096;
    // Freed slots are reused only when more than this many are free.
    static constexpr std::size_t kReuseThreshold = 100;

    HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Stores `pointer` and returns its handle. Returns 0 for an odd pointer,
    // which a slot cannot tell apart from a freed one, and when memory runs out.
    int add(void* pointer);

    // Frees the handle's slot. A handle that is 0, negative, beyond the table
    // or already free is ignored.
    void remove(int handle);

    // The pointer stored under `handle`, or nullptr when the handle is 0,
    // negative, beyond the table or names a freed slot.
    void* lookup(int handle) const;

    std::size_t capacity() const { return m_capacity; }
    // Slots in use so far, live and freed.
    std::size_t length() const { return m_length; }
    std::size_t liveCount() const { return m_live; }

private:
    static constexpr std::uint64_t kFreeBit = 1;

    bool grow();

    std::unique_ptr<std::uint64_t[]> m_slots;
    std::size_t m_capacity = 0;
    std::size_t m_length = 0;
    std::size_t m_live = 0;
    std::int64_t m_freeHead = -1;
    std::int64_t m_freeTail = -1;
};

} // namespace ostrel
