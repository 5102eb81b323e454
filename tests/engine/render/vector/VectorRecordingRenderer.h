/*
 * Stands in for a GL back end and draws nothing: every drawing call is turned into a Call and
 * appended to a Log that the test owns. Texture, viewport, flush and destruction calls go as text
 * into a separate list, so the order between a draw and such an event is not kept. The renderer
 * holds only a reference to the log, which must outlive it because the destructor writes there
 * too.
 */
#pragma once

#include "engine/render/vector/VectorDrawCommands.h"
#include "engine/render/vector/VectorRendererCallbacks.h"

#include <string>
#include <vector>

namespace ostrel::test {

// A back end that records what the rasteriser hands it, copying the vertex
// ranges (they are only valid during the call).
class VectorRecordingRenderer final : public VectorRendererCallbacks {
public:
    // A vertex list stays empty when the rasteriser passed a null pointer for it.
    struct RecordedPath {
        std::vector<VectorVertex> fill;
        std::vector<VectorVertex> stroke;
        std::vector<VectorVertex> clip;
        int convex = 0;
        int closed = 0;
        int count = 0;
    };
    // One shape for all kinds of call. Fields that a kind does not use keep their defaults: bounds
    // is filled for fills only, strokeWidth for strokes only.
    struct Call {
        std::string kind; // fill, stroke, clip, popClip, text, image
        VectorPaint paint;
        VectorCompositeState composite;
        float fringe = 0;
        float strokeWidth = 0;
        VectorBounds bounds {};
        std::vector<RecordedPath> paths;
    };

    // Shared so a test can keep watching after the context took ownership.
    struct Log {
        std::vector<Call> calls;
        std::vector<std::string> events; // createTexture/deleteTexture/flush/viewport, in order
        // One entry for each createTexture, deleted textures included, so the pixels of id n are
        // at index n - 1.
        std::vector<std::vector<uint8_t>> texturePixels;
        // Set by a test to make create() report failure.
        bool failCreate = false;
    };

    explicit VectorRecordingRenderer(Log& log)
        : m_log(log)
    {
    }
    // Lets a test see from the log when the owner released the renderer.
    ~VectorRecordingRenderer() override { m_log.events.push_back("destroy"); }

    bool edgeAntiAlias() const override { return true; }
    bool create() override { return !m_log.failCreate; }
    int32_t createTexture(VectorTextureType, int width, int height, int flags, const uint8_t* pixels) override
    {
        // Counts up before use, so the first id is 1. Ids are not reused after a delete.
        ++m_lastId;
        m_log.events.push_back("createTexture " + std::to_string(m_lastId) + " " + std::to_string(width) + "x" + std::to_string(height)
            + " flags " + std::to_string(flags));
        // Copies four bytes for each texel whatever the texture type, so the caller's buffer must
        // hold width * height * 4 bytes.
        m_log.texturePixels.emplace_back(pixels, pixels + static_cast<size_t>(width) * height * 4);
        return m_lastId;
    }
    bool deleteTexture(int32_t id) override
    {
        m_log.events.push_back("deleteTexture " + std::to_string(id));
        return true;
    }
    void viewport(float w, float h, float) override
    {
        // Cuts the size to whole numbers to keep the text simple to compare. The third argument is
        // not recorded.
        m_log.events.push_back("viewport " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
    }
    void flush(int flipY) override { m_log.events.push_back("flush " + std::to_string(flipY)); }
    // The scissor is left out of the record here and in the other drawing calls.
    void fill(const VectorPaint& paint, const VectorCompositeState& composite, const VectorScissor&, float fringe,
        const VectorBounds& bounds, std::span<const VectorPath> paths) override
    {
        Call call = record("fill", paint, composite, paths);
        call.fringe = fringe;
        call.bounds = bounds;
        m_log.calls.push_back(std::move(call));
    }
    void stroke(const VectorPaint& paint, const VectorCompositeState& composite, const VectorScissor&, float fringe, float width,
        std::span<const VectorPath> paths) override
    {
        Call call = record("stroke", paint, composite, paths);
        call.fringe = fringe;
        call.strokeWidth = width;
        m_log.calls.push_back(std::move(call));
    }
    void clip(const VectorCompositeState& composite, std::span<const VectorPath> paths) override
    {
        m_log.calls.push_back(record("clip", {}, composite, paths));
    }
    // Filled by position, so the values must follow the field order of Call.
    void popClip() override { m_log.calls.push_back(Call { "popClip", {}, {}, 0, 0, {}, {} }); }
    // The command arrives by value and is destroyed when the call returns. Only its paint and
    // composite state can be checked later.
    void text(std::unique_ptr<CanvasTextCommand>, const VectorCompositeState& composite, const VectorPaint& paint,
        const VectorScissor&) override
    {
        m_log.calls.push_back(record("text", paint, composite, {}));
    }
    void image(std::unique_ptr<CanvasImageCommand>, const VectorCompositeState& composite, const VectorPaint& paint,
        const VectorScissor&) override
    {
        m_log.calls.push_back(record("image", paint, composite, {}));
    }

private:
    // Collects what the drawing calls have in common. Callers add fringe, width or bounds before
    // they store the result.
    static Call record(const char* kind, const VectorPaint& paint, const VectorCompositeState& composite, std::span<const VectorPath> paths)
    {
        Call call;
        call.kind = kind;
        call.paint = paint;
        call.composite = composite;
        for (const VectorPath& path : paths) {
            RecordedPath recorded;
            // The ranges are pointer and count pairs into memory of the rasteriser, so the
            // vertices themselves are copied, not the pointers.
            if (path.fill)
                recorded.fill.assign(path.fill, path.fill + path.fillCount);
            if (path.stroke)
                recorded.stroke.assign(path.stroke, path.stroke + path.strokeCount);
            if (path.clip)
                recorded.clip.assign(path.clip, path.clip + path.clipCount);
            recorded.convex = path.convex;
            recorded.closed = path.closed;
            recorded.count = path.count;
            call.paths.push_back(std::move(recorded));
        }
        return call;
    }

    Log& m_log;
    int32_t m_lastId = 0;
};

} // namespace ostrel::test
