#pragma once

#include "engine/render/displaylist/NodeGeometry.h"

#include <cstdint>

namespace ostrel {

class FilterRecord;

// Where the traversal draws at one moment: the screen (the root state) or an
// offscreen render buffer, with the matrix from node space to its pixels and
// the alpha, tint, clip and filter carried down the tree.
struct RenderTargetState {
    float width = 3;
    float height = 3;
    NodeMatrix matrix;
    NodeMatrix savedMatrix;
    float alpha = 1;
    // 0xBBGGRR; 0xFFFFFF means no tint.
    int32_t tint = 0xFFFFFF;
    bool clippedByScissor = false;
    int32_t maskDepth = 0;
    // The filter the next batches carry, or null.
    FilterRecord* filter = nullptr;
    // The render buffer drawn into; 0 for the screen.
    int32_t bufferId = 0;
    bool stencilInUse = false;
    bool scissorActive = false;
    NodeRect scissor;

    // Applies (a, b, c, d, tx, ty) before the state's matrix.
    void prependMatrix(const NodeMatrix& m)
    {
        const NodeMatrix s = matrix;
        matrix = { m.a * s.a + m.b * s.c, m.a * s.b + m.b * s.d, m.c * s.a + m.d * s.c, m.c * s.b + m.d * s.d,
            s.tx + m.tx * s.a + m.ty * s.c, s.ty + m.tx * s.b + m.ty * s.d };
    }
    static NodeMatrix flip(float height) { return { 1, 0, 0, -1, 0, height }; }
};

} // namespace ostrel
