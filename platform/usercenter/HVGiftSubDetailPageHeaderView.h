#pragma once

#include "platform/usercenter/HVGiftModel.h"

#include "os/ui/View.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
}

// The card at the top of the gift detail page: the pack's name, a strip with
// its share of codes left and its expiry, the month-card badge and the
// claimed stamp. Main thread.
class HVGiftSubDetailPageHeaderView : public ui::View {
public:
    explicit HVGiftSubDetailPageHeaderView(const ui::Rect& frame = {});

    const std::shared_ptr<HVGiftModel>& model() const { return m_model; }
    void setModel(std::shared_ptr<HVGiftModel> model);

    const std::shared_ptr<ui::View>& bgView() const { return m_bgView; }
    const std::shared_ptr<ui::ImageView>& vipImageView() const { return m_vipImageView; }
    const std::shared_ptr<ui::ImageView>& receivedImageView() const { return m_receivedImageView; }
    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::View>& darkbgView() const { return m_darkbgView; }
    const std::shared_ptr<ui::Label>& residueLabel() const { return m_residueLabel; }
    const std::shared_ptr<ui::Label>& expireLabel() const { return m_expireLabel; }
    const std::shared_ptr<ui::View>& line() const { return m_line; }

    void layoutSubviews() override;

private:
    void layoutStrip();

    std::shared_ptr<HVGiftModel> m_model;
    std::shared_ptr<ui::View> m_bgView;
    std::shared_ptr<ui::ImageView> m_vipImageView;
    std::shared_ptr<ui::ImageView> m_receivedImageView;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::View> m_darkbgView;
    std::shared_ptr<ui::Label> m_residueLabel;
    std::shared_ptr<ui::Label> m_expireLabel;
    std::shared_ptr<ui::View> m_line;
};
