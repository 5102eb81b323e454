#pragma once

#include "os/ui/View.h"

#include <array>
#include <memory>

namespace ui {
class Label;
}

// The column titles over a point plan's point list: "序号", "点击次数",
// "点击时长", "点击间隔" and "调序", standing over the parts of a point row.
// Keeps no state; the background stays clear. Main thread.
class HVTouchPointHeaderView : public ui::View {
public:
    explicit HVTouchPointHeaderView(const ui::Rect& frame = {});

    // The five titles, left to right.
    const std::array<std::shared_ptr<ui::Label>, 5>& labels() const { return m_labels; }

    void layoutSubviews() override;

private:
    void setupUI();

    std::array<std::shared_ptr<ui::Label>, 5> m_labels;
};
