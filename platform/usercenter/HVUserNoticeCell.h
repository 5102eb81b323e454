#pragma once

#include "platform/usercenter/HVNoticeModel.h"

#include "os/ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
}

// A card of the notice list: the notice's title, its date as
// "yyyy-MM-dd HH:mm" in the process's time zone, and an arrow. Main thread.
class HVUserNoticeCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVUserNoticeCellReuseIdentify";

    HVUserNoticeCell();

    const std::shared_ptr<HVNoticeModel>& model() const { return m_model; }
    void setModel(std::shared_ptr<HVNoticeModel> model);
    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::Label>& dateLabel() const { return m_dateLabel; }
    const std::shared_ptr<ui::ImageView>& arrowImageView() const { return m_arrowImageView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<HVNoticeModel> m_model;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::Label> m_dateLabel;
    std::shared_ptr<ui::ImageView> m_arrowImageView;
};
