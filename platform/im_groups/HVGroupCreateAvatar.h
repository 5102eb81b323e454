#pragma once

#include "os/ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class Image;
class ImageView;
}

// One stock avatar the creation page offers.
struct HVGroupCreateAvatar {
    std::shared_ptr<const ui::Image> image;

    static std::shared_ptr<HVGroupCreateAvatar> initWithImage(std::shared_ptr<const ui::Image> image);
};

// One avatar of the creation page's strip: the picture as a circle, ringed
// in red while selected. Main thread.
class HVGroupCreateAvatarCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "GroupAvatarCell";

    HVGroupCreateAvatarCell();

    void setupCellData(const HVGroupCreateAvatar& avatar);
    void setSelected(bool selected) override;
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_imageView;
};
