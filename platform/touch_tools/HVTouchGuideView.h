#pragma once

#include "os/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// The one-time guide over a tool window: a tip beside the bar and, at the
// bottom, where the bar is dropped to close the tool. It takes every touch
// while shown; a tap fades it out over 0.33 s and removes it. Main thread.
class HVTouchGuideView : public ui::View {
public:
    explicit HVTouchGuideView(const ui::Rect& frame);

    const std::string& tipString() const { return m_tipString; }
    void setTipString(const std::string& tip);
    const std::shared_ptr<ui::Label>& tipLabel() const { return m_tipLabel; }

    void tapEvent();

    void layoutSubviews() override;

private:
    std::string m_tipString;
    std::shared_ptr<ui::Label> m_closeHint;
    std::shared_ptr<ui::ImageView> m_closeImage;
    std::shared_ptr<ui::ImageView> m_arrowImage;
    std::shared_ptr<ui::ImageView> m_bubbleImage;
    std::shared_ptr<ui::Label> m_tipLabel;
};
