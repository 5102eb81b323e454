#pragma once

#include "platform/touch_tools/HVKeyObservers.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HVTouchPointGroup;

// A touch plan: the tap points of the point auto-clicker (type 1) or the
// player's recorded touches (type 2), in groups. The tool window, its home
// page and its settings page share one plan object. A plan is new while its
// planID is empty; only the server gives one. Main thread.
class HVPointTouchPlan {
public:
    static constexpr uint64_t kPointPlan = 1;
    static constexpr uint64_t kRecordPlan = 2;
    static constexpr int64_t kEndless = -1;

    using Groups = std::vector<std::shared_ptr<HVTouchPointGroup>>;

    // A new recorded plan (type 2) / point plan (type 1): endless, no groups,
    // no name, no id, duration 0.
    static std::shared_ptr<HVPointTouchPlan> recordTouchPlan();
    static std::shared_ptr<HVPointTouchPlan> pointTouchPlan();

    // A new plan with the same type, run count, duration, name and id and a
    // list of its own holding the same group objects: a point moved in the
    // copy moves in this plan too.
    std::shared_ptr<HVPointTouchPlan> copy() const;

    // The plan from its JSON text or object; null when it is neither an
    // object nor text holding one. Keys missing read as 0 or unset.
    static std::shared_ptr<HVPointTouchPlan> planFromContent(const nlohmann::json& content);
    // The plan of a plan-list item {"id", "content", "type", "name", …}: its
    // "content" read as above, then the item's "name" and "id" (as text)
    // over the plan's name and id. Null when "content" holds no plan.
    static std::shared_ptr<HVPointTouchPlan> planFromListItem(const nlohmann::json& item);

    // The compact JSON text that travels as "content".
    std::string jsonContent() const;
    // The parameters of "v1/MouseClicker/save": "userId", "gameId",
    // "content", "type" (typeWord: "clicker" or "recording"), "schemeId"
    // only when the plan has an id, "name" only when the name is non-empty.
    nlohmann::ordered_json saveParameters(const std::string& typeWord) const;

    std::optional<std::string> name;
    uint64_t type = 0;
    uint64_t duration = 0; // milliseconds of the recording
    Groups groups;
    // The server's plan id; never part of the JSON form.
    std::string planID;

    // -1 endless, else the number of runs. Observed under "runCount".
    int64_t runCount() const { return m_runCount; }
    void setRunCount(int64_t count);
    uint64_t addRunCountObserver(HVKeyObservers<int64_t>::Observer observer)
    {
        return m_runCountObservers.add(std::move(observer));
    }
    void removeRunCountObserver(uint64_t token) { m_runCountObservers.remove(token); }

private:
    int64_t m_runCount = 0;
    HVKeyObservers<int64_t> m_runCountObservers;
};

// The JSON form: "name" (left out when unset), "type", "runCount",
// "duration", "groups".
void to_json(nlohmann::json& json, const HVPointTouchPlan& plan);
void from_json(const nlohmann::json& json, HVPointTouchPlan& plan);
