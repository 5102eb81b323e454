// Transform and style state of the 2D context.

#include "engine/render/canvas/CanvasRenderingContext2D.h"

#include "engine/render/vector/VectorCanvas.h"
#include "engine/render/vector/VectorGradient.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostrel {

// Multiplies the scale in on the right of the current matrix, so it acts on coordinates before the
// older transform does; e and f, the origin, stay put. With no frame open only m_transform
// changes, and replayStateIntoFrame hands the result to the next frame. rotate, translate and
// transform follow the same pattern.
void CanvasRenderingContext2D::scale(float x, float y)
{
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
    // The new a and b wait in locals because c and d below still need the old ones. From the
    // identity, a quarter turn gives a = 0, b = 1, c = -1, d = 0.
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
    // The offset is measured along the current axes: after scale(2, 2), translate(10, 0) adds 20
    // to e.
    m_transform.e += m_transform.a * x + m_transform.c * y;
    m_transform.f += m_transform.b * x + m_transform.d * y;
    if (m_frameOpen)
        m_vectorCanvas->translate(x, y);
}

void CanvasRenderingContext2D::transform(float a, float b, float c, float d, float e, float f)
{
    // A copy is needed, as the results below mix several old values. The argument acts first and
    // the old matrix second: with an old scale of 2 and e = 5, transform(1, 0, 0, 1, 10, 0) gives
    // e = 10 * 2 + 5 = 25.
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
    m_transform = CanvasTransform { a, b, c, d, e, f };
    if (m_frameOpen)
        m_vectorCanvas->setTransform(a, b, c, d, e, f);
}

CanvasRenderingContext2D::SavedState CanvasRenderingContext2D::currentState() const
{
    // Values go in by position, so this list must keep the order SavedState expects; two
    // neighbours of the same type could be swapped without a compile error. A field added here
    // needs its line in restoreState as well.
    return SavedState { m_transform, m_globalAlpha, m_compositeOperation, m_fillStyle, m_strokeStyle, m_fillColor,
        m_strokeColor, m_lineWidth, m_lineCap, m_textBaseline, m_textAlign, m_fontSize, m_bold, m_italic, m_font,
        m_requestedFont, m_clipPath };
}

// Changes the context's members only; restore brings the vector canvas into line. Strings and
// vectors are moved out, so the caller must drop the state afterwards.
void CanvasRenderingContext2D::restoreState(SavedState&& state)
{
    m_transform = state.transform;
    m_globalAlpha = state.globalAlpha;
    m_compositeOperation = state.compositeOperation;
    m_fillStyle = std::move(state.fillStyle);
    m_strokeStyle = std::move(state.strokeStyle);
    m_fillColor = state.fillColor;
    m_strokeColor = state.strokeColor;
    m_lineWidth = state.lineWidth;
    m_lineCap = state.lineCap;
    m_textBaseline = state.textBaseline;
    m_textAlign = state.textAlign;
    m_fontSize = state.fontSize;
    m_bold = state.bold;
    m_italic = state.italic;
    m_font = std::move(state.font);
    m_requestedFont = std::move(state.requestedFont);
    m_clipPath = std::move(state.clipPath);
}

void CanvasRenderingContext2D::applyStyle(const CanvasPaintStyle& style, bool fill)
{
    // Kind 0 is linear and 1 radial; any other value means a plain colour. A gradient goes over as
    // the description bytes that setPaint stored.
    if (style.gradientKind == 0 || style.gradientKind == 1) {
        const VectorGradientKind kind = style.gradientKind == 1 ? VectorGradientKind::Radial : VectorGradientKind::Linear;
        if (fill)
            m_vectorCanvas->setFillGradient(kind, style.gradient.data(), style.gradient.size());
        else
            m_vectorCanvas->setStrokeGradient(kind, style.gradient.data(), style.gradient.size());
    } else if (fill) {
        m_vectorCanvas->setFillColor(style.color);
    } else {
        m_vectorCanvas->setStrokeColor(style.color);
    }
}

// Font, alignment and baseline are absent because drawText puts them in each text request, and the
// clip goes separately through replayClip.
void CanvasRenderingContext2D::applyToVectorCanvas(const SavedState& state)
{
    const CanvasTransform& t = state.transform;
    m_vectorCanvas->setTransform(t.a, t.b, t.c, t.d, t.e, t.f);
    m_vectorCanvas->setGlobalAlpha(state.globalAlpha);
    m_vectorCanvas->setGlobalCompositeOperation(state.compositeOperation);
    applyStyle(state.fillStyle, true);
    applyStyle(state.strokeStyle, false);
    m_vectorCanvas->setLineWidth(state.lineWidth);
    m_vectorCanvas->setLineCap(state.lineCap);
}

