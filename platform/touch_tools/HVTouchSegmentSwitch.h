#pragma once

#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
}

// The touch-tool pages' two-segment switch: titles side by side, a pill in
// the theme colour behind the selected one, whose title turns white. Each
// tap on a segment selects it and is reported with its index, also a tap on
// the segment already selected. The owner sets the looks and the frame.
// Main thread.
class HVTouchSegmentSwitch : public ui::View {
public:
    HVTouchSegmentSwitch(std::vector<std::string> titles, size_t selectedIndex);

    size_t selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(size_t index);
    const std::vector<std::shared_ptr<ui::Button>>& segments() const { return m_segments; }
    const std::shared_ptr<ui::View>& pill() const { return m_pill; }
    // The pill's size; zero fills the segment.
    void setPillSize(ui::Size size) { m_pillSize = size; setNeedsLayout(); }
    void setPillCornerRadius(double radius);

    // Told the index of every tapped segment.
    void setTapHandler(std::function<void(size_t index)> handler) { m_tapHandler = std::move(handler); }

    void layoutSubviews() override;

private:
    void showSelection();

    std::vector<std::shared_ptr<ui::Button>> m_segments;
    std::shared_ptr<ui::View> m_pill;
    ui::Size m_pillSize;
    size_t m_selectedIndex = 0;
    std::function<void(size_t)> m_tapHandler;
};
