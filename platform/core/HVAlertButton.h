#pragma once

#include "os/ui/Button.h"

#include <functional>
#include <memory>
#include <string>

// A button of the SDK's alert card: its title in the regular font of design
// size 17 (shrinking to fit), black, dark grey while pressed; a hairline along
// its top edge and one along its left edge, the second shown only for the
// right button of a pair. Its block runs on touch-up-inside. Make it with
// std::make_shared (or buttonWithTitle). Main thread.
class HVAlertButton : public ui::Button {
public:
    using Handler = std::function<void(HVAlertButton&)>;

    static std::shared_ptr<HVAlertButton> buttonWithTitle(const std::string& title, Handler handler);
    HVAlertButton(const std::string& title, Handler handler);

    static constexpr const char* kHorizontalLineName = "horizontalLine";
    static constexpr const char* kVerticalLineName = "verticalLine";

    const ui::Color& lineColor() const { return m_lineColor; }
    void setLineColor(const ui::Color& color);
    // 0 or less: one screen pixel.
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    // The hairlines' thickness in points.
    double separatorThickness() const;
    bool isVerticalLineHidden() const { return m_verticalLineHidden; }
    void setVerticalLineHidden(bool hidden);
    // Margins of a stacked button inside the card.
    const ui::EdgeInsets& edgeInsets() const { return m_edgeInsets; }
    void setEdgeInsets(const ui::EdgeInsets& insets) { m_edgeInsets = insets; }
    void setButtonClickedBlock(Handler block) { m_buttonClickedBlock = std::move(block); }

    void setFrame(const ui::Rect& frame) override;

private:
    // Puts the hairlines on the current edges.
    void updateLines();

    ui::Color m_lineColor = ui::Color::colorWithWhite(1, 0.3);
    double m_lineWidth = 0;
    bool m_verticalLineHidden = true;
    ui::EdgeInsets m_edgeInsets;
    Handler m_buttonClickedBlock;
};
