#pragma once

#include "platform/usercenter/HVCommonCollectionCellData.h"

#include "os/ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class Button;
class CollectionView;
class CollectionViewDataSource;
class CollectionViewDelegate;
class ImageView;
class Label;
}

// The rounded row of the settings and agreement lists: the name at the left,
// the detail text at the right and, when the row asks for it, the theme
// arrow after it; without the arrow the detail text ends 16 design points
// from the right edge. Main thread.
class HVCommonCollectionCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVCommonCollectionCellReuseIdentify";

    HVCommonCollectionCell();

    const std::shared_ptr<HVCommonCollectionCellData>& cellData() const { return m_cellData; }
    void setCellData(std::shared_ptr<HVCommonCollectionCellData> cellData);

    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::Label>& detailLabel() const { return m_detailLabel; }
    const std::shared_ptr<ui::ImageView>& arrowImageView() const { return m_arrowImageView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::Label> m_detailLabel;
    std::shared_ptr<ui::ImageView> m_arrowImageView;
    // The arrow's width and the gap between the detail text and the arrow,
    // in design points; a row without the arrow has both at 0.
    double m_arrowWidth = 16;
    double m_detailLabelRight = 10;
    std::shared_ptr<HVCommonCollectionCellData> m_cellData;
};

// The list of a page of these rows: clear, with the empty-state view and the
// row cell registered; the page is its data source and delegate.
std::shared_ptr<ui::CollectionView> hv_makeCommonList(ui::CollectionViewDataSource* dataSource,
    ui::CollectionViewDelegate* delegate);
// Places the header and the list of such a page of the size given: the back
// button at (20, 20), the title centred on its centre line, the list below
// the button down to 20 above the bottom.
void hv_layoutCommonListPage(ui::Button& back, ui::Label& title, ui::CollectionView& list, ui::Size page);
// The rows' size in a list of that width, and the spacing around them.
ui::Size hv_commonRowSize(const ui::CollectionView& list);
ui::EdgeInsets hv_commonRowInsets();
double hv_commonRowSpacing();
