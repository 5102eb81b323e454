#pragma once

#include "engine/input/OstrelInputEditDelegate.h"
#include "os/ui/Font.h"
#include "os/ui/TextView.h"

#include <cstdint>
#include <string>

namespace ostrel {

class TextInput;

// The multi-line edit box: a text view that reports every change to the text
// input as "notify" (1, text) and keeps its last line in sight. The return
// key inserts a line break. It has no length limit. Main thread.
class OstrelMultiLineEdit final : public ui::TextView, public OstrelInputEditDelegate {
public:
    // `textInput` receives the events; not owned, it outlives the view.
    OstrelMultiLineEdit(double width, TextInput* textInput);

    // OstrelInputEditDelegate. The length limit and the return key code have
    // no effect here.
    void startEditWithX(double x, double y, double width, double height, float textSize, const ui::Color& textColor,
        int32_t maxLength, int32_t returnType) override;
    void setTextAlignment(ui::TextAlignment alignment) override { ui::TextView::setTextAlignment(alignment); }
    void setText(const std::string& text) override { ui::TextView::setText(text); }
    void setInputType(const std::string& inputType) override;
    void updateBoundWithY(float y, float height) override;
    void updateTextColor(const ui::Color& color) override;
    void updateConfig() override;
    ui::View& editView() override { return *this; }
    void removeFromSuperview() override { ui::View::removeFromSuperview(); }

    // Applies the kept font, spacing and colour to the text.
    void updateAttributes();

    [[nodiscard]] float textSize() const { return m_textSize; }
    [[nodiscard]] const ui::Color& textColor1() const { return m_textColor1; }

    void detachTextInput() { m_textInput = nullptr; }

private:
    // The text's look, chosen at the start of an edit.
    struct Attributes {
        ui::Font font = ui::Font::systemFont(ui::Font::kDefaultPointSize);
        // Line and paragraph spacing (negative: tighter than the font's).
        double spacing = 0;
    };

    void textViewDidChange();
    // Scrolls so that the end of a text taller than the view is in sight.
    void scrollToTextBottom();

    TextInput* m_textInput = nullptr;
    Attributes m_attributes;
    float m_textSize = 0;
    ui::Color m_textColor1 = ui::Color::blackColor();
};

} // namespace ostrel
