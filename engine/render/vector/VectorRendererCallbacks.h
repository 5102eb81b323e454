#pragma once

#include "engine/render/vector/VectorTypes.h"

#include <cstdint>
#include <memory>
#include <span>

namespace ostrel {

class CanvasImageCommand;
class CanvasTextCommand;

// The back end of the vector rasteriser: it receives flattened, expanded
// geometry during a frame and draws it all at `flush`. The context owns its
// back end; destroying the back end releases everything it holds.
//
// Thread: main thread, with the back end's GL context current.
class VectorRendererCallbacks {
public:
    virtual ~VectorRendererCallbacks() = default;

    virtual bool edgeAntiAlias() const = 0;
    // Readies the back end; false when it cannot draw (the context is then
    // not made).
    [[nodiscard]] virtual bool create() = 0;
    // A texture of `type` from `pixels` (null for none), tightly packed rows;
    // returns its id, 0 on failure.
    virtual int32_t createTexture(VectorTextureType type, int width, int height, int imageFlags, const uint8_t* pixels) = 0;
    // False when the id is unknown.
    virtual bool deleteTexture(int32_t id) = 0;
    virtual void viewport(float width, float height, float devicePixelRatio) = 0;
    // Draws every recorded call and empties the recording.
    virtual void flush(int flipY) = 0;
    // The paths' vertex ranges are valid only during the call; a back end
    // copies what it needs.
    virtual void fill(const VectorPaint& paint, const VectorCompositeState& composite, const VectorScissor& scissor, float fringe,
        const VectorBounds& bounds, std::span<const VectorPath> paths)
        = 0;
    virtual void stroke(const VectorPaint& paint, const VectorCompositeState& composite, const VectorScissor& scissor, float fringe,
        float strokeWidth, std::span<const VectorPath> paths)
        = 0;
    // Starts clipping later drawing to the union of the paths (non-zero).
    virtual void clip(const VectorCompositeState& composite, std::span<const VectorPath> paths) = 0;
    // Ends the innermost clip.
    virtual void popClip() = 0;
    // Take ownership of the command.
    virtual void text(std::unique_ptr<CanvasTextCommand> command, const VectorCompositeState& composite, const VectorPaint& paint,
        const VectorScissor& scissor)
        = 0;
    virtual void image(std::unique_ptr<CanvasImageCommand> command, const VectorCompositeState& composite, const VectorPaint& paint,
        const VectorScissor& scissor)
        = 0;
    // Makes every pixel of the target transparent black, as a "copy" fill of
    // transparent black over all of it would. False when the back end cannot
    // (the context then draws that fill).
    virtual bool clearView() { return false; }
};

} // namespace ostrel
