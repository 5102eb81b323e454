/*
 * Checks PlatformGameRecords, which answers game, order, role, notice and game-list paths from a
 * scenario and returns no value for a path it has nothing about. Replies carry a code, and lists
 * come inside data. Roles are the part that changes: v1/Role/set stores them in the object and
 * roles() reads them back. The last test reads the demo's scenario file instead of a JSON value
 * built here.
 */
#include "tools/standin-server/PlatformGameRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace standin {
namespace {

const nlohmann::json kScenario = {
    { "game",
        { { "id", "123" }, { "channelId", "cps101" }, { "info", { { "id", "123" }, { "gamename", "演示" } } },
            { "update", { { "status", 2 }, { "version", "2.0" }, { "downUrl", "https://dl/x" } } } } },
    { "orders", { { "T1", { { "userId", "u1" }, { "payStatus", 1 } } }, { "T2", { { "payStatus", "0" } } } } },
};

TEST(PlatformGameRecords, AnswersTheGameAndOrderPathsFromTheScenario)
{
    PlatformGameRecords records(kScenario);
    // Order T1 names its owner and is refused to another user, while T2 has no owner and is shown
    // to u2. payStatus goes out with the type the scenario gave it, the number 1 or the text "0".
    // A null reply in a row means no value from answer(), which differs from a refusal with code
    // 400.
    const struct {
        const char* what;
        const char* path;
        nlohmann::ordered_json parameters;
        nlohmann::json reply; // null: the records answer nothing
    } cases[] = {
        { "update on offer", "v1/Login/forceUpdate", { { "gameId", "123" } },
            { { "code", 200 }, { "msg", "成功" }, { "data", kScenario["game"]["update"] } } },
        { "update for another game", "v1/Login/forceUpdate", { { "gameId", "9" } },
            { { "code", 400 }, { "msg", "游戏不存在" }, { "data", nlohmann::json::object() } } },
        { "game info", "v1/ChatTools/gameInfo", { { "gameId", "123" } },
            { { "code", 200 }, { "msg", "成功" }, { "data", { { "info", kScenario["game"]["info"] } } } } },
        { "channel id", "v1/Login/getCpsName", { { "gameId", "123" } },
            { { "code", 200 }, { "msg", "成功" }, { "data", { { "cpsid", "cps101" } } } } },
        { "own order", "v1/Pay/getTradeNo", { { "userId", "u1" }, { "tradeNo", "T1" } },
            { { "code", 200 }, { "msg", "成功" }, { "data", { { "payStatus", 1 } } } } },
        { "someone else's order", "v1/Pay/getTradeNo", { { "userId", "u2" }, { "tradeNo", "T1" } },
            { { "code", 400 }, { "msg", "订单不存在" }, { "data", nlohmann::json::object() } } },
        { "order without owner", "v1/Pay/getTradeNo", { { "userId", "u2" }, { "tradeNo", "T2" } },
            { { "code", 200 }, { "msg", "成功" }, { "data", { { "payStatus", "0" } } } } },
        { "unknown order", "v1/Pay/getTradeNo", { { "userId", "u1" }, { "tradeNo", "T9" } },
            { { "code", 400 }, { "msg", "订单不存在" }, { "data", nlohmann::json::object() } } },
        { "a path the records keep nothing about", "v1/Toolbox/setting", { { "gameId", "123" } }, nullptr },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const auto reply = records.answer(row.path, row.parameters);
        if (row.reply.is_null()) {
            EXPECT_FALSE(reply);
            continue;
        }
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, row.reply);
    }
    // Without a game record only the roles and orders are kept.
    PlatformGameRecords empty(nlohmann::json::object());
    EXPECT_FALSE(empty.answer("v1/Login/forceUpdate", { { "gameId", "123" } }));
    EXPECT_FALSE(empty.answer("v1/Login/getCpsName", {}));
}

