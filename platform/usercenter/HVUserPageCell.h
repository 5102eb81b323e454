#pragma once

#include "os/ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
}

struct HVUserPageCellData;

// One entry of the user page's grid: a rounded tile of the entry's colour
// with its white icon over its caption. Main thread.
class HVUserPageCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVUserPageCell";

    HVUserPageCell();

    const std::shared_ptr<HVUserPageCellData>& cellData() const { return m_cellData; }
    void setCellData(std::shared_ptr<HVUserPageCellData> data);
    const std::shared_ptr<ui::Label>& titleLabel();
    const std::shared_ptr<ui::ImageView>& imageView();

    void layoutSubviews() override;

private:
    void layoutUI();

    std::shared_ptr<HVUserPageCellData> m_cellData;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::ImageView> m_imageView;
};
