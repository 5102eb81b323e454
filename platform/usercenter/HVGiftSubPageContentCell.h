#pragma once

#include "platform/usercenter/HVGiftSubDetailCellData.h"

#include "os/ui/TableViewCell.h"

#include <memory>

namespace ui {
class Label;
}

// The text of a gift detail section, wrapped over as many lines as it
// needs, dp(60) in from either side. Main thread.
class HVGiftSubPageContentCell : public ui::TableViewCell {
public:
    HVGiftSubPageContentCell();

    const std::shared_ptr<HVGiftSubDetailCellData>& cellData() const { return m_cellData; }
    // Shows the section's text and lays the cell out at once.
    void setCellData(std::shared_ptr<HVGiftSubDetailCellData> cellData);
    const std::shared_ptr<ui::Label>& contentLabel() const { return m_contentLabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<HVGiftSubDetailCellData> m_cellData;
    std::shared_ptr<ui::Label> m_contentLabel;
};
