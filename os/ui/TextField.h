#pragma once

#include "os/ui/EditableText.h"
#include "os/ui/Font.h"
#include "os/ui/TextInputClient.h"
#include "os/ui/TextLayout.h"
#include "os/ui/View.h"

#include <functional>
#include <string>

namespace ui {

// A one-line editable text. The caret is always at the end of the text: the
// keyboard appends, Backspace deletes the last composed character. While an
// input method composes, the marked text is shown (underlined) at the end and
// is already part of text(), as on the platform; hasMarkedText() says so.
//
// Becoming first responder shows the keyboard (of keyboardType) and begins
// editing; resigning ends editing and hides the keyboard when no other text
// view takes it. A secure field draws one dot per character. Text that does
// not fit scrolls so that its end stays visible. Starts with the system font
// of 17 points, black text, left alignment, a clear background, Return key
// Default, autocorrection on.
//
// Callbacks (each optional): textDidChange after every change the keyboard
// makes (not after setText); shouldReturn when Return is pressed (nothing
// else happens unless the handler does it; without a handler the field
// resigns); didBeginEditing and didEndEditing when it takes or gives up the
// first-responder role. Main thread.
class TextField : public View, public TextInputClient {
public:
    TextField();
    explicit TextField(const Rect& frame);
    ~TextField() override;

    // The shown text, marked text included. setText ends any composition.
    std::string text() const;
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder) { m_placeholder = std::move(placeholder); }

    const Font& font() const { return m_font; }
    void setFont(const Font& font) { m_font = font; }
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color; }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment) { m_alignment = alignment; }

    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure) { m_secure = secure; }
    KeyboardType keyboardType() const override { return m_keyboardType; }
    void setKeyboardType(KeyboardType type);
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    // When on, Return does nothing while the text is empty.
    bool enablesReturnKeyAutomatically() const { return m_enablesReturnKeyAutomatically; }
    void setEnablesReturnKeyAutomatically(bool enables) { m_enablesReturnKeyAutomatically = enables; }
    bool autocorrectionEnabled() const { return m_autocorrection; }
    void setAutocorrectionEnabled(bool enabled) { m_autocorrection = enabled; }

    bool isEditing() const { return isFirstResponder(); }

    void setTextDidChangeHandler(std::function<void(TextField&)> handler) { m_textDidChange = std::move(handler); }
    void setShouldReturnHandler(std::function<bool(TextField&)> handler) { m_shouldReturn = std::move(handler); }
    void setDidBeginEditingHandler(std::function<void(TextField&)> handler) { m_didBeginEditing = std::move(handler); }
    void setDidEndEditingHandler(std::function<void(TextField&)> handler) { m_didEndEditing = std::move(handler); }

    // The rectangle the text is drawn in; the default insets the bounds by a
    // few points at the sides. Subclasses may return the whole bounds.
    virtual Rect editingRectForBounds(const Rect& bounds) const;
    // The width of the current text on one line and the height of a line of
    // the font, rounded up, plus the side insets.
    Size sizeThatFits(Size size) const override;

    // TextInputClient.
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void setMarkedText(const std::string& utf8) override;
    void unmarkText() override;
    bool hasMarkedText() const override { return m_text.hasMarkedText(); }

    bool canBecomeFirstResponder() const override { return true; }
    void draw(cairo_t* cr, const Rect& rect) override;
    // A tap that ends inside the field begins editing it.
    void touchesEnded(const TouchSet& touches, const Event* event) override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    void notifyChanged();

    EditableText m_text;
    std::string m_placeholder;
    Font m_font = Font::systemFont(Font::kDefaultPointSize);
    Color m_textColor = Color::blackColor();
    TextAlignment m_alignment = TextAlignment::Left;
    bool m_secure = false;
    KeyboardType m_keyboardType = KeyboardType::Default;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
    bool m_enablesReturnKeyAutomatically = false;
    bool m_autocorrection = true;
    std::function<void(TextField&)> m_textDidChange;
    std::function<bool(TextField&)> m_shouldReturn;
    std::function<void(TextField&)> m_didBeginEditing;
    std::function<void(TextField&)> m_didEndEditing;
};

} // namespace ui
