/*
 * Creates touch plans and turns them into JSON and back, both for the plan text itself and for the
 * list items and save parameters wrapped around it. Reading is lenient: input that holds no object
 * gives null, and unusable groups are dropped. The plan id travels beside the plan text and not
 * inside it, so planFromListItem and saveParameters handle it separately.
 */
#include "platform/touch_tools/HVPointTouchPlan.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVUserInfo.h"
#include "platform/touch_tools/HVTouchJson.h"
#include "platform/touch_tools/HVTouchPointGroup.h"

#include <nlohmann/json.hpp>

namespace {

std::shared_ptr<HVPointTouchPlan> newTouchPlan(uint64_t type)
{
    auto plan = std::make_shared<HVPointTouchPlan>();
    plan->type = type;
    // A plan starts with run count 0, so endless has to be set explicitly.
    plan->setRunCount(HVPointTouchPlan::kEndless);
    return plan;
}

} // namespace

std::shared_ptr<HVPointTouchPlan> HVPointTouchPlan::recordTouchPlan()
{
    return newTouchPlan(kRecordPlan);
}

std::shared_ptr<HVPointTouchPlan> HVPointTouchPlan::pointTouchPlan()
{
    return newTouchPlan(kPointPlan);
}

std::shared_ptr<HVPointTouchPlan> HVPointTouchPlan::copy() const
{
    auto plan = std::make_shared<HVPointTouchPlan>();
    plan->name = name;
    plan->type = type;
    // The count is copied straight into the field, and the observers stay with the source: the
    // copy begins with none.
    plan->m_runCount = m_runCount;
    plan->duration = duration;
    plan->groups = groups;
    plan->planID = planID;
    return plan;
}

void HVPointTouchPlan::setRunCount(int64_t count)
{
    // Stored before the observers are told, so one that reads runCount() sees the new value. They
    // are told even when the value has not changed.
    m_runCount = count;
    m_runCountObservers.notify(count);
}

std::shared_ptr<HVPointTouchPlan> HVPointTouchPlan::planFromContent(const nlohmann::json& content)
{
    nlohmann::json object = content;
    // With exceptions turned off, malformed text parses to a discarded value, which the object
    // check below turns into null.
    if (content.is_string())
        object = nlohmann::json::parse(content.get<std::string>(), nullptr, false);
    if (!object.is_object())
        return nullptr;
    auto plan = std::make_shared<HVPointTouchPlan>();
    from_json(object, *plan);
    return plan;
}

std::shared_ptr<HVPointTouchPlan> HVPointTouchPlan::planFromListItem(const nlohmann::json& item)
{
    if (!item.is_object())
        return nullptr;
    const auto content = item.find("content");
    if (content == item.end())
        return nullptr;
    auto plan = planFromContent(*content);
    if (!plan)
        return nullptr;
    if (const auto itemName = item.find("name"); itemName != item.end())
        plan->name = hv_descriptionOf(*itemName);
    if (const auto id = item.find("id"); id != item.end())
        plan->planID = hv_descriptionOf(*id);
    return plan;
}

std::string HVPointTouchPlan::jsonContent() const
{
    return nlohmann::json(*this).dump();
}

nlohmann::ordered_json HVPointTouchPlan::saveParameters(const std::string& typeWord) const
{
    const auto& user = HVGlobal::global().userInfo();
    // The ordered JSON type keeps the keys in the order they are inserted. Without a logged-in
    // user or a game id, the key is still sent, with empty text.
    nlohmann::ordered_json parameters = { { "userId", user ? user->userId : std::string() },
        { "gameId", HVConfigure::gameId().value_or("") }, { "content", jsonContent() }, { "type", typeWord } };
    if (!planID.empty())
        parameters["schemeId"] = planID;
    if (name && !name->empty())
        parameters["name"] = *name;
    return parameters;
}

void to_json(nlohmann::json& json, const HVPointTouchPlan& plan)
{
    // Made an array up front so that a plan without groups writes [] and not null.
    nlohmann::json groups = nlohmann::json::array();
    for (const auto& group : plan.groups) {
        if (group)
            groups.push_back(*group);
    }
    json = { { "type", plan.type }, { "runCount", plan.runCount() }, { "duration", plan.duration },
        { "groups", std::move(groups) } };
    if (plan.name)
        json["name"] = *plan.name;
}

void from_json(const nlohmann::json& json, HVPointTouchPlan& plan)
{
    // Cleared first because the plan may already hold a name; a missing or null "name" then leaves
    // it unset.
    plan.name.reset();
    if (const auto name = json.find("name"); name != json.end() && !name->is_null()) {
        std::string text;
        hvMapText(json, "name", text);
        plan.name = text;
    }
    plan.type = hvTouchJsonUnsigned(json, "type");
    // Goes through the setter, so observers of a plan that is read again are told here, while
    // duration and groups still hold their old values.
    plan.setRunCount(hvTouchJsonSigned(json, "runCount"));
    plan.duration = hvTouchJsonUnsigned(json, "duration");
    plan.groups.clear();
    if (const auto groups = json.find("groups"); groups != json.end() && groups->is_array()) {
        for (const auto& element : *groups) {
            // Skipped elements leave no gap: [5, {...}] yields one group, at index 0.
            if (!element.is_object())
                continue;
            auto group = std::make_shared<HVTouchPointGroup>();
            from_json(element, *group);
            plan.groups.push_back(std::move(group));
        }
    }
}
