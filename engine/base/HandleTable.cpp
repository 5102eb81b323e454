/*
 * Maps integer handles to pointers through one array of tagged words. Adding takes an unused slot,
 * then a freed one, and grows the array only when neither will do. Removing links the slot to the
 * tail of the free list, while adding takes from its head, so the longest-free slot is reused
 * first.
 */
#include "engine/base/HandleTable.h"

#include <algorithm>
#include <new>

namespace ostrel {

int HandleTable::add(void* pointer)
{
    auto word = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer));
    if (word & kFreeBit)
        return 0;

    std::size_t index;
    if (m_length < m_capacity) {
        // With 4096 slots full, 101 free ones allow reuse, while 100 make the array double.
        index = m_length++;
    } else if (m_live + kReuseThreshold < m_length) {
        // Every free slot is on the list, so it holds more than the threshold
        // and still holds some after this: take the oldest, the tail stays.
        index = static_cast<std::size_t>(m_freeHead);
        m_freeHead = static_cast<std::int64_t>(m_slots[index] >> 1);
    } else {
        if (!grow())
            return 0;
        index = m_length++;
    }
    m_slots[index] = word;
    ++m_live;
    return static_cast<int>(index + 1);
}

bool HandleTable::grow()
{
    std::size_t newCapacity = m_capacity == 0 ? kInitialCapacity : m_capacity * 2;
    std::unique_ptr<std::uint64_t[]> slots(new (std::nothrow) std::uint64_t[newCapacity]);
    if (!slots)
        return false;
    // Members change only after the allocation has succeeded, so a failure leaves the table as it
    // was.
    std::copy_n(m_slots.get(), m_length, slots.get());
    m_slots = std::move(slots);
    m_capacity = newCapacity;
    return true;
}

void HandleTable::remove(int handle)
{
    if (handle <= 0)
        return;
    auto index = static_cast<std::size_t>(handle - 1);
    if (index >= m_length)
        return;
    if (m_slots[index] & kFreeBit)
        return;
    m_slots[index] = kFreeBit;
    // The tail is -1 only before the first removal, since reuse never empties the list. Freeing
    // slot 3 and then slot 7 writes 15 into slot 3.
    if (m_freeTail == -1)
        m_freeHead = static_cast<std::int64_t>(index);
    else
        m_slots[m_freeTail] = index * 2 + kFreeBit;
    m_freeTail = static_cast<std::int64_t>(index);
    --m_live;
}

void* HandleTable::lookup(int handle) const
{
    if (handle <= 0)
        return nullptr;
    auto index = static_cast<std::size_t>(handle - 1);
    if (index >= m_length || (m_slots[index] & kFreeBit))
        return nullptr;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(m_slots[index]));
}

} // namespace ostrel
