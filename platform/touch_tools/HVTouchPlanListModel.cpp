#include "platform/touch_tools/HVTouchPlanListModel.h"

#include "platform/core/HVModelMapper.h"
#include "platform/touch_tools/HVPointTouchPlan.h"

#include <nlohmann/json.hpp>

void HVTouchPlanListModel::setPlan(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    m_plan = plan ? plan->copy() : nullptr;
}

std::shared_ptr<HVTouchPlanListModel> HVTouchPlanListModel::modelFromEntry(const nlohmann::json& entry)
{
    if (!entry.is_object())
        return nullptr;
    auto model = std::make_shared<HVTouchPlanListModel>();
    hvMapText(entry, "id", model->id);
    hvMapText(entry, "type", model->type);
    hvMapText(entry, "name", model->name);
    hvMapText(entry, "create_time", model->create_time);
    // The listed name and id are written over the content's own.
    model->setPlan(HVPointTouchPlan::planFromListItem(entry));
    return model;
}

std::vector<std::shared_ptr<HVTouchPlanListModel>> HVTouchPlanListModel::modelsFromList(const nlohmann::json& list)
{
    std::vector<std::shared_ptr<HVTouchPlanListModel>> models;
    if (!list.is_array())
        return models;
    for (const nlohmann::json& entry : list) {
        if (auto model = modelFromEntry(entry))
            models.push_back(std::move(model));
    }
    return models;
}
