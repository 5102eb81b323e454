#pragma once

#include "os/ui/AttributedString.h"
#include "os/ui/EditableText.h"
#include "os/ui/Font.h"
#include "os/ui/TextInputClient.h"
#include "os/ui/TextLayout.h"
#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// When a text field shows its left or right view.
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

// A one-line editable text. The caret is always at the end of the text: the
// keyboard appends, Backspace deletes the last composed character. While an
// input method composes, the marked text is shown (underlined) at the end and
// is already part of text(), as on the platform; hasMarkedText() says so.
//
// Becoming first responder shows the keyboard (of keyboardType) and begins
// editing; resigning ends editing and hides the keyboard when no other text
// view takes it. A secure field draws one dot per character. Text that does
// not fit scrolls so that its end stays visible. The caret is drawn in the
// field's tint colour. A left and a right view, each shown by its mode, sit
// at the field's sides and keep the text from them (editingRectForBounds);
// a view is a subview of the field only while it is shown. Starts with the system font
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
    // The text shown while the field is empty: grey in the field's font,
    // unless an attributed placeholder gives its runs their own colour and
    // font. Setting either replaces the other; placeholder() is the text of
    // both.
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);
    const std::optional<AttributedString>& attributedPlaceholder() const { return m_attributedPlaceholder; }
    void setAttributedPlaceholder(std::optional<AttributedString> placeholder);

    // The side views, none at start (mode Never). Setting one moves the view
    // into the field when its mode shows it and takes the previous one out.
    const std::shared_ptr<View>& leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(TextFieldViewMode mode);
    const std::shared_ptr<View>& rightView() const { return m_rightView; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return m_rightViewMode; }
    void setRightViewMode(TextFieldViewMode mode);

    const Font& font() const { return m_font; }
    void setFont(const Font& font) { m_font = font; setNeedsDisplay(); }
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment) { m_alignment = alignment; setNeedsDisplay(); }

    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure) { m_secure = secure; setNeedsDisplay(); }
    // The text as the field draws it: a secure field's dots, never its text.
    std::string shownText() const;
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

    // The bar shown above the keyboard while the field is edited (its
    // height counts in the keyboard's frame); null for none.
    std::shared_ptr<View> inputAccessoryView() const override { return m_inputAccessoryView; }
    void setInputAccessoryView(std::shared_ptr<View> view);

    void setTextDidChangeHandler(std::function<void(TextField&)> handler) { m_textDidChange = std::move(handler); }
    void setShouldReturnHandler(std::function<bool(TextField&)> handler) { m_shouldReturn = std::move(handler); }
    void setDidBeginEditingHandler(std::function<void(TextField&)> handler) { m_didBeginEditing = std::move(handler); }
    void setDidEndEditingHandler(std::function<void(TextField&)> handler) { m_didEndEditing = std::move(handler); }

    // The rectangle the text is drawn in; the default insets the bounds by a
    // few points at the sides, and starts after a shown left view and ends
    // before a shown right view instead. Subclasses may return the whole
    // bounds.
    virtual Rect editingRectForBounds(const Rect& bounds) const;
    // Where the side views go: at the left or right edge, centred down, at
    // the view's own size (zero without the view).
    virtual Rect leftViewRectForBounds(const Rect& bounds) const;
    virtual Rect rightViewRectForBounds(const Rect& bounds) const;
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
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    // A tap that ends inside the field begins editing it.
    void touchesEnded(const TouchSet& touches, const Event* event) override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    void notifyChanged();
    bool showsSideView(const std::shared_ptr<View>& view, TextFieldViewMode mode) const;
    void replaceSideView(std::shared_ptr<View>& slot, std::shared_ptr<View> view);
    // Puts the side views in or out of the field by their modes and places
    // the shown ones.
    void updateSideViews();
    void drawPlaceholder(cairo_t* cr, const Rect& area) const;

    EditableText m_text;
    std::string m_placeholder;
    std::optional<AttributedString> m_attributedPlaceholder;
    std::shared_ptr<View> m_leftView;
    std::shared_ptr<View> m_rightView;
    TextFieldViewMode m_leftViewMode = TextFieldViewMode::Never;
    TextFieldViewMode m_rightViewMode = TextFieldViewMode::Never;
    Font m_font = Font::systemFont(Font::kDefaultPointSize);
    Color m_textColor = Color::blackColor();
    TextAlignment m_alignment = TextAlignment::Left;
    bool m_secure = false;
    KeyboardType m_keyboardType = KeyboardType::Default;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
    bool m_enablesReturnKeyAutomatically = false;
    bool m_autocorrection = true;
    std::shared_ptr<View> m_inputAccessoryView;
    std::function<void(TextField&)> m_textDidChange;
    std::function<bool(TextField&)> m_shouldReturn;
    std::function<void(TextField&)> m_didBeginEditing;
    std::function<void(TextField&)> m_didEndEditing;
};

} // namespace ui
