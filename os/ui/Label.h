#pragma once

#include "os/ui/AttributedString.h"
#include "os/ui/TextLayout.h"
#include "os/ui/View.h"

#include <string>

namespace ui {

// A view that shows read-only text: plain text in one font and colour, or
// attributed text whose runs bring their own. The text is centred vertically
// in the bounds; lines that do not fit are cut. Starts with the system font
// of 17 points, black text, one line, truncating the tail, interaction off.
// Main thread.
class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);

    // Plain text: replaces any attributed text with one run without
    // attributes.
    std::string text() const { return m_text.string(); }
    void setText(const std::string& text);
    const AttributedString& attributedText() const { return m_text; }
    void setAttributedText(const AttributedString& text);

    const Font& font() const { return m_style.font; }
    void setFont(const Font& font) { m_style.font = font; setNeedsDisplay(); }
    const Color& textColor() const { return m_style.color; }
    void setTextColor(const Color& color) { m_style.color = color; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return m_style.alignment; }
    void setTextAlignment(TextAlignment alignment) { m_style.alignment = alignment; setNeedsDisplay(); }
    // 0 for as many lines as the text needs; negative values count as 0.
    int numberOfLines() const { return m_style.numberOfLines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return m_style.lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode) { m_style.lineBreakMode = mode; setNeedsDisplay(); }

    // Space kept free between the bounds and the text, in drawing and in
    // sizeThatFits; zero by default. Negative insets count as 0.
    const EdgeInsets& edgeInsets() const { return m_edgeInsets; }
    void setEdgeInsets(const EdgeInsets& insets);

    // The size of the text, rounded up to whole points, plus the edge
    // insets: on one line for a one-line label, else wrapped at size.width
    // less the insets (when above 0) and limited to numberOfLines lines.
    // Zero for empty text.
    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    AttributedString m_text;
    TextStyle m_style;
    EdgeInsets m_edgeInsets;
};

} // namespace ui
