#pragma once

#include "engine/render/vector/VectorTypes.h"

namespace ostrel {

// One entry of the vector context's state stack. Copied whole by save.
struct VectorState {
    VectorCompositeState composite;
    VectorPaint fill;
    VectorPaint stroke;
    float strokeWidth = 1;
    float miterLimit = 10;
    VectorLineJoin lineJoin = VectorLineJoin::Miter;
    VectorLineCap lineCap = VectorLineCap::Butt;
    float alpha = 1;
    VectorTransform transform { 1, 0, 0, 1, 0, 0 };
    VectorScissor scissor;
    // How many clips were set on this state (a saved copy starts with none);
    // the restore that leaves the state ends them all.
    int32_t clip = 0;
};

// The state every frame starts from: source-over, white fill, black 1-unit
// butt stroke with miter joins (limit 10), alpha 1, identity, no scissor.
VectorState vectorResetState();

// A solid paint of the colour.
VectorPaint vectorColorPaint(const VectorColor& color);

// The blend factors of a composite operation, numbered from 0
// (source-over) to 10 (xor); any other code gives copy.
VectorCompositeState vectorCompositeOperation(int op);

} // namespace ostrel
