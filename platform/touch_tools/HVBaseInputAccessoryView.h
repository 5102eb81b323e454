#pragma once

#include "os/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class AttributedString;
class Label;
}

// The one-line bar shown above the keyboard while a touch-tool field is
// edited: it tells the player what is typed and in which unit. Its owners
// make it as wide as the screen and 44 points high. It keeps no state of its
// own: everything shown lives in its label. Main thread.
class HVBaseInputAccessoryView : public ui::View {
public:
    explicit HVBaseInputAccessoryView(const ui::Rect& frame = {});

    const std::shared_ptr<ui::Label>& label() const { return m_label; }

    // Shows the text as given.
    void setAttributedText(const ui::AttributedString& text);
    // Shows "text  subText", centred: the text in the theme colour at medium
    // 15, the rest in grey at medium 13 (plain point sizes, not scaled). An
    // empty text shows the two spaces and the unit alone, all in grey.
    void setText(const std::string& text, const std::string& subText);

    void layoutSubviews() override;

private:
    void setupUI();

    std::shared_ptr<ui::Label> m_label;
};
