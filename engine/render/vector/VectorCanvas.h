#pragma once

#include "engine/render/vector/VectorContext.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class CanvasImageCommand;
class CanvasTextCommand;
class VectorGLBackend;

enum class VectorGradientKind {
    Linear,
    Radial,
};

// The vector rasteriser as a 2D canvas context uses it: one VectorContext
// with a GL back end, driven in the canvas's terms (packed colours, gradient
// descriptions, composite operations numbered from 1, arc direction as a
// flag). A frame is drawn into the target framebuffer at endFrame.
//
// Thread: main thread, with the GL context that owns the target framebuffer
// current for creation, endFrame and destruction. Owned by its 2D context.
class VectorCanvas {
public:
    // A canvas drawing into `framebuffer`, whose stencil attachment is
    // `stencilRenderbuffer` (both stay the caller's), with antialiasing,
    // stencil strokes and GL error checks on. Null when the back end's program
    // cannot be built.
    [[nodiscard]] static std::unique_ptr<VectorCanvas> create(GLuint framebuffer, GLuint stencilRenderbuffer);
    ~VectorCanvas();
    VectorCanvas(const VectorCanvas&) = delete;
    VectorCanvas& operator=(const VectorCanvas&) = delete;

    void beginFrame(int width, int height);
    void endFrame(int flipY);

    void save();
    void restore();
    void scale(float x, float y);
    void rotate(float angle);
    void translate(float x, float y);
    void transform(float a, float b, float c, float d, float e, float f);
    void setTransform(float a, float b, float c, float d, float e, float f);
    void setGlobalAlpha(float alpha);
    // Operations numbered from 1 (source-over) to 11 (xor).
    void setGlobalCompositeOperation(int op);
    // Colours as 0xRRGGBBAA.
    void setFillColor(uint32_t rgba);
    void setStrokeColor(uint32_t rgba);
    // Gradients from a description the canvas wrote (see GradientDescription).
    // False, and the paint unchanged, when the description is too short. The
    // description last made into a gradient reuses its texture while that is
    // still the context's gradient texture.
    bool setFillGradient(VectorGradientKind kind, const void* description, size_t byteLength);
    bool setStrokeGradient(VectorGradientKind kind, const void* description, size_t byteLength);
    void setLineWidth(float width);
    float lineWidth() const;
    // 1 round, 2 square, anything else butt.
    void setLineCap(int cap);

    void beginPath();
    void closePath();
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void rect(float x, float y, float w, float h);
    void quadraticCurveTo(float cx, float cy, float x, float y);
    void bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void arc(float cx, float cy, float r, float a0, float a1, bool anticlockwise);
    void fill();
    void stroke();
    void clip();
    void fillRect(float x, float y, float w, float h);
    void clearRect(float x, float y, float w, float h);
    // Take ownership; the command is drawn in order at endFrame. Text shows
    // at the fill (or, stroked, the stroke) colour's alpha times the global
    // alpha; an image at the global alpha.
    void drawText(std::unique_ptr<CanvasTextCommand> command);
    void strokeText(std::unique_ptr<CanvasTextCommand> command);
    void drawImage(std::unique_ptr<CanvasImageCommand> command);

    VectorContext& context() { return *m_context; }
    // The back end, owned by the context.
    VectorGLBackend& backend() { return *m_backend; }

private:
    VectorCanvas() = default;
    std::optional<VectorPaint> gradientPaint(VectorGradientKind kind, const void* description, size_t byteLength);

    std::unique_ptr<VectorContext> m_context;
    VectorGLBackend* m_backend = nullptr;
    // The description last made into a gradient, and its paint.
    std::vector<uint8_t> m_lastGradient;
    VectorGradientKind m_lastGradientKind = VectorGradientKind::Linear;
    VectorPaint m_lastGradientPaint;
};

} // namespace ostrel
