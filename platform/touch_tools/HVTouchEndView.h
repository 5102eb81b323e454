#pragma once

#include "os/ui/View.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
}

// The drop zone of the touch tools: a full-window overlay darkening towards
// the bottom, with the close icon and "拖拽至此\n可关闭悬浮窗". A bar dropped on
// the icon closes its tool; the icon and text light up in the theme colour
// while a bar is over it. Main thread.
class HVTouchEndView : public ui::View {
public:
    explicit HVTouchEndView(const ui::Rect& frame);

    bool highlight() const { return m_highlight; }
    void setHighlight(bool highlight);
    // The drop target: its frame is the area a bar must overlap.
    const std::shared_ptr<ui::ImageView>& circleImageView() const { return m_circleImageView; }
    const std::shared_ptr<ui::Label>& circleLabel() const { return m_circleLabel; }

    void layoutSubviews() override;

private:
    bool m_highlight = false;
    std::shared_ptr<ui::ImageView> m_circleImageView;
    std::shared_ptr<ui::Label> m_circleLabel;
};
