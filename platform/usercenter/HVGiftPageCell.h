#pragma once

#include "platform/usercenter/HVGiftModel.h"

#include "os/ui/CollectionViewCell.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}

// One gift pack in a gift list: its name, a status line (the share of codes
// left, or the expiry of a claimed pack), the action button ("领取" /
// "已领完" to claim, "复制" to copy a claimed pack's code) and the
// month-card badge. Main thread.
class HVGiftPageCell : public ui::CollectionViewCell {
public:
    HVGiftPageCell();

    const std::shared_ptr<HVGiftModel>& model() const { return m_model; }
    void setModel(std::shared_ptr<HVGiftModel> model);
    // The claim of the list for this pack; it holds the list weakly.
    void setReceivedBlock(std::function<void()> block) { m_receivedBlock = std::move(block); }

    // The action button: copies a claimed pack's code, else runs the claim
    // (also for "已领完", whose claim gives the warning).
    void buttonEvent();

    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::Label>& contentLabel() const { return m_contentLabel; }
    const std::shared_ptr<ui::Button>& button() const { return m_button; }
    const std::shared_ptr<ui::ImageView>& vipImageView() const { return m_vipImageView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<HVGiftModel> m_model;
    std::function<void()> m_receivedBlock;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<ui::Label> m_contentLabel;
    std::shared_ptr<ui::Button> m_button;
    std::shared_ptr<ui::ImageView> m_vipImageView;
};
