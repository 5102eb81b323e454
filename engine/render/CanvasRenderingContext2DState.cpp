// Transform and style state of the 2D context.

#include "engine/render/CanvasRenderingContext2D.h"

#include "engine/render/VectorCanvas.h"

#include <cmath>

namespace ostrel {

// Keeps the 2D context's transform and most of its styles in members and passes changes on to the
// vector canvas. Transform, save, restore, alpha and composite calls are forwarded only while a
// frame is open; colours, gradients, line width and cap ask ensureFrame first and are forwarded
// when it answers true. Font, baseline and alignment are only stored. The matrix maps x' = a*x +
// c*y + e and y' = b*x + d*y + f, and each new operation acts in the current local coordinates.
void CanvasRenderingContext2D::scale(float x, float y)
{
    // Only the axis columns change; e and f stay, because scaling does not move the local origin.
    m_transform.a *= x;
    m_transform.b *= x;
    m_transform.c *= y;
    m_transform.d *= y;
    if (m_frameOpen)
        m_vectorCanvas->scale(x, y);
}

void CanvasRenderingContext2D::rotate(float angle)
{
    const float s = std::sin(angle);
    const float k = std::cos(angle);
    CanvasTransform& t = m_transform;
    // The new a and b wait in locals because the lines for c and d still need the old ones. A
    // quarter turn of the identity gives a = 0, b = 1, c = -1, d = 0, up to rounding.
    const float a = t.a * k + t.c * s;
    const float b = t.b * k + t.d * s;
    t.c = t.c * k - t.a * s;
    t.d = t.d * k - t.b * s;
    t.a = a;
    t.b = b;
    if (m_frameOpen)
        m_vectorCanvas->rotate(angle);
}

void CanvasRenderingContext2D::translate(float x, float y)
{
    // The offset goes through the linear part: after scale(2, 3) on the identity, translate(10, 5)
    // adds 20 to e and 15 to f.
    m_transform.e += m_transform.a * x + m_transform.c * y;
    m_transform.f += m_transform.b * x + m_transform.d * y;
    if (m_frameOpen)
        m_vectorCanvas->translate(x, y);
}

void CanvasRenderingContext2D::transform(float a, float b, float c, float d, float e, float f)
{
    // Every line below reads old entries, so a copy is needed. A point goes through the new matrix
    // first, then through the old one.
    const CanvasTransform old = m_transform;
    m_transform.a = a * old.a + b * old.c;
    m_transform.b = a * old.b + b * old.d;
    m_transform.c = c * old.a + d * old.c;
    m_transform.d = c * old.b + d * old.d;
    m_transform.e = e * old.a + f * old.c + old.e;
    m_transform.f = e * old.b + f * old.d + old.f;
    if (m_frameOpen)
        m_vectorCanvas->transform(a, b, c, d, e, f);
}

void CanvasRenderingContext2D::setTransform(float a, float b, float c, float d, float e, float f)
{
    // Replaces the matrix instead of multiplying into it; the save stack is not touched.
    m_transform = CanvasTransform { a, b, c, d, e, f };
    if (m_frameOpen)
        m_vectorCanvas->setTransform(a, b, c, d, e, f);
}

void CanvasRenderingContext2D::save()
{
    // Pushed with or without an open frame, so this stack can be deeper than the vector canvas's
    // own.
    m_saveStack.push_back(m_transform);
    if (m_frameOpen)
        m_vectorCanvas->save();
}

void CanvasRenderingContext2D::restore()
{
    // A restore without a matching save leaves the transform as it is; back() on an empty stack
    // would be undefined.
    if (!m_saveStack.empty()) {
        m_transform = m_saveStack.back();
        m_saveStack.pop_back();
    }
    // The vector canvas keeps the styles and the clip of the frame; its own
    // stack decides what an unbalanced restore does there.
    if (m_frameOpen)
        m_vectorCanvas->restore();
}

void CanvasRenderingContext2D::setGlobalAlpha(float alpha)
{
    // Unlike the colour setters, this does not call ensureFrame; with no frame open only the
    // member changes.
    m_globalAlpha = alpha;
    if (m_frameOpen)
        m_vectorCanvas->setGlobalAlpha(alpha);
}

void CanvasRenderingContext2D::setGlobalCompositeOperation(int32_t code)
{
    m_compositeOperation = code;
    if (m_frameOpen)
        m_vectorCanvas->setGlobalCompositeOperation(code);
}

void CanvasRenderingContext2D::setFillColor(uint32_t rgba)
{
    m_fillColor = rgba;
    if (ensureFrame())
        m_vectorCanvas->setFillColor(rgba);
}

void CanvasRenderingContext2D::setStrokeColor(uint32_t rgba)
{
    m_strokeColor = rgba;
    if (ensureFrame())
        m_vectorCanvas->setStrokeColor(rgba);
}

void CanvasRenderingContext2D::setPaint(bool fill, int32_t kind, const void* description, size_t byteLength)
{
    // 0 is linear and 1 radial. Another kind is dropped before ensureFrame, so it has no effect at
    // all.
    if (kind != 0 && kind != 1)
        return;
    if (!ensureFrame())
        return;
    const VectorGradientKind gradient = kind == 1 ? VectorGradientKind::Radial : VectorGradientKind::Linear;
    if (fill)
        m_vectorCanvas->setFillGradient(gradient, description, byteLength);
    else
        m_vectorCanvas->setStrokeGradient(gradient, description, byteLength);
}

void CanvasRenderingContext2D::setFillPaint(int32_t kind, const void* description, size_t byteLength)
{
    setPaint(true, kind, description, byteLength);
}

void CanvasRenderingContext2D::setStrokePaint(int32_t kind, const void* description, size_t byteLength)
{
    setPaint(false, kind, description, byteLength);
}

void CanvasRenderingContext2D::setLineWidth(float width)
{
    m_lineWidth = width;
    if (ensureFrame())
        m_vectorCanvas->setLineWidth(width);
}

void CanvasRenderingContext2D::setLineCap(int32_t cap)
{
    if (ensureFrame())
        m_vectorCanvas->setLineCap(cap);
}

void CanvasRenderingContext2D::setFontInfo(float size, bool bold, bool italic)
{
    m_fontSize = size;
    m_bold = bold;
    m_italic = italic;
}

void CanvasRenderingContext2D::setTextBaseline(const std::string& name)
{
    static const struct {
        const char* name;
        int32_t code;
    } kBaselines[] = {
        { "alphabetic", kBaselineAlphabetic }, { "top", kBaselineTop }, { "hanging", kBaselineHanging },
        { "middle", kBaselineMiddle }, { "ideographic", kBaselineIdeographic }, { "bottom", kBaselineBottom },
    };
    // Set first, so a name that matches no entry gives the middle baseline instead of keeping the
    // previous one. The match is exact: "Top" ends as middle.
    m_textBaseline = kBaselineMiddle;
    for (const auto& entry : kBaselines) {
        if (name == entry.name)
            m_textBaseline = entry.code;
    }
}

void CanvasRenderingContext2D::setTextAlign(const std::string& name)
{
    // A name other than these two exact ones, "left" and "start" among them, resets the alignment
    // to left.
    if (name == "center")
        m_textAlign = kAlignCenter;
    else if (name == "right")
        m_textAlign = kAlignRight;
    else
        m_textAlign = kAlignLeft;
}

} // namespace ostrel
