#pragma once

#include "os/ui/Label.h"
#include "os/ui/TextView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// A multi-line text view with a placeholder, an optional maximum length and a
// change block, for the SDK's free-text pages. The placeholder label lies over
// the text area (the container insets, 4 points of line padding on the left)
// and shows while the text is empty. After each change of the text, by the
// keyboard or by setText: a lone blank or line break is cleared; with a
// maximum set and no input-method composition under way, a text longer than
// the maximum (in UTF-16 units) calls the length block and is cut to the
// maximum, never inside a character (a surrogate pair the cut would split is
// dropped whole); then the change block runs. Make it with std::make_shared.
// Main thread.
class HVTextView : public ui::TextView {
public:
    using Handler = std::function<void(HVTextView&)>;

    HVTextView();
    explicit HVTextView(const ui::Rect& frame);

    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder);
    const ui::Color& placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const ui::Color& color);
    const std::optional<ui::AttributedString>& attributedPlaceholder() const { return m_attributedPlaceholder; }
    void setAttributedPlaceholder(const ui::AttributedString& placeholder);

    // -1 (or 0) for no limit.
    int64_t maxLength() const { return m_maxLength; }
    // Stores max(0, value) (0: no limit) and applies it to the text at once.
    void setMaxLength(int64_t maxLength);

    void setTextDidChangeHandlerBlock(Handler block) { m_textDidChange = std::move(block); }
    void setTextLengthDidMaxHandlerBlock(Handler block) { m_textLengthDidMax = std::move(block); }

    // The placeholder's label, made on first use; its accessibility
    // identifier is "placeholderLabel".
    ui::Label& placeholderLabel();

    // Sets the text and runs the change handling as after typing.
    void setText(const std::string& text);
    void setFont(const ui::Font& font);
    void setTextContainerInset(const ui::EdgeInsets& inset);

    void unmarkText() override;
    void layoutSubviews() override;

private:
    void initilize();
    void textDidChange();
    void updatePlaceholderVisibility();

    std::string m_placeholder;
    ui::Color m_placeholderColor = ui::Color::rgba(0.78, 0.78, 0.804, 1);
    std::optional<ui::AttributedString> m_attributedPlaceholder;
    int64_t m_maxLength = 0;
    Handler m_textDidChange;
    Handler m_textLengthDidMax;
    std::shared_ptr<ui::Label> m_placeholderLabel;
};
