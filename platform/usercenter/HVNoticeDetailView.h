#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/usercenter/HVNoticeModel.h"

#include <memory>

namespace ui {
class Button;
class Label;
class TextView;
}

// One notice in full: its title over its plain-text body, which scrolls when
// long. It asks the server for nothing. Main thread.
class HVNoticeDetailView : public HVBaseView {
public:
    HVNoticeDetailView();

    const std::shared_ptr<HVNoticeModel>& model() const { return m_model; }
    void setModel(std::shared_ptr<HVNoticeModel> model);
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }

    void backEvent();

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<HVNoticeModel> m_model;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TextView> m_textView;
};
