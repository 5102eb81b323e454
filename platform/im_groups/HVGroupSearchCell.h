#pragma once

#include "platform/im_groups/HVGroupSearchModel.h"

#include "os/ui/CollectionViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
}

// One row of the group search: avatar (with the official mark for game
// groups of any game), name, member count and a status button: "加群" and
// "进群" enabled, "已申请" and "被踢出" disabled; an unknown status hides the
// button. The button, behind the phone-binding gate, opens the group card
// over the search page for a group of this game, else the companion app's
// join-group screen. Main thread.
class HVGroupSearchCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVGroupSearchCell";

    HVGroupSearchCell();

    const HVGroupSearchModel& cellData() const { return m_cellData; }
    void setupCellData(const HVGroupSearchModel& data);
    void optionButtonEventWithSender();

    const std::shared_ptr<ui::ImageView>& faceImageView() const { return m_faceImageView; }
    const std::shared_ptr<ui::ImageView>& officalImageView() const { return m_officalImageView; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& numberLabel() const { return m_numberLabel; }
    const std::shared_ptr<ui::Button>& optionButton() const { return m_optionButton; }

    void layoutSubviews() override;

private:
    void setUpUI();

    HVGroupSearchModel m_cellData;
    std::shared_ptr<ui::ImageView> m_faceImageView;
    std::shared_ptr<ui::ImageView> m_officalImageView;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_numberLabel;
    std::shared_ptr<ui::Button> m_optionButton;
};
