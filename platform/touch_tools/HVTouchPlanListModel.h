#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

class HVPointTouchPlan;

// One entry of the player's plan list on the platform server: the server's
// id, kind word ("clicker" or "recording"), name and save time, and the plan
// decoded from the entry's content carrying the listed name and id. The
// record holds a plan of its own: setPlan keeps a copy (its own list of the
// same group objects), and that copy is what the home page runs, renames and
// hands to the tool windows. Main thread.
class HVTouchPlanListModel {
public:
    std::string id;
    std::string type;
    std::string name;
    std::string create_time;

    // Null when the entry's content held no plan.
    const std::shared_ptr<HVPointTouchPlan>& plan() const { return m_plan; }
    void setPlan(const std::shared_ptr<HVPointTouchPlan>& plan);

    // The record of one list entry; null for anything but an object. Numbers
    // in the text fields become their decimal text; an entry whose "content"
    // is missing or holds no JSON object gives a record without a plan.
    static std::shared_ptr<HVTouchPlanListModel> modelFromEntry(const nlohmann::json& entry);
    // The records of a reply's "list" in its order, skipping elements that
    // are not objects; none when the list is not an array.
    static std::vector<std::shared_ptr<HVTouchPlanListModel>> modelsFromList(const nlohmann::json& list);

private:
    std::shared_ptr<HVPointTouchPlan> m_plan;
};
