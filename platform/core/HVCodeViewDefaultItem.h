#pragma once

#include "platform/core/HVCodeViewItem.h"

#include "os/ui/Label.h"

#include <memory>

// The plain box: the text in bold 20 points, centred, over a 1-point line
// along the bottom that turns lineActivatedColor while the box is active.
class HVCodeViewDefaultItem : public HVCodeViewItem {
public:
    HVCodeViewDefaultItem();

    ui::Label& label() { return *m_label; }
    ui::View& line() { return *m_line; }
    const ui::Color& lineNormalColor() const { return m_lineNormalColor; }
    void setLineNormalColor(const ui::Color& color);
    const ui::Color& lineActivatedColor() const { return m_lineActivatedColor; }
    void setLineActivatedColor(const ui::Color& color);

    void setActivated(bool activated) override;
    void setText(const std::string& text) override;
    void layoutSubviews() override;

private:
    void colourLine();

    std::shared_ptr<ui::Label> m_label = std::make_shared<ui::Label>();
    std::shared_ptr<ui::View> m_line = std::make_shared<ui::View>();
    ui::Color m_lineNormalColor = ui::Color::grayColor();
    ui::Color m_lineActivatedColor = ui::Color::redColor();
};
