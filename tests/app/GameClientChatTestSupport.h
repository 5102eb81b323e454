#pragma once

#include "GameClientTestSupport.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// What the chat's program tests share: the stand-in IM service's control
// paths, the drive steps into the game group's chat and a look into dumped
// window trees.
namespace gameclientchattest {

// The shipped default scenario's group of the demo game (game 200001), which
// the demo player has not joined.
inline constexpr const char* kGameGroup = "@GAME#200001_1";

// The stand-in IM service's state: its groups, the messages it carried and
// the calls it answered.
inline nlohmann::json imState(const std::string& origin)
{
    httplib::Client client(origin);
    const auto reply = client.Get("/channel-control/im/state");
    if (!reply || reply->status != 200)
        return nullptr;
    return nlohmann::json::parse(reply->body, nullptr, false);
}

inline bool postControl(const std::string& origin, const std::string& operation, const nlohmann::json& body)
{
    httplib::Client client(origin);
    const auto reply = client.Post("/channel-control/im/" + operation, body.dump(), "application/json");
    return reply && reply->status == 200;
}

// The messages the service carried into the group, of that element kind.
inline std::vector<nlohmann::json> groupMessages(const std::string& origin, const std::string& groupId,
    const std::string& elemType)
{
    std::vector<nlohmann::json> found;
    const nlohmann::json state = imState(origin);
    if (!state.is_object() || !state.contains("messages"))
        return found;
    for (const nlohmann::json& message : state["messages"]) {
        if (message.value("groupID", "") == groupId && message.value("elemType", "") == elemType)
            found.push_back(message);
    }
    return found;
}

// Whether the run's drive script stopped it: a step that failed, or a file
// the program refused to read.
inline bool driveFailed(const gameclienttest::GameClientRun& run)
{
    const std::string log = run.logText();
    return log.find("host: drive script") != std::string::npos || log.find("--drive (got") != std::string::npos;
}

// The first shown view in the dumped window tree whose `key` is `value`.
inline const nlohmann::json* dumpFind(const nlohmann::json& node, const std::string& key, const std::string& value)
{
    if (node.is_array()) {
        for (const nlohmann::json& child : node) {
            if (const nlohmann::json* found = dumpFind(child, key, value))
                return found;
        }
        return nullptr;
    }
    if (!node.is_object() || node.value("hidden", false))
        return nullptr;
    if (node.value(key, "") == value)
        return &node;
    return node.contains("subviews") ? dumpFind(node["subviews"], key, value) : nullptr;
}

// The steps from the login to the chat tab of the panel.
inline std::string openChatTabSteps()
{
    return gameclienttest::GameClientRun::openPanelAfterLoginSteps() +
           R"({"after": 30, "tap": {"id": "hv_tab_0"}})" "\n"
           R"({"after": 1, "wait": {"text": "群聊列表", "frames": 3600}})" "\n";
}

// The steps from the chat tab into the chat of the game's group, joined
// through its card.
inline std::string joinGameGroupSteps()
{
    return R"({"after": 1, "wait": {"text": "加群", "frames": 3600}})" "\n"
           R"({"after": 30, "tap": {"text": "加群"}})" "\n"
           R"({"after": 1, "wait": {"text": "欢迎来到 Ostrel Demo 官方群", "frames": 3600}})" "\n"
           R"({"after": 30, "tap": {"text": "加群"}})" "\n"
           R"({"after": 1, "wait": {"gone": "欢迎来到 Ostrel Demo 官方群", "frames": 3600}})" "\n";
}

} // namespace gameclientchattest
