#pragma once

#include "os/ui/Button.h"

#include <functional>
#include <memory>
#include <string>

// A button of the SDK's alert card: black title (dark grey while pressed) that
// shrinks to fit, a click block run on touch-up-inside, and two hairlines in
// its own layer, one along the top edge (shown) and one along the left edge
// (shown only on the right button of a pair). Make it with std::make_shared.
// Main thread.
class HVAlertButton : public ui::Button {
public:
    using ClickedBlock = std::function<void(HVAlertButton&)>;

    // The names of the two hairline layers.
    static constexpr const char* kHorizontalLineName = "horizontalLine";
    static constexpr const char* kVerticalLineName = "verticalLine";

    static std::shared_ptr<HVAlertButton> buttonWithTitle(const std::string& title, ClickedBlock handler);
    HVAlertButton(const std::string& title, ClickedBlock handler);

    const ui::Color& lineColor() const { return m_lineColor; }
    // Recolours both hairlines.
    void setLineColor(const ui::Color& color);
    // The hairlines' thickness; 0 or less means one device pixel.
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    // The thickness the hairlines are drawn with.
    double effectiveLineWidth() const;

    const ui::LineLayer& horizontalLine() const;
    const ui::LineLayer& verticalLine() const;
    void setVerticalLineHidden(bool hidden);

    const ClickedBlock& buttonClickedBlock() const { return m_clicked; }
    void setButtonClickedBlock(ClickedBlock block) { m_clicked = std::move(block); }

    // Margins of a stacked button inside the card.
    const ui::EdgeInsets& edgeInsets() const { return m_edgeInsets; }
    void setEdgeInsets(const ui::EdgeInsets& insets) { m_edgeInsets = insets; }

    // The hairlines follow the frame at once.
    void setFrame(const ui::Rect& frame) override;
    void layoutSubviews() override;

private:
    void layOutLines();

    ui::Color m_lineColor = ui::Color::colorWithWhite(1, 0.3);
    double m_lineWidth = 0;
    ClickedBlock m_clicked;
    ui::EdgeInsets m_edgeInsets;
};
