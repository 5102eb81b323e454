#pragma once

#include "vendors/im/kit/CommonCellData.h"
#include "vendors/im/kit/CommonTableViewCell.h"
#include "vendors/im/kit/ImKitObservedText.h"

#include <cstdint>
#include <memory>

namespace ui {
class ImageView;
class Label;
}

// The group profile's row with a key, a grey value that wraps and an
// optional arrow. The cell that shows it follows later changes of key and
// value. Its height is that of SubtitleSwitchCellData for the value.
class SubtitleTextCellData : public vendors::im::CommonCellData {
public:
    double heightOfWidth(double width) const override;

    vendors::im::ImKitObservedText key;
    vendors::im::ImKitObservedText value;
    bool showAccessory = false;
};

// The row of SubtitleTextCellData: key in white 14, value in light grey 12
// on any number of lines, the "cell_arrow_right" arrow (17 × 17, light grey)
// only with the accessory; no highlight. Main thread.
class SubtitleTextCell : public vendors::im::CommonTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SubtitleTextCell";

    SubtitleTextCell();
    ~SubtitleTextCell() override;

    void fillWithData(std::shared_ptr<vendors::im::CommonCellData> data) override;
    void prepareForReuse() override;

    const std::shared_ptr<ui::Label>& keyLabel() const { return m_keyLabel; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return m_valueLabel; }
    const std::shared_ptr<ui::ImageView>& arrowView() const { return m_arrowView; }
    const std::shared_ptr<SubtitleTextCellData>& textData() const { return m_textData; }

    void layoutSubviews() override;

private:
    void stopFollowing();

    std::shared_ptr<ui::Label> m_keyLabel;
    std::shared_ptr<ui::Label> m_valueLabel;
    std::shared_ptr<ui::ImageView> m_arrowView;
    std::shared_ptr<SubtitleTextCellData> m_textData;
    uint64_t m_keyToken = 0;
    uint64_t m_valueToken = 0;
};
