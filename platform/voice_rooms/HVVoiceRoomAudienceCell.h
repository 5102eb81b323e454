#pragma once

#include "os/ui/CollectionViewCell.h"

#include <memory>

class HVAudienceInfoModel;

namespace ui {
class ImageView;
}

// A small round avatar of the room screen's audience strip. Main thread.
class HVVoiceRoomAudienceCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVVoiceRoomAudienceCellReuseIdentify";

    HVVoiceRoomAudienceCell();

    const std::shared_ptr<HVAudienceInfoModel>& model() const { return m_model; }
    // Stores the entry and loads its avatar.
    void setModel(std::shared_ptr<HVAudienceInfoModel> model);

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<HVAudienceInfoModel> m_model;
    std::shared_ptr<ui::ImageView> m_imageView;
};
