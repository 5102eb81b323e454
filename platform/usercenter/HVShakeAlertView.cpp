#include "platform/usercenter/HVShakeAlertView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewFrame.h"
#include "platform/core/HVViewLayers.h"

namespace {

std::shared_ptr<ui::Button> makeShakeAlertButton(const std::string& title, const ui::Color& background)
{
    auto button = std::make_shared<ui::Button>();
    button->setTitleFont(hv_regularFontOfSize(16));
    button->setBackgroundColor(background);
    button->setTitle(title);
    button->setTitleColor(hv_LightWhiteColor());
    return button;
}

void setCheckBoxImage(ui::Button& button, const std::string& name, ui::ControlState state)
{
    if (auto image = hv_imagePathForResource(name)) {
        if (auto sized = hv_imageResizeTo(*image, { 16, 16 }))
            button.setImage(*sized, state);
    }
}

} // namespace

HVShakeAlertView::HVShakeAlertView(const ui::Rect& frame)
    : ui::View(frame)
{
    setupUI();
}

void HVShakeAlertView::setupUI()
{
    setBackgroundColor(hv_themeDarkBgColor());

    m_shakeImageView = std::make_shared<ui::ImageView>(hv_imagePathForResource("alert_shake"));
    addSubview(m_shakeImageView);

    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setFont(hv_mediumFontOfSize(14));
    m_titleLabel->setTextColor(hv_themeColor());
    m_titleLabel->setText("摇一摇手机可恢复显示悬浮球");
    addSubview(m_titleLabel);

    m_showButton = std::make_shared<ui::Button>();
    m_showButton->setTitleFont(hv_regularFontOfSize(12));
    for (const ui::ControlState state : { ui::ControlState::Normal, ui::ControlState::Selected }) {
        m_showButton->setTitle("不再显示此提示", state);
        m_showButton->setTitleColor(hv_mediumWhiteColor(), state);
    }
    setCheckBoxImage(*m_showButton, "unselect", ui::ControlState::Normal);
    setCheckBoxImage(*m_showButton, "select", ui::ControlState::Selected);
    hv_setImagePositionWithType(*m_showButton, 0, 4);
    m_showButton->addTouchUpInsideAction([this](ui::Button& sender) { showButtonEvent(sender); });
    addSubview(m_showButton);

    m_cancelButton = makeShakeAlertButton("取消", hv_themeColor());
    m_cancelButton->addTouchUpInsideAction([this](ui::Button& sender) { cancelButtonEvent(sender); });
    addSubview(m_cancelButton);

    m_confirmButton = makeShakeAlertButton("确定", ui::Color::colorWithWhite(1, 0.3));
    m_confirmButton->addTouchUpInsideAction([this](ui::Button& sender) { confirmButtonEvent(sender); });
    addSubview(m_confirmButton);
}

void HVShakeAlertView::layoutSubviews()
{
    ui::View::layoutSubviews();
    layoutUI();
}

void HVShakeAlertView::layoutUI()
{
    const double w = bounds().size.width;
    hv_addRoundedCorners(*this, ui::kRectCornerAll, { dp(10), dp(10) });
    m_shakeImageView->setFrame({ dp(10), dp(10), dp(30), dp(30) });

    const ui::Size title = m_titleLabel->sizeThatFits({ w - dp(40), 1e9 });
    m_titleLabel->setFrame({ (w - title.width) / 2, hv_bottom(*m_shakeImageView) + dp(10), title.width, title.height });

    m_showButton->setFrame({ (w - dp(120)) / 2, hv_bottom(*m_titleLabel) + dp(16), dp(120), dp(20) });

    // Each design number is scaled on its own, so the cancel button's left
    // edge is half the width less dp(60) less dp(20).
    const double buttonsTop = hv_bottom(*m_showButton) + dp(16);
    m_cancelButton->setFrame({ w / 2 - dp(60) - dp(20), buttonsTop, dp(72), dp(36) });
    hv_addRoundedCorners(*m_cancelButton, ui::kRectCornerAll, { dp(6), dp(6) });
    m_confirmButton->setFrame({ w / 2 + dp(20), buttonsTop, dp(72), dp(36) });
    hv_addRoundedCorners(*m_confirmButton, ui::kRectCornerAll, { dp(6), dp(6) });
}

void HVShakeAlertView::cancelButtonEvent(ui::Button&)
{
    // A copy: the block may close the hint and so release this view.
    if (auto block = m_cancelBlock)
        block(false);
}

void HVShakeAlertView::confirmButtonEvent(ui::Button&)
{
    if (auto block = m_confirmBlock)
        block(m_showButton->isSelected());
}

void HVShakeAlertView::showButtonEvent(ui::Button& sender)
{
    sender.setSelected(!sender.isSelected());
}
