/*
 * A text view that reports its changes to the text input and keeps the last line in sight.
 * startEditWithX() stores the font, spacing and colour, and updateAttributes() applies them again
 * from there after a script update, so a new style must go through those fields to last.
 */
#include "engine/input/OstrelMultiLineEdit.h"

#include "engine/base/PlatformUtils.h"
#include "engine/input/TextInput.h"

namespace ostrel {

OstrelMultiLineEdit::OstrelMultiLineEdit(double width, TextInput* textInput)
    : ui::TextView(ui::Rect(0, 0, width, 0))
    , m_textInput(textInput)
{
    setAllowsNonContiguousLayout(false);
    setTextAlignment(ui::TextAlignment::Left);
    setTextDidChangeHandler([this](ui::TextView&) { textViewDidChange(); });
}

void OstrelMultiLineEdit::startEditWithX(double x, double y, double width, double height, float textSize,
    const ui::Color& textColor, int32_t, int32_t)
{
    setFrame(ui::Rect(x, y, width, height));
    setBackgroundColor(ui::Color::clearColor());
    m_textSize = textSize;
    const ui::Font font = ui::Font::systemFont(textSize);
    setFont(font);
    m_textColor1 = textColor;
    setTextColor(textColor);
    setAutocorrectionEnabled(false);
    setReturnKeyType(ui::ReturnKeyType::Default);
    // Pulls the first line up to the box's top edge and its start to the
    // left edge, so the text sits where the game drew its own.
    setContentInset({ -(textSize / 5.0 + 8), -5, -100, 0 });
    // Negative spacing draws the lines closer together: a size of 20 gives -4 here and a top inset
    // of -12 above. It has to be stored before updateAttributes(), which reads it.
    m_attributes = { font, -textSize / 5.0 };
    updateAttributes();
}

void OstrelMultiLineEdit::setInputType(const std::string& inputType)
{
    setKeyboardType(inputType == "tel" ? ui::KeyboardType::DecimalPad : ui::KeyboardType::Default);
}

void OstrelMultiLineEdit::updateBoundWithY(float y, float height)
{
    setViewOriginY(*this, y);
    setViewHeight(*this, height);
}

void OstrelMultiLineEdit::updateTextColor(const ui::Color& color)
{
    m_textColor1 = color;
    setTextColor(color);
}

void OstrelMultiLineEdit::updateConfig()
{
    scrollToTextBottom();
    updateAttributes();
}

void OstrelMultiLineEdit::updateAttributes()
{
    setFont(m_attributes.font);
    setLineSpacing(m_attributes.spacing);
    setParagraphSpacing(m_attributes.spacing);
    setTextColor(m_textColor1);
}

void OstrelMultiLineEdit::textViewDidChange()
{
    if (m_textInput)
        m_textInput->notifyText(text());
    // With non-contiguous layout a text view may only estimate its content height, which the
    // scroll below relies on.
    setAllowsNonContiguousLayout(false);
    scrollToTextBottom();
}

void OstrelMultiLineEdit::scrollToTextBottom()
{
    const double contentHeight = contentSize().height;
    const double viewHeight = frame().height();
    // Content 180 high in a view 100 high scrolls to 80; text that fits is left where it is.
    if (contentHeight > viewHeight)
        setContentOffset({ contentOffset().x, contentHeight - viewHeight });
}

} // namespace ostrel