TEST(PlatformGameRecords, KeepsOneRoleEachAndRefusesAnIncompleteUpload)
{
    PlatformGameRecords records(kScenario);
    // Empty level, zone name and ext are accepted, so they are not among the fields an upload
    // needs; an empty role name is refused below.
    const nlohmann::ordered_json role = { { "userId", "u1" }, { "gameId", "123" }, { "roleId", "r1" },
        { "roleName", "甲" }, { "roleLevel", "" }, { "zoneId", "z1" }, { "zoneName", "" }, { "ext", "" } };
    EXPECT_EQ(records.answer("v1/Role/set", role)->at("code"), 200);
    nlohmann::ordered_json renamed = role;
    renamed["roleName"] = "乙";
    EXPECT_EQ(records.answer("v1/Role/set", renamed)->at("code"), 200);
    nlohmann::ordered_json otherZone = role;
    otherZone["zoneId"] = "z2";
    EXPECT_EQ(records.answer("v1/Role/set", otherZone)->at("code"), 200);
    // Three accepted uploads leave two roles. The rename had the same user, game, role and zone
    // ids and replaced the first entry in its place; the other zone id made a second entry.
    ASSERT_EQ(records.roles().size(), 2u);
    EXPECT_EQ(records.roles()[0]["roleName"], "乙");
    EXPECT_EQ(records.roles()[1]["zoneId"], "z2");

    nlohmann::ordered_json noName = role;
    noName["roleName"] = "";
    EXPECT_EQ(records.answer("v1/Role/set", noName)->at("code"), 400);
    nlohmann::ordered_json otherGame = role;
    otherGame["gameId"] = "9";
    EXPECT_EQ(records.answer("v1/Role/set", otherGame)->at("msg"), "游戏不存在");
    EXPECT_EQ(records.roles().size(), 2u);
}

TEST(PlatformGameRecords, ListsNoticesAndGamesPageByPage)
{
    nlohmann::json games = nlohmann::json::array();
    for (int i = 1; i <= 5; ++i)
        games.push_back({ { "id", std::to_string(i) } });
    const nlohmann::json notices = nlohmann::json::array({ { { "id", "31" } } });
    // Five games at two per page make pages of 2, 2 and 1.
    PlatformGameRecords records({ { "games", games }, { "notices", notices }, { "listPageSize", 2 } });
    // A refused or absent answer comes back as "(no list)", so it cannot pass for a page that is
    // merely empty.
    auto ids = [&](const char* path, const nlohmann::ordered_json& parameters) {
        std::vector<std::string> shown;
        const auto reply = records.answer(path, parameters);
        if (!reply || (*reply)["code"] != 200)
            return std::vector<std::string> { "(no list)" };
        for (const auto& record : (*reply)["data"]["list"])
            shown.push_back(record["id"]);
        return shown;
    };
    using Ids = std::vector<std::string>;
    // The form sends the page as text, the sealed JSON as a number.
    EXPECT_EQ(ids("v1/game/index", { { "page", "1" } }), (Ids { "1", "2" }));
    EXPECT_EQ(ids("v1/game/index", { { "page", 2 } }), (Ids { "3", "4" }));
    EXPECT_EQ(ids("v1/game/index", { { "page", "3" } }), (Ids { "5" }));
    // Pages past the end, below 1 or unreadable give an empty list, not a refusal. INT64_MAX is
    // the extreme case: (page - 1) * 2 does not fit in int64_t, so an offset worked out that way
    // would overflow.
    for (const nlohmann::json& past : { nlohmann::json("4"), nlohmann::json(0), nlohmann::json("x"),
             nlohmann::json(INT64_MAX) })
        EXPECT_EQ(ids("v1/game/index", { { "page", past } }), Ids {}) << past;
    // No page is sent here, and the first page comes back.
    EXPECT_EQ(ids("v1/Notice/index", { { "gameId", "123" } }), (Ids { "31" }));
    // A scenario without them leaves the paths to its replies.
    PlatformGameRecords none(nlohmann::json::object());
    EXPECT_FALSE(none.answer("v1/game/index", { { "page", "1" } }));
    EXPECT_FALSE(none.answer("v1/Notice/index", {}));
}

// The demo's scenario fills the notice list and the more-games pages from its
// own records, not from fixed replies that would repeat on every page.
TEST(PlatformGameRecords, TheDefaultScenarioPagesItsNoticesAndGames)
{
    std::ifstream file(std::string(OSTREL_SOURCE_DIR) + "/tools/standin-server/scenarios/platform-default.json");
    // With exceptions turned off, a missing or broken file gives a discarded value, which the
    // is_object check below catches.
    const nlohmann::json scenario = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(scenario.is_object());
    EXPECT_FALSE(scenario["replies"].contains("v1/Notice/index"));
    EXPECT_FALSE(scenario["replies"].contains("v1/game/index"));
    PlatformGameRecords records(scenario);
    auto count = [&](const char* path, const char* page) {
        const auto reply = records.answer(path, { { "page", page } });
        // 999 stands for no answer at all, so a path without records cannot match the 0 expected
        // of page 3.
        return reply ? (*reply)["data"]["list"].size() : size_t { 999 };
    };
    EXPECT_EQ(count("v1/Notice/index", "1"), 2u);
    // Twelve games at ten per page: 10, 2, then none.
    EXPECT_EQ(count("v1/game/index", "1"), 10u);
    EXPECT_EQ(count("v1/game/index", "2"), 2u);
    EXPECT_EQ(count("v1/game/index", "3"), 0u);
}

} // namespace
} // namespace standin
