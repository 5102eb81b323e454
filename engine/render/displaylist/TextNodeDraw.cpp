// What the renderer draws of a text field: the placed segments, the
// background, border and underline shapes, and the bounds of it all.

#include "engine/render/displaylist/TextNode.h"

#include "engine/render/displaylist/GraphicsNode.h"

#include <cmath>

namespace ostrel {

namespace {

enum Align : int32_t { kAlignLeftOrTop = 0, kAlignRightOrBottom = 1, kAlignCenterOrMiddle = 2 };

// A colour property 0xRRGGBB as an opaque RGBA word; −1 gives 0.
int32_t opaqueColor(int32_t rgb)
{
    return rgb == -1 ? 0 : static_cast<int32_t>((static_cast<uint32_t>(rgb) << 8) | 0xFF);
}

} // namespace

// Justified alignments are drawn as left and top ones.
float TextNode::horizontalFactor()
{
    // A single-line input draws just one of its lines; when there are several, that one starts at
    // the left edge.
    if (isSingleLineInput() && lines().size() > 1)
        return 0;
    switch (intProperty(kTextAlign)) {
    case kAlignRightOrBottom: return 1;
    case kAlignCenterOrMiddle: return 0.5f;
    default: return 0;
    }
}

float TextNode::verticalFactor()
{
    const float fieldHeight = floatProperty(kFieldHeight);
    // Only a field taller than its text has spare height to share out; an automatic height (−1)
    // has none.
    if (fieldHeight == -1 || !(textHeight() < fieldHeight))
        return 0;
    switch (intProperty(kVerticalAlign)) {
    case kAlignRightOrBottom: return 1;
    case kAlignCenterOrMiddle: return 0.5f;
    default: return 0;
    }
}

void TextNode::buildDrawList()
{
    layout();
    // Both lists are appended to below, while layout() empties the draw items only when it is
    // stale and does not touch the underlines.
    m_drawItems.clear();
    m_underlines.clear();
    const float fieldWidth = floatProperty(kFieldWidth);
    const float fieldHeight = floatProperty(kFieldHeight);
    const float areaWidth = fieldWidth == -1 ? textWidth() : fieldWidth;
    const float height = textHeight();
    const auto first = static_cast<size_t>(firstVisibleLine());
    const float alignX = horizontalFactor();
    const float lineSpacing = static_cast<float>(intProperty(kLineSpacing));

    float top = 0;
    // Text 60 high in a field of 100, aligned to the middle, starts at (100 − 60) × 0.5 = 20.
    if (fieldHeight != -1 && fieldHeight != height && height <= fieldHeight)
        top = (fieldHeight - height) * verticalFactor();
    for (size_t index = first; index < m_lines.size(); ++index) {
        const TextLine& line = m_lines[index];
        const float half = line.height / 2;
        // Here top moves to the line's middle, which is also what the field's bottom is tested
        // against, so a line whose lower half sticks out is still drawn. Two lines of height 30
        // with spacing 4 have their middles at 15 and 49.
        top += half;
        // Later lines stop at the field's bottom; the first visible line is
        // always drawn.
        if (index > first && (isSingleLineInput() || (fieldHeight != -1 && fieldHeight < top)))
            break;
        float x = std::round(alignX * (areaWidth - line.width));
        for (const TextSegment& segment : line.segments) {
            const float size = segment.format.size > 0 ? segment.format.size : floatProperty(kFontSize);
            // Smaller segments are shifted down to share the line's bottom: size 20 on a line of
            // height 40 gets its middle 10 below the line's.
            m_drawItems.push_back({ x, top + (line.height - size) / 2, segment });
            if (segment.format.underline == 1) {
                const int32_t color = segment.format.color ? segment.format.color : intProperty(kTextColor);
                // top + half is the line's bottom, so underlines of mixed sizes on one line run
                // level.
                m_underlines.push_back({ static_cast<int32_t>(x), static_cast<int32_t>(top + half),
                    static_cast<int32_t>(segment.width), color });
            }
            x += segment.width;
        }
        top += half + lineSpacing;
    }
}

void TextNode::buildShapes(bool underlines)
{
    // Comes before the early return so that a frame or underline switched off since the last call
    // does not linger.
    if (m_background)
        m_background->deletePaths();
    const bool background = intProperty(kBackground) == 1;
    const bool border = intProperty(kBorder) == 1;
    if (!background && !border && (!underlines || m_underlines.empty()))
        return;
    if (!m_background)
        m_background = new GraphicsNode(id());
    GraphicsNode& graphics = *m_background;
    const float width = getWidth();
    const float height = getHeight();
    if (background) {
        graphics.beginSolidFill(opaqueColor(intProperty(kBackgroundColor)));
        graphics.drawRect(0, 0, width, height);
        graphics.endFill();
    }
    if (border) {
        graphics.lineStyleColor(1, opaqueColor(intProperty(kBorderColor)));
        graphics.drawRect(0, 0, width - 1, height - 1);
    }
    if (underlines) {
        for (size_t index = 0; index < m_underlines.size(); ++index) {
            const TextUnderline& underline = m_underlines[index];
            // The first underline sets its own style, as the border's may still be in force;
            // neighbours of one colour then share it.
            if (index == 0 || underline.color != m_underlines[index - 1].color)
                graphics.lineStyleColor(2, underline.color);
            graphics.moveTo(static_cast<float>(underline.x), static_cast<float>(underline.y));
            graphics.lineTo(static_cast<float>(underline.x + underline.width), static_cast<float>(underline.y));
        }
    }
}

NodeRect TextNode::computeTextBounds()
{
    const NodeRect content = measureContentBounds();
    float width = content.width;
    float height = content.height;
    if (intProperty(kBorder) == 1) {
        width += 2;
        height += 2;
    }
    const float stroke = 2 * floatProperty(kStroke);
    if (stroke > 0) {
        width += 2 * stroke;
        height += 2 * stroke;
    }
    const float margin = stroke + 2;
    // Width 100 with a stroke of 1 and no border: stroke is 2, margin is 4, and the box runs from
    // −4 to 104, so its width is 108.
    return { -margin, -margin, std::ceil(width) + 4, std::ceil(height) + 4 };
}

void TextNode::prepareForDrawing()
{
    if (intProperty(kType) == 1 && m_typing) {
        // The text being typed is shown by the input view: only the field's
        // frame is drawn.
        m_drawItems.clear();
        m_underlines.clear();
        buildShapes(false);
        return;
    }
    if (intProperty(kType) != 1 && floatProperty(kFieldWidth) == 0)
        return;
    // The order matters: buildShapes draws the underlines collected by buildDrawList, and may
    // create the background node whose bounds are set last.
    buildDrawList();
    buildShapes(true);
    m_textBounds = computeTextBounds();
    if (m_background)
        m_background->setBounds(m_textBounds);
}

} // namespace ostrel
