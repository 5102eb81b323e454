#pragma once

#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/View.h"

#include <functional>
#include <memory>

// The hint shown when the floating ball is put away: shaking the phone
// brings it back. "不再显示此提示" is a check box; "取消" runs the cancel
// block with false, "确定" the confirm block with the box's state. The
// presenter that shows it is the caller's. Main thread.
class HVShakeAlertView : public ui::View {
public:
    using ChoiceBlock = std::function<void(bool)>;

    explicit HVShakeAlertView(const ui::Rect& frame);

    void setCancelBlock(ChoiceBlock block) { m_cancelBlock = std::move(block); }
    void setConfirmBlock(ChoiceBlock block) { m_confirmBlock = std::move(block); }

    const std::shared_ptr<ui::ImageView>& shakeImageView() const { return m_shakeImageView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Button>& showButton() const { return m_showButton; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return m_cancelButton; }
    const std::shared_ptr<ui::Button>& confirmButton() const { return m_confirmButton; }

    // The three button actions.
    void cancelButtonEvent(ui::Button& sender);
    void confirmButtonEvent(ui::Button& sender);
    void showButtonEvent(ui::Button& sender);

    void layoutSubviews() override;

private:
    void setupUI();
    void layoutUI();

    ChoiceBlock m_cancelBlock;
    ChoiceBlock m_confirmBlock;
    std::shared_ptr<ui::ImageView> m_shakeImageView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_showButton;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_confirmButton;
};
