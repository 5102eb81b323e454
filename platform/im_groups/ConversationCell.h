#pragma once

#include "vendors/im/kit/CommonTableViewCell.h"

#include <cstdint>
#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}

namespace vendors::im {
class ConversationCellData;
class UnReadView;
}

// One row of the chat tab's group list on the dark panel: avatar with the
// official mark of a game group, title, last-message line, time, unread
// badge, pin and do-not-disturb marks, and for a game group not yet joined a
// join button in place of time and badge. It follows the row's title and
// picture URL until it is reused. Main thread.
class ConversationCell : public vendors::im::CommonTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ConversationCell";

    ConversationCell();
    ~ConversationCell() override;

    // Takes a ConversationCellData; other row data shows nothing new.
    void fillWithData(std::shared_ptr<vendors::im::CommonCellData> data) override;
    void layoutSubviews() override;
    void prepareForReuse() override;
    // The join button's action: sends the row's join action to the nearest
    // view controller that answers it.
    void joinButtonEvent();

    const std::shared_ptr<vendors::im::ConversationCellData>& convData() const { return m_convData; }
    const std::shared_ptr<ui::ImageView>& onTopImageView() const { return m_onTopImageView; }
    const std::shared_ptr<ui::ImageView>& officialImageView() const { return m_officialImageView; }
    const std::shared_ptr<ui::ImageView>& headImageView() const { return m_headImageView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& subTitleLabel() const { return m_subTitleLabel; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return m_timeLabel; }
    const std::shared_ptr<ui::ImageView>& disturbImageView() const { return m_disturbImageView; }
    const std::shared_ptr<vendors::im::UnReadView>& unReadView() const { return m_unReadView; }
    const std::shared_ptr<ui::Button>& joinButton() const { return m_joinButton; }
    const std::shared_ptr<ui::ImageView>& selectedIcon() const { return m_selectedIcon; }

private:
    // Stops following the title and picture of the row shown before.
    void stopFollowing();
    void showAvatar(const std::string& faceUrl);

    std::shared_ptr<ui::ImageView> m_onTopImageView;
    std::shared_ptr<ui::ImageView> m_officialImageView;
    std::shared_ptr<ui::ImageView> m_headImageView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_subTitleLabel;
    std::shared_ptr<ui::Label> m_timeLabel;
    std::shared_ptr<ui::ImageView> m_disturbImageView;
    std::shared_ptr<vendors::im::UnReadView> m_unReadView;
    std::shared_ptr<ui::Button> m_joinButton;
    std::shared_ptr<vendors::im::ConversationCellData> m_convData;
    std::shared_ptr<ui::ImageView> m_selectedIcon;
    uint64_t m_titleToken = 0;
    uint64_t m_faceUrlToken = 0;
};
