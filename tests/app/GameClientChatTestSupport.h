#pragma once

#include "GameClientTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// What the chat's program tests share: the stand-in IM service's control
// endpoint, the dumped window tree, and the drive steps into the chat.
namespace gameclientchattest {

using gameclienttest::GameClientRun;
using gameclienttest::transcriptLines;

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

inline bool driveFailed(const GameClientRun& run)
{
    const std::string log = run.logText();
    return log.find("host: drive script") != std::string::npos || log.find("--drive (got") != std::string::npos;
}

// Whether the dumped window tree holds a shown view whose `key` ("text",
// "class") is `value`.
inline bool dumpHolds(const nlohmann::json& node, const std::string& key, const std::string& value)
{
    if (node.is_array()) {
        return std::any_of(
            node.begin(), node.end(), [&](const nlohmann::json& child) { return dumpHolds(child, key, value); });
    }
    if (!node.is_object() || node.value("hidden", false))
        return false;
    if (node.value(key, "") == value)
        return true;
    return node.contains("subviews") && dumpHolds(node["subviews"], key, value);
}

// The first shown view of the dumped window tree of that class, or null.
inline const nlohmann::json* findClass(const nlohmann::json& node, const std::string& name)
{
    if (node.is_array()) {
        for (const nlohmann::json& child : node) {
            if (const nlohmann::json* found = findClass(child, name))
                return found;
        }
        return nullptr;
    }
    if (!node.is_object() || node.value("hidden", false))
        return nullptr;
    if (node.value("class", "") == name)
        return &node;
    return node.contains("subviews") ? findClass(node["subviews"], name) : nullptr;
}

// How many shown views of the dumped tree have a text holding `part`.
inline int countTexts(const nlohmann::json& node, const std::string& part)
{
    if (node.is_array()) {
        int count = 0;
        for (const nlohmann::json& child : node)
            count += countTexts(child, part);
        return count;
    }
    if (!node.is_object() || node.value("hidden", false))
        return 0;
    int count = node.value("text", "").find(part) != std::string::npos ? 1 : 0;
    if (node.contains("subviews"))
        count += countTexts(node["subviews"], part);
    return count;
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
    std::string steps = GameClientRun::openPanelAfterLoginSteps();
    steps += R"({"after": 30, "tap": {"id": "hv_tab_0"}})" "\n"
             R"({"after": 1, "wait": {"text": "群聊列表", "frames": 3600}})" "\n";
    return steps;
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

// The steps of the scenario's new player's first launch (a member of the
// game's group already): the phone login and the real-name form, its alt
// account, the notice and the advert closed, then the chat tab.
inline std::string newPlayerToChatTabSteps()
{
    return GameClientRun::newPlayerToAltAccountsSteps() +
           R"({"after": 60, "tap": {"text": "子账号： new_alt1"}})" "\n"
           R"({"after": 1, "wait": {"text": "今日不再提醒", "frames": 3600}})" "\n"
           R"({"after": 60, "tap": {"text": "今日不再提醒"}})" "\n"
           R"({"after": 120, "tap": {"id": "hv_panel_close"}})" "\n"
           R"({"after": 1, "wait": {"gone": "今日不再提醒", "frames": 3600}})" "\n"
           R"({"after": 60, "tap": {"id": "hv_advert_close"}})" "\n"
           + openChatTabSteps();
}

// The steps that drag the chat's list down, in the middle of the panel,
// until its top shows.
inline std::string dragChatToTopSteps()
{
    std::string steps;
    for (int drag = 0; drag < 12; ++drag)
        steps += R"({"after": 30, "swipe": {"from": [205, 90], "to": [205, 340], "frames": 30}})" "\n";
    return steps;
}

// The steps that walk the chat's list from where it stands down by about a
// row at a time, dumping the tree before each step into the files `paths`
// names, one a step.
inline std::string walkChatDownSteps(const std::vector<std::string>& paths)
{
    std::string steps;
    for (const std::string& path : paths) {
        steps += R"({"after": 30, "dump": ")" + path + R"("})" "\n"
                 R"({"after": 1, "swipe": {"from": [205, 140], "to": [205, 70], "frames": 30}})" "\n";
    }
    return steps;
}

// How often each of `order`'s texts showed in the chats of the dumped trees
// at `paths`. In each tree (expected of the caller's test) the chat shows no
// text twice and each below the one before it in `order`.
inline std::vector<int> expectChatShowsInOrder(
    const std::vector<std::string>& paths, const std::vector<std::string>& order)
{
    std::vector<int> seen(order.size(), 0);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const nlohmann::json dump = gameclienttest::readDump(path);
        const nlohmann::json* chat = findClass(dump, "HVGameChatView");
        EXPECT_TRUE(chat) << dump.dump();
        if (!chat)
            continue;
        double previousTop = -1e9;
        for (size_t i = 0; i < order.size(); ++i) {
            const int count = countTexts(*chat, order[i]);
            EXPECT_LE(count, 1) << order[i];
            if (count != 1)
                continue;
            ++seen[i];
            const double top = (*dumpFind(*chat, "text", order[i]))["frame"][1].get<double>();
            EXPECT_GT(top, previousTop) << order[i] << " below the one before";
            previousTop = top;
        }
    }
    return seen;
}

// Whether the player's IM stand-in logged in again after a lost connection.
inline bool loggedInAgain(const std::filesystem::path& transcript)
{
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        if (line.value("kind", "") == "imLogin" && line.value("again", false) && line.value("code", -1) == 0)
            return true;
    }
    return false;
}

} // namespace gameclientchattest
