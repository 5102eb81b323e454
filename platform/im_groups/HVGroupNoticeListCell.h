#pragma once

#include "platform/im_groups/HVGroupNoticeModel.h"

#include "os/ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class AttributedString;
class Label;
class TextView;
}

// An announcement card: a black rounded card (radius 16) with the title in
// the theme colour over the text, whose links can be tapped. The title is
// laid out at the card's width − 40 from (20, 20), the text at the card's
// width − 20 from x 10, 20 below the title, or 20 from the top when there is
// no title. Main thread.
class HVGroupNoticeListCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVGroupNoticeListCellIdentify";

    HVGroupNoticeListCell();

    void setModel(const HVGroupNoticeModel& model);
    const HVGroupNoticeModel& model() const { return m_model; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::TextView>& contentTextView() const { return m_contentTextView; }

    // The card's height for a list of width listWidth: 20 + title + 20 +
    // text + 20, or 20 + text + 20 without a title; the title measured at
    // the width it is laid out in where that is narrower than the list's −
    // 52.
    static double cellHeight(const HVGroupNoticeModel& model, double listWidth);
    // The text with its web addresses as links, in white at 90 % and the
    // regular system font 13.
    static ui::AttributedString contentText(const std::string& content);

    void layoutSubviews() override;

private:
    void layoutUI();

    HVGroupNoticeModel m_model;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TextView> m_contentTextView;
};
