#include "platform/touch_tools/HVTouchPlanPage.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/touch_tools/HVContinuousSettingView.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

namespace {

// What a code 200 reply did: only the server gives an id, and only to a
// plan that has none.
HVTouchPlanSaveOutcome touchPlanTakeReply(HVPointTouchPlan& plan, const nlohmann::json& data)
{
    const auto schemeId = data.is_object() ? data.find("schemeId") : data.end();
    if (!data.is_object() || schemeId == data.end())
        return HVTouchPlanSaveOutcome::SavedWithoutId;
    if (!plan.planID.empty())
        return HVTouchPlanSaveOutcome::Saved;
    plan.planID = schemeId->is_string() ? schemeId->get<std::string>() : schemeId->dump();
    if (const auto name = data.find("name"); name != data.end() && name->is_string())
        plan.name = name->get<std::string>();
    return HVTouchPlanSaveOutcome::Created;
}

} // namespace

void HVTouchPlanPage::quitButtonEvent()
{
    if (m_plan && !m_plan->planID.empty()) {
        goBack();
        return;
    }
    std::weak_ptr<HVTouchPlanPage> weakPage = std::static_pointer_cast<HVTouchPlanPage>(weak_from_this().lock());
    HVAlertTextAttributes title { hv_themeColor(), std::nullopt };
    HVAlertTextAttributes message { hv_LightWhiteColor(), std::nullopt };
    HVAlertTextAttributes cancel { hv_mediumWhiteColor(), std::nullopt };
    HVAlertTextAttributes confirm { ui::Color::redColor(), std::nullopt };
    auto alert = HVAlertHelper::alertWithTitle("温馨提示", title, "当前方案为保存，是否确认退出？", message, "退出", cancel,
        "保存", confirm,
        [weakPage](ui::PopupPresenter& popup) {
            popup.dismiss([weakPage] {
                if (auto page = weakPage.lock())
                    page->goBack();
            });
        },
        [weakPage](ui::PopupPresenter& popup) {
            popup.dismiss();
            if (auto page = weakPage.lock())
                page->savePlan();
        });
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        alert->showInView(*window);
}

void HVTouchPlanPage::savePlan()
{
    std::weak_ptr<HVTouchPlanPage> weakPage = std::static_pointer_cast<HVTouchPlanPage>(weak_from_this().lock());
    requestPlanSaveCompletion([weakPage] {
        if (auto page = weakPage.lock())
            page->goBack();
    });
}

void HVTouchPlanPage::requestPlanSaveCompletion(std::function<void()> completion)
{
    // One save at a time: a second would send the plan again and, for a new
    // plan, create it twice.
    if (!m_plan || m_saving)
        return;
    m_saving = true;
    // The callbacks keep the page until they have run, so that what it must
    // tell of the save is told.
    auto page = std::static_pointer_cast<HVTouchPlanPage>(shared_from_this());
    std::shared_ptr<HVPointTouchPlan> plan = m_plan;
    HVNetworkHelper::requestTocuhPlanSaveWithParameters(
        plan->saveParameters(saveType()),
        [page, plan, completion](bool success, int, const std::string& msg, const nlohmann::json&,
            const nlohmann::json& data) {
            page->m_saving = false;
            // A refused save: the client has shown the server's message.
            if (!success)
                return;
            page->planSaved(touchPlanTakeReply(*plan, data));
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get(), [completion] {
                completion();
            });
        },
        // The client has shown "请求失败！"; page and window stay.
        [page](const HVError&) { page->m_saving = false; });
}

void HVTouchPlanPage::goBack()
{
    closeToolWindow();
    auto controller = HVInterfaceHelper::userController();
    // Only this page leaves: the player may have opened another above it.
    if (controller && controller->topView().get() == this)
        controller->popViewAnimated(true);
}

void HVTouchPlanPage::settingButtonEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(std::make_shared<HVContinuousSettingView>(), true);
}

void HVTouchPlanPage::addBottomButtons(std::shared_ptr<ui::Button>& quit, std::shared_ptr<ui::Button>& save)
{
    quit = std::make_shared<ui::Button>();
    quit->setTitle("退出方案");
    quit->setBackgroundColor(ui::Color::colorWithWhite(1, 0.3));
    quit->addTouchUpInsideAction([this](ui::Button&) { quitButtonEvent(); });
    save = std::make_shared<ui::Button>();
    save->setTitle("保存方案");
    save->setBackgroundColor(hv_themeColor());
    save->addTouchUpInsideAction([this](ui::Button&) { savePlan(); });
    for (const auto& button : { quit, save }) {
        button->setTitleFont(hv_mediumFontOfSize(14));
        button->setTitleColor(hv_LightWhiteColor());
        button->setCornerRadius(dp(10));
        button->setClipsToBounds(true);
        addSubview(button);
    }
}
