#pragma once

#include "os/ui/CollectionViewCell.h"

#include <functional>
#include <memory>

struct HVGameGroupEnterItem;

namespace ui {
class Button;
class ImageView;
class Label;
}

// One tile of the game group entry grid: the group's avatar, name and
// "群成员 count/max" with a join button "加入" that runs the join block.
// Main thread.
class HVGameGroupEnterCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVGameGroupEnterCellReuseIdentify";

    HVGameGroupEnterCell();

    const std::shared_ptr<HVGameGroupEnterItem>& item() const { return m_item; }
    // Keeps the item and shows it; null shows nothing new.
    void setItem(std::shared_ptr<HVGameGroupEnterItem> item);
    // Run by the join button; a tap without one does nothing.
    void setJoinBlock(std::function<void()> joinBlock) { m_joinBlock = std::move(joinBlock); }
    void joinButtonEvent();

    const std::shared_ptr<ui::ImageView>& avatarImageView() const { return m_avatarImageView; }
    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::Label>& detailTextLabel() const { return m_detailTextLabel; }
    const std::shared_ptr<ui::Button>& joinButton() const { return m_joinButton; }

    void layoutSubviews() override;

private:
    void layoutUI();

    std::shared_ptr<HVGameGroupEnterItem> m_item;
    std::function<void()> m_joinBlock;
    std::shared_ptr<ui::ImageView> m_avatarImageView;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::Label> m_detailTextLabel;
    std::shared_ptr<ui::Button> m_joinButton;
};
