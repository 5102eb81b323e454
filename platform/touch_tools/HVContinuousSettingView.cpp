#include "platform/touch_tools/HVContinuousSettingView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVContinuousFeedbackView.h"
#include "platform/touch_tools/HVContinuousInfoView.h"
#include "platform/touch_tools/HVTouchConfig.h"
#include "platform/touch_tools/HVTouchToolMetrics.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/ScrollView.h"

HVContinuousSettingView::HVContinuousSettingView()
{
    setBackgroundColor(hv_themeBgColor());

    m_backButton = hvform::backButton([this] { backEvent(); });
    addSubview(m_backButton);

    m_titleLabel = hvform::titleLabel("设置中心");
    addSubview(m_titleLabel);

    m_feedbackButton = std::make_shared<ui::Button>();
    if (auto image = hv_imagePathForResource("main_touch_edit"))
        m_feedbackButton->setImage(
            *hv_imageResizeTo(*image, { dp(22), dp(22) })->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    m_feedbackButton->setTintColor(hv_mediumWhiteColor());
    m_feedbackButton->addTouchUpInsideAction([this](ui::Button&) { settingButtonEvent(); });
    addSubview(m_feedbackButton);

    m_scrollView = std::make_shared<ui::ScrollView>();
    addSubview(m_scrollView);
    buildCards();
    if (!HVTouchGlobalConfig::shared().config())
        fetchRecord();
}

void HVContinuousSettingView::buildCards()
{
    for (const std::shared_ptr<ui::View>& card :
        std::initializer_list<std::shared_ptr<ui::View>> { m_dotShowView, m_dotSizeView, m_infoView }) {
        if (card)
            card->removeFromSuperview();
    }
    const bool hasRecord = static_cast<bool>(HVTouchGlobalConfig::shared().config());
    const bool shown = HVTouchGlobalConfig::shared().touch() != 0;
    m_dotShowViewHeight = shown ? 90 : 60;
    m_contentHeight = shown ? 480 : 450;

    m_dotShowView = std::make_shared<HVDotShowSettingView>();
    m_dotShowView->setBackgroundColor(hv_mediumDarkBgColor());
    m_dotShowView->setCornerRadius(dp(10));
    m_dotShowView->setClipsToBounds(true);
    m_dotShowView->setDelegate(this);
    m_dotShowView->setControlsEnabled(hasRecord);
    m_scrollView->addSubview(m_dotShowView);

    m_dotSizeView = std::make_shared<HVDotSizeSettingView>();
    m_dotSizeView->setBackgroundColor(hv_mediumDarkBgColor());
    m_dotSizeView->setCornerRadius(dp(10));
    m_dotSizeView->setClipsToBounds(true);
    m_dotSizeView->setDelegate(this);
    m_dotSizeView->dotView()->setChoicesEnabled(hasRecord);
    m_scrollView->addSubview(m_dotSizeView);

    m_infoView = std::make_shared<HVContinuousInfoView>();
    m_scrollView->addSubview(m_infoView);
    setNeedsLayout();
}

void HVContinuousSettingView::fetchRecord()
{
    std::weak_ptr<int> alive = m_lifetime;
    HVTouchGlobalConfig::requestTouchSettingConfigWithCompletion([this, alive](bool success) {
        // A failed fetch leaves the page as it is: disabled, saving nothing.
        if (!alive.expired() && success)
            buildCards();
    });
}

void HVContinuousSettingView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    m_backButton->setFrame({ dp(20), dp(20), dp(30), dp(30) });
    const double backMiddle = dp(20) + dp(30) / 2;
    const ui::Size title = m_titleLabel->sizeThatFits({ size.width, dp(30) });
    m_titleLabel->setFrame({ (size.width - title.width) / 2, backMiddle - title.height / 2, title.width, title.height });
    const double feedback = dp(22);
    m_feedbackButton->setFrame(
        { size.width - hvTouchEdgeOffset(20) - feedback, backMiddle - feedback / 2, feedback, feedback });

    const double scrollTop = dp(20) + dp(30) + dp(20);
    m_scrollView->setFrame({ 0, scrollTop, size.width, std::max(0.0, size.height - scrollTop) });
    const double cardLeft = dp(20);
    const double cardWidth = std::max(0.0, size.width - hvTouchEdgeOffset(20) - cardLeft);
    m_dotShowView->setFrame({ cardLeft, 0, cardWidth, dp(m_dotShowViewHeight) });
    const double sizeTop = dp(m_dotShowViewHeight) + dp(10);
    m_dotSizeView->setFrame({ cardLeft, sizeTop, cardWidth, dp(130) });
    m_infoView->setFrame({ cardLeft, sizeTop + dp(130) + dp(16), cardWidth, dp(230) });
    m_scrollView->setContentSize({ size.width, dp(m_contentHeight) });
}

void HVContinuousSettingView::backEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

void HVContinuousSettingView::settingButtonEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(std::make_shared<HVContinuousFeedbackView>(), true);
}

void HVContinuousSettingView::requestUpadteSetting()
{
    HVTouchGlobalConfig::requestTouchSettingSave();
}

void HVContinuousSettingView::dotShowSettingView(HVDotShowSettingView&, int64_t selectedIndex)
{
    const auto& config = HVTouchGlobalConfig::shared().config();
    if (!config)
        return;
    config->touch = selectedIndex;
    requestUpadteSetting();
}

void HVContinuousSettingView::dotShowSettingViewDotShow(HVDotShowSettingView&, bool dotShow)
{
    const auto& config = HVTouchGlobalConfig::shared().config();
    if (!config)
        return;
    m_dotShowViewHeight = dotShow ? 90 : 60;
    m_contentHeight = dotShow ? 470 : 440;
    setNeedsLayout();
    layoutIfNeeded();
    config->touch = dotShow ? 1 : 0;
    requestUpadteSetting();
}

void HVContinuousSettingView::dotSizeSettingView(HVDotSizeSettingView&, int64_t index)
{
    const auto& config = HVTouchGlobalConfig::shared().config();
    if (!config)
        return;
    config->setTouchSize(index);
    requestUpadteSetting();
}
