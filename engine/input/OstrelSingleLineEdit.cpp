/*
 * Runs one text field as a script-driven edit box. Starting an edit restyles and places the field
 * and installs the change handler; from then on a change is cut to the length limit and the result
 * goes to the text input. Removing the field drops that handler, so typing is reported only
 * between the two calls. The return key handler stays from construction on.
 */
#include "engine/input/OstrelSingleLineEdit.h"

#include "engine/input/TextInput.h"
#include "engine/input/TextInputSupport.h"

#include <algorithm>
#include <limits>

namespace ostrel {

OstrelSingleLineEdit::OstrelSingleLineEdit(TextInput* textInput)
    : m_textInput(textInput)
{
    setReturnKeyType(ui::ReturnKeyType::Done);
    setBackgroundColor(ui::Color::whiteColor());
    setShouldReturnHandler([this](ui::TextField&) { return textFieldShouldReturn(); });
}

void OstrelSingleLineEdit::startEditWithX(double x, double y, double width, double height, float textSize,
    const ui::Color& textColor, int32_t maxLength, int32_t)
{
    setBackgroundColor(ui::Color::clearColor());
    setFont(ui::Font::systemFont(textSize));
    setTextColor(textColor);
    setAutocorrectionEnabled(false);
    // The script's return key code has no effect: the key always ends the
    // editing.
    setReturnKeyType(ui::ReturnKeyType::Done);
    // Measured after the font is set, since the font decides the height. A requested height of 20
    // with 24 needed gives a frame of 24.
    constexpr double kUnbounded = std::numeric_limits<double>::max();
    const double needed = sizeThatFits({ kUnbounded, kUnbounded }).height;
    setFrame(ui::Rect(x, y, width, std::max(height, needed)));
    m_maxLength = maxLength;
    setTextDidChangeHandler([this](ui::TextField&) { textFieldTextDidChange(); });
}

void OstrelSingleLineEdit::setInputType(const std::string& inputType)
{
    setSecureTextEntry(inputType == "password");
    setKeyboardType(inputType == "tel" ? ui::KeyboardType::DecimalPad : ui::KeyboardType::Default);
}

void OstrelSingleLineEdit::removeFromSuperview()
{
    setTextDidChangeHandler({});
    ui::View::removeFromSuperview();
}

void OstrelSingleLineEdit::textFieldTextDidChange()
{
    // The cut comes first, so the text input receives the shortened text.
    const std::string text = applyTextFieldMaxLength(*this, m_maxLength);
    if (m_textInput)
        m_textInput->notifyText(text);
}

bool OstrelSingleLineEdit::textFieldShouldReturn()
{
    // The field inserts nothing: the return key ends the box's editing,
    // which reports "notify" 2.
    if (m_textInput)
        m_textInput->hide();
    return false;
}

} // namespace ostrel
