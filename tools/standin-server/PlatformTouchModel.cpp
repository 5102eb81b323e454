/*
 * Serves touch settings, saved plans and feedback from JSON values held in memory. The constructor
 * copies the starting settings out of the scenario; answer() then reads the text parameters and
 * either replies itself or hands the request to the private method for its path. What one request
 * saves, later requests read: configSave feeds config, and save feeds list and delete. A refusal
 * travels as code 400 inside the envelope, whereas an empty optional means the model has no answer
 * for the path.
 */
#include "tools/standin-server/PlatformTouchModel.h"

#include <cstdlib>

namespace standin {

namespace {

nlohmann::json touchEnvelope(int code, const std::string& msg, nlohmann::json data = nlohmann::json::object())
{
    // Each inner pair starts with a string, which makes the library build an object here instead
    // of an array.
    return { { "code", code }, { "msg", msg }, { "data", std::move(data) } };
}

// A missing parameter and one that isn't text both give an empty string, so a userId sent as the
// number 7 reads as no user.
std::string touchParameter(const nlohmann::ordered_json& parameters, const char* key)
{
    const auto found = parameters.find(key);
    return found != parameters.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The "page" asked for, a number or its text; 1 when missing or below 1.
uint64_t touchPageNumber(const nlohmann::ordered_json& parameters)
{
    const auto found = parameters.find("page");
    int64_t page = 1;
    if (found != parameters.end() && found->is_number_integer())
        page = found->get<int64_t>();
    else if (found != parameters.end() && found->is_string())
        page = std::strtoll(found->get<std::string>().c_str(), nullptr, 10);
    // The lower bound is applied before the cast, since a negative page would become a huge
    // unsigned one. Text without leading digits parses as 0 and so also means page 1.
    return page < 1 ? 1 : static_cast<uint64_t>(page);
}

} // namespace

PlatformTouchModel::PlatformTouchModel(const nlohmann::json& scenario)
{
    if (!scenario.is_object())
        return;
    const auto section = scenario.find("touchTools");
    if (section == scenario.end() || !section->is_object())
        return;
    // An empty section is enough to enable the model; its "config" is optional and is copied, so
    // later saves leave the scenario as it was.
    m_enabled = true;
    if (const auto configs = section->find("config"); configs != section->end() && configs->is_object())
        m_configs = *configs;
}

std::optional<nlohmann::json> PlatformTouchModel::answer(const std::string& path,
    const nlohmann::ordered_json& parameters)
{
    if (!m_enabled)
        return std::nullopt;
    const std::string user = touchParameter(parameters, "userId");
    const std::string game = touchParameter(parameters, "gameId");
    if (path == "v1/MouseClicker/config") {
        // Looked up with find(), so asking for an unknown user or game creates no entry.
        const auto byUser = m_configs.find(user);
        if (byUser == m_configs.end() || !byUser->is_object())
            return touchEnvelope(200, "成功");
        const auto record = byUser->find(game);
        return touchEnvelope(200, "成功", record != byUser->end() ? *record : nlohmann::json::object());
    }
    if (path == "v1/MouseClicker/configSave")
        return saveConfig(parameters);
    if (path == "v1/MouseClicker/save")
        return savePlan(parameters);
    if (path == "v1/MouseClicker/list")
        return listPlans(user, game, touchPageNumber(parameters));
    if (path == "v1/MouseClicker/delete")
        return deletePlan(user, touchParameter(parameters, "schemeId"));
    if (path == "v1/MouseClicker/feedback") {
        m_feedback.push_back({ { "userId", user }, { "gameId", game }, { "content", touchParameter(parameters, "content") } });
        return touchEnvelope(200, "感谢您的反馈");
    }
    return std::nullopt;
}

nlohmann::json PlatformTouchModel::saveConfig(const nlohmann::ordered_json& parameters)
{
    // With exceptions turned off, malformed or empty text parses to a discarded value, which fails
    // the object test below.
    const auto content = nlohmann::json::parse(touchParameter(parameters, "content"), nullptr, false);
    if (!content.is_object())
        return touchEnvelope(400, "参数错误");
    // Indexing creates the user's entry on the first save; the checks here and below turn a new
    // null, or any other non-object, into an object before it is indexed further.
    nlohmann::json& byUser = m_configs[touchParameter(parameters, "userId")];
    if (!byUser.is_object())
        byUser = nlohmann::json::object();
    nlohmann::json& record = byUser[touchParameter(parameters, "gameId")];
    if (!record.is_object())
        record = nlohmann::json::object();
    // A key absent from the content keeps its stored value: {"touch": 2, "touchSize": 1} saved
    // over with {"touch": 5} becomes {"touch": 5, "touchSize": 1}.
    for (const char* key : { "touch", "touchSize" }) {
        if (const auto value = content.find(key); value != content.end())
            record[key] = *value;
    }
    return touchEnvelope(200, "保存成功");
}

nlohmann::json PlatformTouchModel::savePlan(const nlohmann::ordered_json& parameters)
{
    const std::string contentText = touchParameter(parameters, "content");
    // Parsing serves only as a check. The text itself is stored, so list returns the content
    // exactly as it was sent.
    if (!nlohmann::json::parse(contentText, nullptr, false).is_object())
        return touchEnvelope(400, "参数错误");
    nlohmann::json& userPlans = m_plans[touchParameter(parameters, "userId")];
    if (!userPlans.is_array())
        userPlans = nlohmann::json::array();
    const std::string name = touchParameter(parameters, "name");
    const std::string type = touchParameter(parameters, "type");
    const std::string schemeId = touchParameter(parameters, "schemeId");
    // A schemeId means an update in place: the plan keeps its id, game, position and creation
    // time, and an empty name or type leaves the old one. An id the user doesn't own is refused,
    // not created.
    if (!schemeId.empty()) {
        for (nlohmann::json& plan : userPlans) {
            if (plan.value("id", std::string()) != schemeId)
                continue;
            plan["content"] = contentText;
            if (!name.empty())
                plan["name"] = name;
            if (!type.empty())
                plan["type"] = type;
            return touchEnvelope(200, "保存成功");
        }
        return touchEnvelope(400, "方案不存在");
    }
    // Both counters are shared by all users and never go back, so a deleted plan's id isn't given
    // out again by this model. The first id is 1001.
    const std::string id = std::to_string(++m_lastPlanId);
    ++m_lastSaveOrder;
    // The default name counts the user's plans across all games: with two plans held, the next
    // unnamed one is "方案3".
    const std::string given = name.empty() ? "方案" + std::to_string(userPlans.size() + 1) : name;
    userPlans.push_back({ { "id", id }, { "gameId", touchParameter(parameters, "gameId") }, { "type", type },
        { "name", given }, { "content", contentText }, { "create_time", std::to_string(kFirstCreateTime + m_lastSaveOrder) } });
    return touchEnvelope(200, "保存成功", { { "schemeId", id }, { "name", given } });
}

nlohmann::json PlatformTouchModel::listPlans(const std::string& user, const std::string& game, uint64_t page) const
{
    nlohmann::json list = nlohmann::json::array();
    const auto userPlans = m_plans.find(user);
    if (userPlans != m_plans.end() && userPlans->is_array()) {
        // Page 2 skips 20 plans. The subtraction can't wrap because touchPageNumber() gives at
        // least 1. Plans of other games are passed over before the skip is counted, and a page
        // beyond the last gives an empty list.
        uint64_t skip = (page - 1) * kListPageSize;
        // Newest first: plans are kept in the order they were created.
        for (auto plan = userPlans->rbegin(); plan != userPlans->rend() && list.size() < kListPageSize; ++plan) {
            if (plan->value("gameId", std::string()) != game)
                continue;
            if (skip > 0) {
                --skip;
                continue;
            }
            // The const operator[] needs its key to exist; savePlan() writes these four into each
            // plan it creates.
            list.push_back({ { "id", (*plan)["id"] }, { "type", (*plan)["type"] }, { "name", (*plan)["name"] },
                { "content", (*plan)["content"] }, { "create_time", plan->value("create_time", std::string()) } });
        }
    }
    return touchEnvelope(200, "成功", { { "list", std::move(list) } });
}

nlohmann::json PlatformTouchModel::deletePlan(const std::string& user, const std::string& schemeId)
{
    // Only the asking user's own plans: an id of another user's plan is
    // answered as unknown and changes nothing.
    const auto userPlans = m_plans.find(user);
    if (!schemeId.empty() && userPlans != m_plans.end() && userPlans->is_array()) {
        for (auto plan = userPlans->begin(); plan != userPlans->end(); ++plan) {
            if (plan->value("id", std::string()) == schemeId) {
                // Erasing invalidates the iterator, so the method returns at once. The remaining
                // plans keep their order, on which listPlans() relies.
                userPlans->erase(plan);
                return touchEnvelope(200, "删除成功");
            }
        }
    }
    return touchEnvelope(400, "方案不存在");
}

} // namespace standin
