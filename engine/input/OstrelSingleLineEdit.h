#pragma once

#include "engine/input/OstrelInputEditDelegate.h"
#include "os/ui/TextField.h"

#include <cstdint>
#include <string>

namespace ostrel {

class TextInput;

// The single-line edit box: a text field that reports every change to the
// text input as "notify" (1, text) after cutting it to the box's maximum
// length, and whose return key ends the editing (the text input hides).
// Main thread.
class OstrelSingleLineEdit final : public ui::TextField, public OstrelInputEditDelegate {
public:
    // `textInput` receives the events; not owned, it outlives the field.
    explicit OstrelSingleLineEdit(TextInput* textInput);

    // OstrelInputEditDelegate.
    void startEditWithX(double x, double y, double width, double height, float textSize, const ui::Color& textColor,
        int32_t maxLength, int32_t returnType) override;
    void setTextAlignment(ui::TextAlignment alignment) override { ui::TextField::setTextAlignment(alignment); }
    void setText(const std::string& text) override { ui::TextField::setText(text); }
    void setInputType(const std::string& inputType) override;
    // A single line keeps its frame.
    void updateBoundWithY(float, float) override { }
    void updateTextColor(const ui::Color& color) override { setTextColor(color); }
    // A single line needs no layout after a change from the script.
    void updateConfig() override { }
    ui::View& editView() override { return *this; }
    // Stops listening to its own changes, then leaves its superview.
    void removeFromSuperview() override;

    // The text may use the whole field.
    ui::Rect editingRectForBounds(const ui::Rect& bounds) const override { return bounds; }

    // A negative limit means none; 0 admits no character.
    [[nodiscard]] int32_t maxLength() const { return m_maxLength; }
    void setMaxLength(int32_t maxLength) { m_maxLength = maxLength; }

    void detachTextInput() { m_textInput = nullptr; }

private:
    void textFieldTextDidChange();
    bool textFieldShouldReturn();

    TextInput* m_textInput = nullptr;
    int32_t m_maxLength = 0;
};

} // namespace ostrel
