#include "platform/touch_tools/HVTouchPlanSave.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/touch_tools/HVPointTouchPlan.h"

#include "os/ui/PopupPresenter.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

void hvRequestTouchPlanSave(const std::shared_ptr<HVPointTouchPlan>& plan, const std::string& typeWord,
    std::function<void()> ended, std::function<void(HVTouchPlanSaveOutcome outcome, const std::string& msg)> saved)
{
    HVNetworkHelper::requestTocuhPlanSaveWithParameters(
        plan->saveParameters(typeWord),
        [plan, ended, saved](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json& data) {
            ended();
            if (!success)
                return;
            const auto schemeId = data.is_object() ? data.find("schemeId") : data.end();
            if (!data.is_object() || schemeId == data.end()) {
                saved(HVTouchPlanSaveOutcome::SavedWithoutId, msg);
                return;
            }
            // Only the server gives an id, and only to a plan that has none.
            if (!plan->planID.empty()) {
                saved(HVTouchPlanSaveOutcome::Saved, msg);
                return;
            }
            plan->planID = schemeId->is_string() ? schemeId->get<std::string>() : schemeId->dump();
            if (const auto name = data.find("name"); name != data.end() && name->is_string())
                plan->name = name->get<std::string>();
            saved(HVTouchPlanSaveOutcome::Created, msg);
        },
        [ended](const HVError&) { ended(); });
}

void hvShowPlanQuitAlert(std::function<void()> quit, std::function<void()> save)
{
    HVAlertTextAttributes title { hv_themeColor(), std::nullopt };
    HVAlertTextAttributes message { hv_LightWhiteColor(), std::nullopt };
    HVAlertTextAttributes cancel { hv_mediumWhiteColor(), std::nullopt };
    HVAlertTextAttributes confirm { ui::Color::redColor(), std::nullopt };
    auto alert = HVAlertHelper::alertWithTitle("温馨提示", title, "当前方案为保存，是否确认退出？", message, "退出", cancel,
        "保存", confirm,
        [quit = std::move(quit)](ui::PopupPresenter& popup) { popup.dismiss(quit); },
        [save = std::move(save)](ui::PopupPresenter& popup) {
            popup.dismiss();
            save();
        });
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        alert->showInView(*window);
}
