/*
 * Supplies the starting values of the drawing state: solid paints, the reset state and the blend
 * factors for a composite code. The functions are pure and return values, so callers share nothing
 * through them.
 */
#include "engine/render/vector/VectorState.h"

#include <array>
#include <cstddef>

namespace ostrel {

VectorPaint vectorColorPaint(const VectorColor& color)
{
    VectorPaint paint;
    // Both colours are equal, so any blend between inner and outer gives the same colour.
    paint.innerColor = color;
    paint.outerColor = color;
    return paint;
}

VectorState vectorResetState()
{
    // Whatever is not set below comes from the member defaults, so changing a default there
    // changes the reset state too.
    VectorState state;
    state.fill = vectorColorPaint({ 1, 1, 1, 1 });
    state.stroke = vectorColorPaint({ 0, 0, 0, 1 });
    return state;
}

VectorCompositeState vectorCompositeOperation(int op)
{
    struct Factors {
        int32_t src;
        int32_t dst;
    };
    // The index is the operation code, so the order must not change: code 5 gives zero and source
    // alpha.
    static constexpr std::array<Factors, 11> kOperations { {
        { kVectorOne, kVectorOneMinusSrcAlpha }, // source-over
        { kVectorDstAlpha, kVectorZero }, // source-in
        { kVectorOneMinusDstAlpha, kVectorZero }, // source-out
        { kVectorDstAlpha, kVectorOneMinusSrcAlpha }, // source-atop
        { kVectorOneMinusDstAlpha, kVectorOne }, // destination-over
        { kVectorZero, kVectorSrcAlpha }, // destination-in
        { kVectorZero, kVectorOneMinusSrcAlpha }, // destination-out
        { kVectorOneMinusDstAlpha, kVectorSrcAlpha }, // destination-atop
        { kVectorOne, kVectorOne }, // lighter
        { kVectorOne, kVectorZero }, // copy
        { kVectorOneMinusDstAlpha, kVectorOneMinusSrcAlpha }, // xor
    } };
    Factors factors { kVectorOne, kVectorZero };
    // The lower bound is tested before the cast, which would turn a negative code into a huge
    // index.
    if (op >= 0 && op < static_cast<int>(kOperations.size()))
        factors = kOperations[static_cast<std::size_t>(op)];
    return { factors.src, factors.dst, factors.src, factors.dst };
}

} // namespace ostrel
