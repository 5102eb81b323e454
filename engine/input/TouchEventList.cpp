/*
 * Points the four public arrays at storage for one touch call. Ten touches still fit the inline
 * arrays; eleven move all four to the heap together.
 */
#include "engine/input/TouchEventList.h"

namespace ostrel {

void TouchEventList::allocate(int count)
{
    m_count = count > 0 ? count : 0;
    if (m_count <= kInlineCapacity) {
        // Dropping the heap arrays also makes usesHeap report false when a large list is reused
        // for a small one.
        m_heapTouches.reset();
        m_heapXs.reset();
        m_heapYs.reset();
        m_heapTimestamps.reset();
        touches = m_inlineTouches.data();
        xs = m_inlineXs.data();
        ys = m_inlineYs.data();
        timestamps = m_inlineTimestamps.data();
        return;
    }
    const auto n = static_cast<size_t>(m_count);
    m_heapTouches = std::make_unique<const void*[]>(n);
    m_heapXs = std::make_unique<float[]>(n);
    m_heapYs = std::make_unique<float[]>(n);
    m_heapTimestamps = std::make_unique<double[]>(n);
    touches = m_heapTouches.get();
    xs = m_heapXs.get();
    ys = m_heapYs.get();
    timestamps = m_heapTimestamps.get();
}

} // namespace ostrel
