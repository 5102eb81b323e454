#pragma once

#include "os/ui/TableViewCell.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
}

struct HVPacketInfoLog;

// One receiver of a red packet in its receivers list: round avatar, name,
// the time of the take and the coins taken. No selection look, clear
// background. Main thread.
class HVPacketInfoCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVPacketInfoCellReuseIdentify";

    HVPacketInfoCell();

    const std::shared_ptr<HVPacketInfoLog>& info() const { return m_info; }
    // Fills every part of the row anew, so a reused cell keeps nothing of its
    // former row.
    void setInfo(std::shared_ptr<HVPacketInfoLog> info);

    const std::shared_ptr<ui::ImageView>& avatarImageView() const { return m_avatarImageView; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return m_timeLabel; }
    const std::shared_ptr<ui::Label>& ptbLabel() const { return m_ptbLabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<HVPacketInfoLog> m_info;
    std::shared_ptr<ui::ImageView> m_avatarImageView;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_timeLabel;
    std::shared_ptr<ui::Label> m_ptbLabel;
};
