#pragma once

#include "engine/render/vector/VectorGradient.h"
#include "engine/render/vector/VectorPathCache.h"
#include "engine/render/vector/VectorRendererCallbacks.h"
#include "engine/render/vector/VectorState.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace ostrel {

class CanvasImageCommand;
class CanvasTextCommand;

enum class VectorArcDirection : int32_t {
    CounterClockwise = 1,
    Clockwise = 2,
};

// The vector rasteriser: keeps a state stack and the current path as a list
// of commands in device space, flattens and expands paths into antialiased
// triangle geometry on fill, stroke and clip, and hands everything to its back
// end, which draws the whole frame at endFrame.
//
// Per frame: beginFrame, any state/path/drawing calls, endFrame. Nothing is
// drawn before endFrame.
//
// Thread: main thread only. Owned by its VectorCanvas; owns its back end.
class VectorContext {
public:
    // A context drawing through `renderer`; null when the renderer's create
    // fails (the renderer is then destroyed).
    [[nodiscard]] static std::unique_ptr<VectorContext> create(std::unique_ptr<VectorRendererCallbacks> renderer);
    // Deletes the context's gradient textures, then the back end.
    ~VectorContext();
    VectorContext(const VectorContext&) = delete;
    VectorContext& operator=(const VectorContext&) = delete;

    void beginFrame(int width, int height, float devicePixelRatio);
    void endFrame(int flipY);

    // The state stack holds at most 32 entries; save at the top does nothing.
    // The new state keeps the clip in force but did not set it.
    void save();
    // Ends the clips set on the top state, then drops it unless it is the
    // only one.
    void restore();
    // Resets the top state.
    void reset();

    // The transform t = [a, b, c, d, e, f] applies before the current one.
    void transform(float a, float b, float c, float d, float e, float f);
    void resetTransform();
    void translate(float x, float y);
    void rotate(float angle);
    void scale(float x, float y);

    void setStrokeWidth(float width);
    float strokeWidth() const;
    void setLineCap(VectorLineCap cap);
    void setGlobalAlpha(float alpha);
    // Operations numbered from 0 (source-over) to 10 (xor); others give copy.
    void setGlobalCompositeOperation(int op);
    void setFillColor(const VectorColor& color);
    // Stored as given; its transform is combined with the state transform
    // when a fill uses it.
    void setFillPaint(const VectorPaint& paint);
    void setStrokeColor(const VectorColor& color);
    void setStrokePaint(const VectorPaint& paint);

    // Gradient paints over a new 1024x1 ramp texture. A context keeps one
    // current gradient texture; the one it replaces is deleted after the
    // next endFrame has drawn with it.
    VectorPaint linearGradient(std::span<const VectorGradientStop> stops, float x0, float y0, float x1, float y1);
    // Drawn around (x0, y0) out to r1; r0, x1 and y1 are not used.
    VectorPaint radialGradient(std::span<const VectorGradientStop> stops, float x0, float y0, float r0, float x1, float y1, float r1);

    void beginPath();
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void quadTo(float cx, float cy, float x, float y);
    void arc(float cx, float cy, float r, float a0, float a1, VectorArcDirection dir);
    void closePath();
    void rect(float x, float y, float w, float h);
    // Replaces the current path with commands already in device space, as
    // commands() gives them.
    void replacePath(std::span<const float> deviceCommands);

    void fill();
    void stroke();
    void clip();
    // Draw a rectangle without touching the current path; clearRect makes it
    // transparent.
    void fillRect(float x, float y, float w, float h);
    void clearRect(float x, float y, float w, float h);
    // Text shows in the fill paint's alpha times the global alpha; stroked
    // text in the stroke paint's.
    void drawText(std::unique_ptr<CanvasTextCommand> command);
    void strokeText(std::unique_ptr<CanvasTextCommand> command);
    // A picture shows at the global alpha; the fill paint does not apply.
    void drawImage(std::unique_ptr<CanvasImageCommand> command);

    // Read-only views for the canvas and for tests.
    const VectorState& state() const { return m_states[static_cast<size_t>(m_stateDepth - 1)]; }
    int stateDepth() const { return m_stateDepth; }
    const std::vector<float>& commands() const { return m_commands; }
    const VectorPathCache& pathCache() const { return m_cache; }
    int32_t gradientTexture() const { return m_gradientTexture; }
    VectorRendererCallbacks& renderer() { return *m_renderer; }

    static constexpr int kMaxStates = 32;

private:
    enum Command : int { kMoveTo = 0, kLineTo = 1, kBezierTo = 2, kClose = 3 };

    explicit VectorContext(std::unique_ptr<VectorRendererCallbacks> renderer);
    VectorState& top() { return m_states[static_cast<size_t>(m_stateDepth - 1)]; }
    void setDevicePixelRatio(float ratio);
    void appendCommands(std::span<const float> values);
    void flattenPaths();
    VectorPaint paintForUse(const VectorPaint& source) const;
    void fillRectWith(const VectorPaint& paint, const VectorCompositeState& composite, float x, float y, float w, float h,
        const VectorTransform& xform);
    // Whether the rectangle, through the transform, covers the whole frame.
    bool coversView(float x, float y, float w, float h, const VectorTransform& xform) const;
    // Whether a coordinate of the frame lies on a boundary between device
    // pixels.
    bool liesBetweenDevicePixels(float coordinate) const;
    void recordText(std::unique_ptr<CanvasTextCommand> command, const VectorPaint& source);
    void recordImage(std::unique_ptr<CanvasImageCommand> command, float alpha);
    int32_t makeGradientTexture(std::span<const VectorGradientStop> stops);
    void deleteRetiredGradients();

    std::unique_ptr<VectorRendererCallbacks> m_renderer;
    std::vector<float> m_commands;
    // The last point of the last command, in user space.
    float m_commandX = 0;
    float m_commandY = 0;
    std::array<VectorState, kMaxStates> m_states {};
    int m_stateDepth = 0;
    VectorPathCache m_cache;
    // fillRect and clearRect use their own cache, so the current path stays.
    VectorPathCache m_rectCache;
    float m_tessTol = 0.25f;
    float m_distTol = 0.01f;
    float m_fringeWidth = 1;
    float m_devicePixelRatio = 1;
    // The frame's size in device pixels.
    float m_viewWidth = 0;
    float m_viewHeight = 0;
    int32_t m_gradientTexture = 0;
    // Gradient textures replaced during the frame: calls recorded earlier
    // still sample them, so they go only after the frame is drawn.
    std::vector<int32_t> m_retiredGradients;
    size_t m_firstUnflattened = 0;
};

} // namespace ostrel
