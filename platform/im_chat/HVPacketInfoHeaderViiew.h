#pragma once

#include "os/ui/View.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
}

struct HVPacketInfo;

// The head of a red packet's receivers list: the sender's avatar and
// "%@的福包", the blessing, what the player got ("+N  平台币", stored in the
// balance) or that nothing was left, over a dark separator strip. Empty
// texts until a record is set. Main thread.
class HVPacketInfoHeaderViiew : public ui::View {
public:
    explicit HVPacketInfoHeaderViiew(const ui::Rect& frame = {});

    const std::shared_ptr<HVPacketInfo>& packetInfo() const { return m_packetInfo; }
    // Fills the views from the record (null empties them) and lays out anew.
    void setPacketInfo(std::shared_ptr<HVPacketInfo> info);

    const std::shared_ptr<ui::ImageView>& avatarImageView() const { return m_avatarImageView; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& blessLabel() const { return m_blessLabel; }
    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::View>& separtorView() const { return m_separtorView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<HVPacketInfo> m_packetInfo;
    std::shared_ptr<ui::ImageView> m_avatarImageView;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_blessLabel;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::View> m_separtorView;
};
