/*
 * Keeps one attributed string and one text style, and builds a fresh TextLayout for each measuring
 * or drawing pass, so no layout has to be invalidated. The setters store their value and call
 * setNeedsDisplay(), which is all a change needs. Measuring and drawing use the same edge insets,
 * so a frame sized by sizeThatFits leaves the text at least its measured width.
 */
#include "os/ui/Label.h"

#include "os/ui/CairoHandles.h"

#include <algorithm>
#include <cmath>

namespace ui {

Label::Label()
    : Label(Rect{})
{
}

Label::Label(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void Label::setText(const std::string& text)
{
    m_text = AttributedString(text);
    setNeedsDisplay();
}

void Label::setAttributedText(const AttributedString& text)
{
    m_text = text;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    m_style.numberOfLines = std::max(lines, 0);
    setNeedsDisplay();
}

void Label::setEdgeInsets(const EdgeInsets& insets)
{
    m_edgeInsets = { std::max(insets.top, 0.0), std::max(insets.left, 0.0), std::max(insets.bottom, 0.0),
        std::max(insets.right, 0.0) };
    setNeedsDisplay();
}

Size Label::sizeThatFits(Size size) const
{
    if (m_text.empty())
        return {};
    // With left and right insets of 10, a width of 100 wraps at 80, and text measured 42.3 wide
    // answers 43 + 20 = 63. A width of 15 would give -5, which is raised to 1.
    const double horizontal = m_edgeInsets.left + m_edgeInsets.right;
    // A width of 0 or less means no limit; the insets must not turn a limit
    // into none.
    const double maxWidth = m_style.numberOfLines == 1 || size.width <= 0 ? 0 : std::max(size.width - horizontal, 1.0);
    TextStyle measuring = m_style;
    if (measuring.numberOfLines == 1)
        measuring.lineBreakMode = LineBreakMode::Clip;
    const Size measured = TextLayout(nullptr, m_text, measuring, maxWidth).size();
    return {std::ceil(measured.width) + horizontal, std::ceil(measured.height) + m_edgeInsets.top + m_edgeInsets.bottom};
}

void Label::draw(cairo_t* cr, const Rect& bounds)
{
    const Rect rect = bounds.insetBy(m_edgeInsets);
    if (m_text.empty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const TextLayout layout(cr, m_text, m_style, rect.width());
    // Text 20 high in a rectangle 40 high starts 10 below its top.
    const Size size = layout.size();
    // Centred vertically when the text fits; from the top, cut at the
    // bottom, when it does not.
    const double y = size.height < rect.height() ? rect.minY() + (rect.height() - size.height) / 2 : rect.minY();
    CairoStateScope state(cr);
    cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_clip(cr);
    layout.draw(cr, {rect.minX(), y}, rect.width());
}

} // namespace ui