void CanvasRenderingContext2D::replayStateIntoFrame()
{
    // The vector canvas holds fewer states than a script may save; the
    // states it cannot hold are given to it again at restore.
    const size_t replayed = std::min(m_saveStack.size(), static_cast<size_t>(VectorContext::kMaxStates - 1));
    // Outermost state first, each followed by a save, which rebuilds the nesting: two saved states
    // give a stack depth of three with the current one. That is the relation restore tests.
    for (size_t i = 0; i < replayed; ++i) {
        applyToVectorCanvas(m_saveStack[i]);
        replayClip(m_saveStack[i].clipPath);
        m_vectorCanvas->save();
    }
    applyToVectorCanvas(currentState());
    replayClip(m_clipPath);
    // replayClip leaves the clip outline as the canvas's path; this drops it, so that new segments
    // do not join it.
    m_vectorCanvas->beginPath();
}

void CanvasRenderingContext2D::replayClip(const std::vector<float>& path)
{
    // Empty means that this state set no clip itself; one set by an outer state is replayed with
    // that state.
    if (path.empty())
        return;
    m_vectorCanvas->context().replacePath(path);
    m_vectorCanvas->clip();
}

void CanvasRenderingContext2D::save()
{
    // Pushed before the clip is cleared, so that the saved entry keeps the clip it set.
    m_saveStack.push_back(currentState());
    // The clip stays in force, but the new state did not set it.
    m_clipPath.clear();
    // Without an open frame nothing is lost: the replay makes the matching vector save.
    if (m_frameOpen)
        m_vectorCanvas->save();
}

void CanvasRenderingContext2D::restore()
{
    // The vector canvas's stack mirrors this one (plus its base state) unless
    // the script saved more states than it holds.
    const bool mirrored = m_frameOpen && m_vectorCanvas->context().stateDepth() == static_cast<int>(m_saveStack.size()) + 1;
    // The mirrored test has to come before this, as both stacks change below. A restore with
    // nothing saved leaves transform and styles as they are and drops only the clip.
    if (!m_saveStack.empty()) {
        restoreState(std::move(m_saveStack.back()));
        m_saveStack.pop_back();
    } else {
        m_clipPath.clear();
    }
    if (!m_frameOpen)
        return;
    // The vector restore also ends a clip set since the matching save, or,
    // with nothing saved, one set on the base state.
    m_vectorCanvas->restore();
    // Once the depths differ, the vector state just uncovered may not be the one for this level,
    // so the restored values are sent explicitly.
    if (!mirrored)
        applyToVectorCanvas(currentState());
}

void CanvasRenderingContext2D::setGlobalAlpha(float alpha)
{
    // Unlike the colour and line setters, this opens no frame; the value waits in the member until
    // the next replay.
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

// A style setter opens a frame; opening one applies the new style already,
// and applying it again changes nothing.
void CanvasRenderingContext2D::setFillColor(uint32_t rgba)
{
    // Stored before ensureFrame, since opening a frame replays the members. m_fillColor is kept
    // beside the style because drawText takes the text colour from it.
    m_fillColor = rgba;
    m_fillStyle = CanvasPaintStyle::solid(rgba);
    if (ensureFrame())
        m_vectorCanvas->setFillColor(rgba);
}

void CanvasRenderingContext2D::setStrokeColor(uint32_t rgba)
{
    m_strokeColor = rgba;
    m_strokeStyle = CanvasPaintStyle::solid(rgba);
    if (ensureFrame())
        m_vectorCanvas->setStrokeColor(rgba);
}

void CanvasRenderingContext2D::setPaint(bool fill, int32_t kind, const void* description, size_t byteLength)
{
    if (kind != 0 && kind != 1)
        return;
    // Checked before anything is stored, so a description that does not parse leaves the previous
    // paint in force.
    if (!GradientDescription::parse(kind == 1, description, byteLength))
        return;
    const auto* bytes = static_cast<const uint8_t*>(description);
    CanvasPaintStyle& style = fill ? m_fillStyle : m_strokeStyle;
    style.gradientKind = kind;
    // Copied, because the bytes are needed again at later replays, when the caller's buffer may be
    // gone.
    style.gradient.assign(bytes, bytes + byteLength);
    if (ensureFrame())
        applyStyle(style, fill);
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
    m_lineCap = cap;
    if (ensureFrame())
        m_vectorCanvas->setLineCap(cap);
}

void CanvasRenderingContext2D::setFontInfo(float size, bool bold, bool italic)
{
    // The vector canvas is not told: these values are read when text is measured or drawn.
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
    // Set first so that an unknown name ends up as middle instead of keeping the earlier baseline.
    // The match is exact, including case.
    m_textBaseline = kBaselineMiddle;
    for (const auto& entry : kBaselines) {
        if (name == entry.name)
            m_textBaseline = entry.code;
    }
}

void CanvasRenderingContext2D::setTextAlign(const std::string& name)
{
    // Names other than these two, "left" and "start" included, mean left; the earlier alignment is
    // not kept.
    if (name == "center")
        m_textAlign = kAlignCenter;
    else if (name == "right")
        m_textAlign = kAlignRight;
    else
        m_textAlign = kAlignLeft;
}

} // namespace ostrel
