#pragma once

#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// The round numbered marker of the touch tools: the recorder draws it at the
// ends of each recorded touch, the point auto-clicker uses it as a tap point
// the player can drag. It takes no touches unless hitEnable is on. Main
// thread.
class HVTouchVisualizerView : public ui::View {
public:
    // A marker of the diameter centred on the point.
    HVTouchVisualizerView(ui::Point center, double diameter);

    bool isHighlight() const { return m_highlight; }
    void setHighlight(bool highlight);
    bool isHitEnable() const { return m_hitEnable; }
    void setHitEnable(bool enable) { m_hitEnable = enable; }
    const std::string& number() const { return m_number; }
    void setNumber(const std::string& number);
    const std::shared_ptr<ui::Label>& label() const { return m_label; }
    // Called with the marker's new centre after each drag step.
    void setMoveEndBlock(std::function<void(ui::Point)> block) { m_moveEndBlock = std::move(block); }
    ui::Point touchBeginPoint() const { return m_touchBeginPoint; }

    // Resizes the marker keeping its top-left corner.
    void updateDiameter(double diameter);

    ui::View* hitTest(ui::Point point, const ui::Event* event) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void layoutSubviews() override;

private:
    void applyDiameter(double diameter);

    bool m_highlight = false;
    bool m_hitEnable = false;
    std::string m_number;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_label;
    std::function<void(ui::Point)> m_moveEndBlock;
    ui::Point m_touchBeginPoint;
};
