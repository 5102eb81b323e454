#pragma once

#include "os/ui/CollectionViewCell.h"

#include <memory>

class HVVoiceMenuItem;

namespace ui {
class ImageView;
}

// A round icon of the room menu with its red count badge (the view layer's
// badge of the cell): 14 high, as wide as its text plus 12, centred 5 right
// of and 4 above the icon's centre, hidden while the entry's count is below
// 1. Main thread.
class HVVoiceMenuCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVVoiceMenuCellReuseIdentify";

    HVVoiceMenuCell();

    const std::shared_ptr<HVVoiceMenuItem>& item() const { return m_item; }
    // Shows the entry: its selected or normal image, and its badge.
    void setItem(std::shared_ptr<HVVoiceMenuItem> item);

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }

    void layoutSubviews() override;

private:
    void updateBadge();

    std::shared_ptr<HVVoiceMenuItem> m_item;
    std::shared_ptr<ui::ImageView> m_imageView;
};
