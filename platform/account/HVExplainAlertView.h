#pragma once

#include "os/ui/View.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
class TextView;
}

// The black card explaining alt accounts: the title "小号说明", the fixed
// text and "好的", which runs the close block. Main thread.
class HVExplainAlertView : public ui::View {
public:
    explicit HVExplainAlertView(const ui::Rect& frame);

    void setCloseBlock(std::function<void()> block) { m_closeBlock = std::move(block); }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }

    void confirmButtonEvent();
    void layoutSubviews() override;

private:
    std::function<void()> m_closeBlock;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::Button> m_confirmButton;
};
