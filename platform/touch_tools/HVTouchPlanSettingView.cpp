#include "platform/touch_tools/HVTouchPlanSettingView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVTouchPointCycleView.h"
#include "platform/touch_tools/HVTouchPointSettingView.h"
#include "platform/touch_tools/HVTouchToolMetrics.h"
#include "platform/usercenter/HVContinuousManager.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TitleBar.h"
#include "os/ui/Window.h"

#include <algorithm>

namespace {

std::shared_ptr<ui::Button> planSettingTopButton(const char* image, ui::Size size, const char* identifier)
{
    auto button = std::make_shared<ui::Button>();
    if (auto picture = hv_imagePathForResource(image))
        button->setImage(*hv_imageResizeTo(*picture, size)->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    button->setTintColor(ui::Color::colorWithWhite(1, 0.7));
    button->setAccessibilityIdentifier(identifier);
    return button;
}

} // namespace

HVTouchPlanSettingView::HVTouchPlanSettingView(const ui::Rect& frame)
    : HVTouchPlanPage(frame)
{
    setBackgroundColor(hv_themeBgColor());
    setUpUI();
}

void HVTouchPlanSettingView::setPlan(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    m_plan = plan;
}

void HVTouchPlanSettingView::setUpUI()
{
    m_backButton = hvform::backButton([this] { backEvent(); });
    addSubview(m_backButton);
    m_titleLabel = hvform::titleLabel("触点删除");
    m_titleLabel->setHidden(true);
    addSubview(m_titleLabel);
    m_settingButton = planSettingTopButton("main_setting", { 1.2 * dp(18), 1.2 * dp(16) }, "planSettingButton");
    m_settingButton->addTouchUpInsideAction([this](ui::Button&) { settingButtonEvent(); });
    addSubview(m_settingButton);
    m_deleteButton = planSettingTopButton("touch_point_del", { dp(20), dp(20) }, "planDeleteButton");
    m_deleteButton->addTouchUpInsideAction([this](ui::Button&) { deleteEvent(); });
    addSubview(m_deleteButton);

    addBottomButtons(m_quitButton, m_saveButton);
    m_listBottomInset = hvTouchEdgeOffset(70);
}

const std::vector<std::string>& HVTouchPlanSettingView::titles()
{
    if (m_titles.empty())
        m_titles = { "触点设置", "循环设置" };
    return m_titles;
}

const std::shared_ptr<HVTouchPointSettingView>& HVTouchPlanSettingView::pointSettingView()
{
    if (!m_pointSettingView) {
        m_pointSettingView = std::make_shared<HVTouchPointSettingView>();
        m_pointSettingView->setPlan(m_plan);
        m_pointSettingView->setIsEditting(m_isEditting);
    }
    return m_pointSettingView;
}

const std::shared_ptr<HVTouchPointCycleView>& HVTouchPlanSettingView::cycleView()
{
    if (!m_cycleView) {
        m_cycleView = std::make_shared<HVTouchPointCycleView>();
        m_cycleView->setPlan(m_plan);
    }
    return m_cycleView;
}

void HVTouchPlanSettingView::makeTabs()
{
    // Made on first layout, once the plan is set: the pages take it then.
    m_categoryView = std::make_shared<ui::TitleBar>();
    m_categoryView->setTitles(titles());
    m_categoryView->setTitleColor(hv_mediumWhiteColor());
    m_categoryView->setSelectedTitleColor(hv_themeColor());
    m_categoryView->setTitleFont(hv_regularFontOfSize(HVInterfaceHelper::hv_isHorizontalScreenGame() ? 14 : 12));
    m_categoryView->setIndicatorColor(hv_themeColor());
    m_categoryView->setIndicatorSize({ dp(20), dp(4) });
    m_categoryView->setHidden(m_isEditting);
    addSubview(m_categoryView);
    m_pagerView = std::make_shared<ui::PagerView>();
    m_pagerView->setDataSource(this);
    m_pagerView->scrollView().setScrollEnabled(!m_isEditting);
    addSubview(m_pagerView);
    m_categoryView->setPager(m_pagerView);
    m_categoryView->setDidSelectHandler([this](size_t index) { didSelectTab(index); });
    m_pagerView->reloadData();
}

size_t HVTouchPlanSettingView::numberOfListsInPager(ui::PagerView&)
{
    return titles().size();
}

std::shared_ptr<ui::PagerList> HVTouchPlanSettingView::pagerListAtIndex(ui::PagerView&, size_t index)
{
    if (index == 0)
        return pointSettingView();
    if (index == 1)
        return cycleView();
    return nullptr;
}

void HVTouchPlanSettingView::didSelectTab(size_t index)
{
    m_deleteButton->setHidden(index == 1 || m_isEditting);
}

void HVTouchPlanSettingView::layoutSubviews()
{
    HVTouchPlanPage::layoutSubviews();
    if (!m_categoryView)
        makeTabs();
    const ui::Size size = bounds().size;
    m_backButton->setFrame({ dp(20), dp(20), dp(30), dp(30) });
    hvform::layoutTitle(*m_titleLabel, *m_backButton, size.width);
    const double middle = m_backButton->frame().midY();
    const ui::Size setting { 1.2 * dp(18), 1.2 * dp(16) };
    const double settingLeft = size.width - hvTouchEdgeOffset(20) - setting.width;
    m_settingButton->setFrame({ settingLeft, middle - setting.height / 2, setting.width, setting.height });
    m_deleteButton->setFrame({ settingLeft - hvTouchEdgeOffset(10) - dp(20), middle - dp(20) / 2, dp(20), dp(20) });

    const double panel = HVInterfaceHelper::hv_interfaceWidth();
    const bool landscape = HVInterfaceHelper::hv_isHorizontalScreenGame();
    const double barLeft = dp(landscape ? 90 : 80);
    m_categoryView->setFrame({ barLeft, dp(20), std::max(0.0, panel - 2 * barLeft), dp(30) });
    m_pagerView->setFrame({ 0, dp(60), size.width, std::max(0.0, size.height - dp(60) - m_listBottomInset) });

    const double bottom = size.height - hvTouchEdgeOffset(20) - dp(40);
    const double half = size.width / 2;
    m_quitButton->setFrame({ dp(20), bottom, std::max(0.0, half - dp(10) - dp(20)), dp(40) });
    m_saveButton->setFrame({ half + dp(10), bottom, std::max(0.0, size.width - hvTouchEdgeOffset(20) - half - dp(10)), dp(40) });
}

void HVTouchPlanSettingView::setIsEditting(bool editting)
{
    m_isEditting = editting;
    for (const auto& control : { m_deleteButton, m_settingButton, m_saveButton, m_quitButton })
        control->setHidden(editting);
    if (m_categoryView) {
        m_categoryView->setHidden(editting);
        m_pagerView->scrollView().setScrollEnabled(!editting);
        if (!editting)
            didSelectTab(m_categoryView->selectedIndex());
    }
    m_titleLabel->setHidden(!editting);
    if (m_pointSettingView)
        m_pointSettingView->setIsEditting(editting);
    // In the mode the list grows over the hidden bottom buttons.
    m_listBottomInset = hvTouchEdgeOffset(editting ? 20 : 70);
    setNeedsLayout();
}

void HVTouchPlanSettingView::deleteEvent()
{
    setIsEditting(true);
}

void HVTouchPlanSettingView::backEvent()
{
    if (m_isEditting) {
        setIsEditting(false);
        return;
    }
    if (auto controller = HVInterfaceHelper::userController())
        controller->popToRootViewAnimated(true);
}

void HVTouchPlanSettingView::planSaved(HVTouchPlanSaveOutcome outcome)
{
    if (outcome == HVTouchPlanSaveOutcome::Created)
        HVNotification::postNotificationName(HVNotification_TouchPoint_AddNew, m_plan);
}

void HVTouchPlanSettingView::closeToolWindow()
{
    HVContinuousManager& manager = HVContinuousManager::sharedInstance();
    if (const auto& window = manager.pointTouchWindow())
        window->setHidden(true);
    manager.setPointTouchWindow(nullptr);
}
