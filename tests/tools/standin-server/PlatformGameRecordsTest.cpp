#include "tools/standin-server/PlatformGameRecords.h"

#include <gtest/gtest.h>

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
    const nlohmann::ordered_json role = { { "userId", "u1" }, { "gameId", "123" }, { "roleId", "r1" },
        { "roleName", "甲" }, { "roleLevel", "" }, { "zoneId", "z1" }, { "zoneName", "" }, { "ext", "" } };
    EXPECT_EQ(records.answer("v1/Role/set", role)->at("code"), 200);
    nlohmann::ordered_json renamed = role;
    renamed["roleName"] = "乙";
    EXPECT_EQ(records.answer("v1/Role/set", renamed)->at("code"), 200);
    nlohmann::ordered_json otherZone = role;
    otherZone["zoneId"] = "z2";
    EXPECT_EQ(records.answer("v1/Role/set", otherZone)->at("code"), 200);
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

} // namespace
} // namespace standin
