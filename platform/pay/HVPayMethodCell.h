#pragma once

#include "os/ui/TableViewCell.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
}

struct HVPayMethodCellData;

// One pay channel row of the pay page: icon, name, the recommendation tag and
// line, the selection mark and, for vouchers and platform coins, the player's
// balance. It only shows its record; the table's row tap does the selecting.
// Main thread.
class HVPayMethodCell : public ui::TableViewCell {
public:
    HVPayMethodCell();

    const std::shared_ptr<ui::ImageView>& iconImageView();
    const std::shared_ptr<ui::Label>& nameLabel();
    const std::shared_ptr<ui::Label>& tagLabel();
    const std::shared_ptr<ui::Label>& subLabel();
    const std::shared_ptr<ui::ImageView>& selImageView();
    const std::shared_ptr<ui::View>& lineView();
    const std::shared_ptr<ui::Label>& extraLabel();

    const std::shared_ptr<HVPayMethodCellData>& cellData() const { return m_cellData; }
    // Every filling sets all the shown values anew, so a reused cell keeps
    // nothing of its former row. Balances are read from the current user
    // record now.
    void setCellData(std::shared_ptr<HVPayMethodCellData> cellData);

    void layoutSubviews() override;

private:
    // The two-line form: a recommended row, or the platform-coin row.
    bool isTwoLine() const;

    std::shared_ptr<ui::ImageView> m_iconImageView;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_tagLabel;
    std::shared_ptr<ui::Label> m_subLabel;
    std::shared_ptr<ui::ImageView> m_selImageView;
    std::shared_ptr<ui::View> m_lineView;
    std::shared_ptr<ui::Label> m_extraLabel;
    std::shared_ptr<HVPayMethodCellData> m_cellData;
};

// The heading above the pay channel rows; the pay page sets its text.
class HVPaySectionHeaderView : public ui::View {
public:
    explicit HVPaySectionHeaderView(const ui::Rect& frame = {});

    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_textLabel;
};
