#pragma once

#include "platform/usercenter/HVNoticeModel.h"

#include "os/ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class TextView;
}

// One page of the notice carousel: the notice's name centred in bold over
// its plain-text content, scrolling inside the page when long. Main thread.
class HVNoticeCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVNoticeCellReuseIdentify";

    HVNoticeCell();

    const std::shared_ptr<HVNoticeModel>& model() const { return m_model; }
    void setModel(std::shared_ptr<HVNoticeModel> model);
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<HVNoticeModel> m_model;
    std::shared_ptr<ui::TextView> m_textView;
};
