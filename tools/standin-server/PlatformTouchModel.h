#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace standin {

// The touch tools' settings and feedback on the stand-in platform, read from
// the scenario's "touchTools":
//
//   {"touchTools": {"config": {"u1": {"123": {"touch": 2, "touchSize": 1,
//                     "video": {"url": "http://{host}/media/touch-tools/tutorial.mp4",
//                               "cover": "http://{host}/media/touch-tools/tutorial-cover.png"}}}}}}
//
// "{host}" becomes the address the client reached, so the video record names
// the stand-in's own origin; the build makes the tutorial clip and cover in
// the "standin-media" folder of the build tree, for a resource host mounted
// at "/media/" to serve.
// "v1/MouseClicker/config" answers the record of the request's "userId" and
// "gameId" (data {} when there is none); "configSave" reads its "content"
// (JSON text of {"touch", "touchSize"}) into that record, which the next
// "config" answers, keeping its video; "feedback" keeps {"userId", "gameId",
// "content"} and answers its success. "list" answers a page ("page", from
// 1; kListPageSize plans a page) of the requesting user's plans for the requested game,
// newest first, as {"list": [{"id", "type", "name", "content",
// "create_time"}]}; "delete" removes the plan of "schemeId" when it is the
// requesting user's own (code 400 "方案不存在" otherwise). Without the
// section the model answers nothing. Not thread-safe: the service calls it under its lock.
class PlatformTouchModel {
public:
    explicit PlatformTouchModel(const nlohmann::json& scenario);

    // The reply envelope for a request the model answers; none otherwise.
    [[nodiscard]] std::optional<nlohmann::json> answer(const std::string& path, const nlohmann::ordered_json& parameters);

    // The feedback received, in order.
    const nlohmann::json& feedback() const { return m_feedback; }
    static constexpr size_t kListPageSize = 20;

    // The plans saved, by user id: arrays of {"id", "gameId", "type",
    // "name", "content", "create_time"} in the order they were created.
    const nlohmann::json& plans() const { return m_plans; }

private:
    nlohmann::json saveConfig(const nlohmann::ordered_json& parameters);
    nlohmann::json savePlan(const nlohmann::ordered_json& parameters);
    nlohmann::json listPlans(const std::string& user, const std::string& game, uint64_t page) const;
    nlohmann::json deletePlan(const std::string& user, const std::string& schemeId);

    // The save time given to the first plan (a Unix time), one second more
    // for each plan after it.
    static constexpr uint64_t kFirstCreateTime = 1767225600;

    bool m_enabled = false;
    nlohmann::json m_configs = nlohmann::json::object();
    nlohmann::json m_feedback = nlohmann::json::array();
    nlohmann::json m_plans = nlohmann::json::object();
    uint64_t m_lastPlanId = 1000;
    uint64_t m_lastSaveOrder = 0;
};

} // namespace standin
