/*
 * Answers width and cut questions by passing them to one 2D context that both share. That context
 * keeps the font of the last call, so context() sets the family, size, bold and italic again
 * before each answer and no result depends on an earlier call.
 */
#include "engine/render/displaylist/CanvasTextMeasurer.h"

#include "engine/render/canvas/CanvasRenderingContext2D.h"

namespace ostrel {

CanvasTextMeasurer::CanvasTextMeasurer() = default;

// Defined here because the header only forward-declares the type that m_context refers to.
CanvasTextMeasurer::~CanvasTextMeasurer() = default;

CanvasRenderingContext2D& CanvasTextMeasurer::context(const std::string& family, bool bold, bool italic, float size)
{
    if (!m_context)
        m_context = ObjectRef<CanvasRenderingContext2D>::adopt(new CanvasRenderingContext2D(nullptr));
    m_context->setFontPath(family);
    m_context->setFontInfo(size, bold, italic);
    return *m_context;
}

float CanvasTextMeasurer::measure(const std::string& text, const std::string& family, bool bold, bool italic, float size)
{
    return context(family, bold, italic, size).measureTextWidth(text);
}

int32_t CanvasTextMeasurer::cut(const std::string& text, const std::string& family, bool bold, bool italic, float size, float maxWidth)
{
    return context(family, bold, italic, size).cutTextWithWidth(text, maxWidth);
}

} // namespace ostrel
