#pragma once

#include "platform/usercenter/HVServiceCellData.h"

#include "os/ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
}

// One customer-service row: the channel's icon and title on the left, its
// value (the QQ number, group or WeChat id) right-aligned before the arrow.
// Main thread.
class HVServiceCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVServiceCellReuseIdentify";

    HVServiceCell();

    const std::shared_ptr<HVServiceCellData>& cellData() const { return m_cellData; }
    // Shows the row: icon and title by its kind, the value as it came.
    void setCellData(std::shared_ptr<HVServiceCellData> data);

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::Label>& contentLabel() const { return m_contentLabel; }
    const std::shared_ptr<ui::ImageView>& arrowImageView() const { return m_arrowImageView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::Label> m_contentLabel;
    std::shared_ptr<ui::ImageView> m_arrowImageView;
    std::shared_ptr<HVServiceCellData> m_cellData;
};
