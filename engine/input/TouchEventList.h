#pragma once

#include <array>
#include <memory>

namespace ostrel {

// The touches of one platform touch call, built on the stack by the GL view:
// for each touch its platform identity (compared, never dereferenced), its
// location in view pixels (points times the view's content scale) and its
// timestamp in seconds. Up to kInlineCapacity touches use inline storage; more
// use heap arrays that the list frees when it goes away.
//
// Thread: main thread; one list per call, never shared.
class TouchEventList {
public:
    static constexpr int kInlineCapacity = 10;

    TouchEventList() = default;
    TouchEventList(const TouchEventList&) = delete;
    TouchEventList& operator=(const TouchEventList&) = delete;

    // Sets the count and points the arrays at storage for `count` touches
    // (negative counts read 0). Earlier contents are lost.
    void allocate(int count);

    [[nodiscard]] int count() const { return m_count; }
    // Whether the arrays live on the heap (more than kInlineCapacity touches).
    [[nodiscard]] bool usesHeap() const { return m_heapTouches != nullptr; }

    // Arrays of count() entries, valid until the next allocate().
    const void** touches = nullptr;
    float* xs = nullptr;
    float* ys = nullptr;
    double* timestamps = nullptr;

private:
    int m_count = 0;
    std::array<const void*, kInlineCapacity> m_inlineTouches {};
    std::array<float, kInlineCapacity> m_inlineXs {};
    std::array<float, kInlineCapacity> m_inlineYs {};
    std::array<double, kInlineCapacity> m_inlineTimestamps {};
    std::unique_ptr<const void*[]> m_heapTouches;
    std::unique_ptr<float[]> m_heapXs;
    std::unique_ptr<float[]> m_heapYs;
    std::unique_ptr<double[]> m_heapTimestamps;
};

} // namespace ostrel
