#pragma once

#include "platform/voice_rooms/HVVoiceRoomListModel.h"

#include "os/ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
}

// One room of the voice-room list: the cover, the room's name, "房间号：" with
// its shown number, and an arrow, on a dark rounded card. Main thread.
class HVVoiceRoomListCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVVoiceRoomListCellReuseIdentify";

    HVVoiceRoomListCell();

    const std::shared_ptr<HVVoiceRoomListModel>& model() const { return m_model; }
    // Keeps the room and fills the row from it.
    void setModel(std::shared_ptr<HVVoiceRoomListModel> model);

    const std::shared_ptr<ui::ImageView>& avatarImageView() const { return m_avatarImageView; }
    const std::shared_ptr<ui::Label>& roomNameLabel() const { return m_roomNameLabel; }
    const std::shared_ptr<ui::Label>& roomIdLabel() const { return m_roomIdLabel; }
    const std::shared_ptr<ui::ImageView>& arrowImageView() const { return m_arrowImageView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<HVVoiceRoomListModel> m_model;
    std::shared_ptr<ui::ImageView> m_avatarImageView;
    std::shared_ptr<ui::Label> m_roomNameLabel;
    std::shared_ptr<ui::Label> m_roomIdLabel;
    std::shared_ptr<ui::ImageView> m_arrowImageView;
};
