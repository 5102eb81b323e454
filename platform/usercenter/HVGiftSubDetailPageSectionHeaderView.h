#pragma once

#include "os/ui/View.h"

#include <memory>

namespace ui {
class Label;
}

// The title of a gift detail section ("礼包内容", "适用范围"). Main thread.
class HVGiftSubDetailPageSectionHeaderView : public ui::View {
public:
    explicit HVGiftSubDetailPageSectionHeaderView(const ui::Rect& frame = {});

    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_textLabel;
};
