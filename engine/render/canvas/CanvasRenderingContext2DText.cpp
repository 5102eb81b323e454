// Text of the 2D context. Fonts, measuring and drawing belong to the canvas
// text renderer; the context keeps the font settings and records the text
// commands the renderer makes.

#include "engine/render/canvas/CanvasRenderingContext2D.h"

#include "engine/render/vector/VectorCanvas.h"
#include "engine/render/vector/VectorDrawCommands.h"

#include <cfloat>
#include <cmath>

namespace ostrel {

namespace {

// One renderer serves all contexts and is created on first use. Its functions may be unset, so
// callers test the one they need before calling it.
CanvasTextRenderer& textRenderer()
{
    static CanvasTextRenderer renderer;
    return renderer;
}

// Text of a size within the float epsilon of 0, and empty text, is neither
// measured nor drawn.
bool hasSize(float fontSize)
{
    return std::fabs(fontSize) > FLT_EPSILON;
}

} // namespace

// Takes effect for existing contexts too, but fonts they have already resolved stay as they are.
void CanvasRenderingContext2D::setTextRenderer(const CanvasTextRenderer& renderer)
{
    textRenderer() = renderer;
}

void CanvasRenderingContext2D::setFontPath(const std::string& value)
{
    // Compares with the name asked for, not the resolved one, so setting the same font again costs
    // no lookup.
    if (value == m_requestedFont)
        return;
    m_requestedFont = value;
    const CanvasTextRenderer& renderer = textRenderer();
    // Without a resolver the requested name itself serves as the font.
    m_font = renderer.resolveFont ? renderer.resolveFont(value) : value;
}

float CanvasRenderingContext2D::measureTextWidth(const std::string& text)
{
    const CanvasTextRenderer& renderer = textRenderer();
    if (!hasSize(m_fontSize) || text.empty() || !renderer.measureWidth)
        return 0;
    return renderer.measureWidth(m_font, m_bold, m_italic, m_fontSize, text);
}

int32_t CanvasRenderingContext2D::cutTextWithWidth(const std::string& text, float width)
{
    const CanvasTextRenderer& renderer = textRenderer();
    // -1 tells the caller that nothing was measured, which keeps it apart from a real result of 0.
    if (!hasSize(m_fontSize) || text.empty() || !renderer.fitToWidth)
        return -1;
    return renderer.fitToWidth(m_font, m_bold, m_italic, m_fontSize, text, width);
}

void CanvasRenderingContext2D::drawText(const std::string& text, float x, float y, bool stroke)
{
    const CanvasTextRenderer& renderer = textRenderer();
    // ensureFrame comes last in the chain, so text that draws nothing does not open a frame.
    if (!hasSize(m_fontSize) || text.empty() || !renderer.makeCommand || !ensureFrame())
        return;
    CanvasTextRequest request;
    request.font = m_font;
    request.fontSize = m_fontSize;
    request.bold = m_bold;
    request.italic = m_italic;
    request.strokeWidth = m_vectorCanvas->lineWidth();
    request.color = stroke ? m_strokeColor : m_fillColor;
    request.x = x;
    request.y = y;
    request.text = text;
    request.stroke = stroke;
    // The matrix travels with the request, so transform changes made after this call do not move
    // text already recorded.
    request.transform = m_transform;
    request.align = m_textAlign;
    request.baseline = m_textBaseline;
    // The renderer may return null for a request it will not draw; then nothing is recorded.
    std::unique_ptr<CanvasTextCommand> command = renderer.makeCommand(request);
    if (command && stroke)
        m_vectorCanvas->strokeText(std::move(command));
    else if (command)
        m_vectorCanvas->drawText(std::move(command));
}

void CanvasRenderingContext2D::fillText(const std::string& text, float x, float y)
{
    drawText(text, x, y, false);
}

void CanvasRenderingContext2D::strokeText(const std::string& text, float x, float y)
{
    drawText(text, x, y, true);
}

} // namespace ostrel
