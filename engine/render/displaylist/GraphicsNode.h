#pragma once

#include "engine/render/displaylist/DisplayNode.h"
#include "engine/render/gl/WebGLTexture.h"
#include "engine/script/ScriptRefs.h"
#include "engine/render/displaylist/GraphicsPath.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ostrel {

// Vector drawing recorded as an ordered list of fill and stroke paths, with
// the integer bounds of everything drawn. The node keeps its owner's id: its
// own, a sprite's for the sprite's graphics, a text node's for its
// background. Only the recording lives here; the renderer turns the paths
// into pixels when `changed` is set.
//
// Thread: main thread only.
class GraphicsNode : public DisplayNode {
public:
    // `ownerId` 0 makes the node its own owner.
    explicit GraphicsNode(int32_t ownerId = 0);

    int32_t ownerId() const override { return m_ownerId; }
    // The bounds of everything drawn so far.
    NodeRect measureContentBounds() override { return m_bounds; }
    const NodeRect& bounds() const { return m_bounds; }
    // Replaces the bounds (a text node sets its text bounds here).
    void setBounds(const NodeRect& bounds) { m_bounds = bounds; }

    // A drawing command (152 to 165, 148) with its argument words after the
    // node id; the reader has checked its length.
    void handleCommand(int32_t command, std::span<const uint32_t> arguments);

    // Styles; none of them invalidates the node.
    void beginFill(int32_t rgb, float alpha) { beginSolidFill(graphicsColor(rgb, alpha)); }
    void beginSolidFill(int32_t rgba);
    // `data`: the six box floats, then per stop a ratio and a colour word.
    void beginGradientFill(int32_t type, std::span<const uint32_t> data);
    void endFill() { m_fill = nullptr; }
    void lineStyle(int32_t thickness, int32_t rgb, float alpha) { lineStyleColor(thickness, graphicsColor(rgb, alpha)); }
    void lineStyleColor(int32_t thickness, int32_t rgba);

    // Drawing operations: each appends to the current fill and stroke
    // paths, grows the bounds, moves the pen and invalidates the node.
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void curveTo(float cx, float cy, float x, float y);
    void cubicCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void drawRect(float x, float y, float w, float h);
    void drawRoundRect(float x, float y, float w, float h, float ellipseWidth, float ellipseHeight);
    void drawCircle(float x, float y, float radius);
    void drawEllipse(float x, float y, float w, float h);
    // Records nothing when an argument is not finite.
    void drawArc(float x, float y, float radius, float start, float end, bool anticlockwise);
    // Deletes the paths; the extent, the bounds and the pen stay.
    void clear();
    // Deletes the paths without touching anything else (a text node redraws
    // its shapes so).
    void deletePaths();
    // Command 148: the renderer's cached texture must be drawn again.
    void releaseCachedTexture() { m_changed = 1; }

    // The RGBA word of a colour 0xRRGGBB with an alpha 0..1.
    static int32_t graphicsColor(int32_t rgb, float alpha);

    const std::vector<std::unique_ptr<GraphicsPath>>& paths() const { return m_paths; }
    GraphicsPath* currentFill() const { return m_fill; }
    GraphicsPath* currentStroke() const { return m_stroke; }
    // The renderer's texture of the node's pixels and whether it holds them.
    WebGLTexture* cachedTexture() const { return m_cachedTexture.get(); }
    void setCachedTexture(WebGLTexture* texture) { m_cachedTexture.reset(texture); }
    bool isDrawn() const { return m_drawn; }
    void setDrawn(bool drawn) { m_drawn = drawn; }
    int32_t changed() const { return m_changed; }
    void setChanged(int32_t changed) { m_changed = changed; }
    float penX() const { return m_penX; }
    float penY() const { return m_penY; }

private:
    template <class Draw>
    void eachPath(Draw draw);
    void roundRectPath(GraphicsPath& path, float x, float y, float w, float h, float ellipseWidth, float ellipseHeight);
    void extendX(float x);
    void extendY(float y);
    void extend(float x, float y);
    void penTo(float x, float y);
    void extendArc(float cx, float cy, float r, float a, float b);
    void finish();
    void updateBounds();

    int32_t m_ownerId;
    NodeRect m_bounds;
    int32_t m_changed = 0;
    ObjectRef<WebGLTexture> m_cachedTexture;
    bool m_drawn = false;
    std::vector<std::unique_ptr<GraphicsPath>> m_paths;
    GraphicsPath* m_fill = nullptr;
    GraphicsPath* m_stroke = nullptr;
    float m_penX = 0;
    float m_penY = 0;
    bool m_penCounted = true;
    float m_minX = 4096;
    float m_minY = 4096;
    float m_maxX = -4096;
    float m_maxY = -4096;
    int32_t m_lowHalfWidth = 0;
    int32_t m_highHalfWidth = 0;
};

} // namespace ostrel
