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
}

void Label::setAttributedText(const AttributedString& text)
{
    m_text = text;
}

void Label::setNumberOfLines(int lines)
{
    m_style.numberOfLines = std::max(lines, 0);
}

Size Label::sizeThatFits(Size size) const
{
    if (m_text.empty())
        return {};
    const double maxWidth = m_style.numberOfLines == 1 ? 0 : size.width;
    TextStyle measuring = m_style;
    if (measuring.numberOfLines == 1)
        measuring.lineBreakMode = LineBreakMode::Clip;
    const Size measured = TextLayout(nullptr, m_text, measuring, maxWidth).size();
    return {std::ceil(measured.width), std::ceil(measured.height)};
}

void Label::draw(cairo_t* cr, const Rect& rect)
{
    if (m_text.empty() || rect.isEmpty())
        return;
    const TextLayout layout(cr, m_text, m_style, rect.width());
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
