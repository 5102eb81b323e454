#include "tools/standin-server/PlatformChatToolsModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace standin {
namespace {

// A luck packet of 100 coins in 3 shares, an exclusive one for user "b" and
// an even one already half taken, all in group "g1".
nlohmann::json chatToolsScenario()
{
    return nlohmann::json::parse(R"({
        "login": {"users": [{"id": "a", "username": "alice", "nicename": "Alice", "avatar": "http://a.png"}]},
        "chatTools": {"logPageSize": 2, "packets": [
            {"id": "luck", "groupId": "g1", "method": 0, "money": 100, "num": 3, "username": "Sender",
             "bless_text": "恭喜发财"},
            {"id": "only-b", "groupId": "g1", "method": 2, "money": 50, "num": 1, "toUser": "b"},
            {"id": "even", "groupId": "g1", "method": 1, "money": 10, "num": 4,
             "logList": [{"userId": "x", "username": "X", "money": "2", "create_time": "1700000000"},
                         {"userId": "y", "username": "Y", "money": "3", "create_time": "1700000001"}]}]}})");
}

nlohmann::ordered_json chatToolsRequest(const std::string& packet, const std::string& user, int64_t page = 1)
{
    return { { "groupId", "g1" }, { "userId", user }, { "packetsId", packet }, { "imei", "" }, { "page", page } };
}

nlohmann::json chatToolsData(PlatformChatToolsModel& model, const std::string& path,
    const nlohmann::ordered_json& parameters)
{
    const auto reply = model.answer(path, parameters);
    EXPECT_TRUE(reply);
    if (!reply)
        return {};
    EXPECT_EQ((*reply)["code"], 200) << path;
    return (*reply)["data"];
}

TEST(PlatformChatToolsModelTest, EachMemberTakesOneShareUntilThePacketIsUsedUp)
{
    PlatformChatToolsModel model(chatToolsScenario());
    const std::string take = "v1/ChatTools/takePackets";
    const std::string info = "v1/ChatTools/takePacketsInfo";
    EXPECT_EQ(chatToolsData(model, info, chatToolsRequest("luck", "a")),
        (nlohmann::json { { "isReceive", 0 }, { "isLog", 1 }, { "isAllReceive", 0 } }));

    int64_t total = 0;
    for (const std::string user : { "a", "b", "c" }) {
        const auto taken = chatToolsData(model, take, chatToolsRequest("luck", user));
        EXPECT_EQ(taken["isReceive"], 1) << user;
        EXPECT_GE(taken["money"].get<int64_t>(), 1) << user;
        total += taken["money"].get<int64_t>();
        // A second take by the same member gets nothing.
        EXPECT_EQ(chatToolsData(model, take, chatToolsRequest("luck", user))["isReceive"], 0) << user;
    }
    EXPECT_EQ(total, 100);
    EXPECT_EQ(chatToolsData(model, take, chatToolsRequest("luck", "d"))["isReceive"], 0);
    EXPECT_EQ(chatToolsData(model, info, chatToolsRequest("luck", "a")),
        (nlohmann::json { { "isReceive", 1 }, { "isLog", 1 }, { "isAllReceive", 1 } }));
    EXPECT_EQ(chatToolsData(model, info, chatToolsRequest("luck", "d"))["isReceive"], 0);
}

TEST(PlatformChatToolsModelTest, OnlyTheExclusiveReceiverTakesAnExclusivePacket)
{
    PlatformChatToolsModel model(chatToolsScenario());
    EXPECT_EQ(chatToolsData(model, "v1/ChatTools/takePacketsInfo", chatToolsRequest("only-b", "a"))["isReceive"], 2);
    EXPECT_EQ(chatToolsData(model, "v1/ChatTools/takePackets", chatToolsRequest("only-b", "a"))["isReceive"], 0);
    const auto taken = chatToolsData(model, "v1/ChatTools/takePackets", chatToolsRequest("only-b", "b"));
    EXPECT_EQ(taken, (nlohmann::json { { "isReceive", 1 }, { "money", 50 } }));
}

TEST(PlatformChatToolsModelTest, ReceiversComeInPagesWithTheCountsLeftAndTheOwnTake)
{
    PlatformChatToolsModel model(chatToolsScenario());
    ASSERT_EQ(chatToolsData(model, "v1/ChatTools/takePackets", chatToolsRequest("even", "a"))["money"], 2);

    const auto first = chatToolsData(model, "v1/ChatTools/packets", chatToolsRequest("even", "a", 1));
    EXPECT_EQ(first["num"], 4);
    EXPECT_EQ(first["receive_num"], 1);
    EXPECT_EQ(first["money"], 10);
    EXPECT_EQ(first["rest_money"], 3);
    ASSERT_EQ(first["logList"].size(), 2u);
    EXPECT_EQ(first["logList"][0]["username"], "X");
    EXPECT_EQ(first["myReceive"]["money"], 2);

    const auto second = chatToolsData(model, "v1/ChatTools/packets", chatToolsRequest("even", "a", 2));
    ASSERT_EQ(second["logList"].size(), 1u);
    EXPECT_EQ(second["logList"][0]["username"], "Alice");
    EXPECT_EQ(second["logList"][0]["avatar"], "http://a.png");
    EXPECT_EQ(second["logList"][0]["money"], "2");
    EXPECT_TRUE(chatToolsData(model, "v1/ChatTools/packets", chatToolsRequest("even", "a", 3))["logList"].empty());
    // Somebody who took nothing gets no own take.
    EXPECT_FALSE(chatToolsData(model, "v1/ChatTools/packets", chatToolsRequest("even", "z")).contains("myReceive"));
}

TEST(PlatformChatToolsModelTest, UnknownPacketsAndOtherGroupsAreRefused)
{
    PlatformChatToolsModel model(chatToolsScenario());
    auto otherGroup = chatToolsRequest("luck", "a");
    otherGroup["groupId"] = "g2";
    const std::vector<std::pair<std::string, nlohmann::ordered_json>> rows = {
        { "v1/ChatTools/takePacketsInfo", chatToolsRequest("none", "a") },
        { "v1/ChatTools/takePackets", otherGroup },
        { "v1/ChatTools/packets", otherGroup },
        { "v1/ChatTools/takePackets", chatToolsRequest("", "a") },
    };
    for (const auto& [path, parameters] : rows) {
        const auto reply = model.answer(path, parameters);
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ((*reply)["code"], 400) << path << " " << parameters.dump();
        EXPECT_EQ((*reply)["msg"], "福包不存在");
    }
    // The luck packet was not touched by the refused take.
    EXPECT_EQ(chatToolsData(model, "v1/ChatTools/takePackets", chatToolsRequest("luck", "a"))["isReceive"], 1);
}

TEST(PlatformChatToolsModelTest, SystemNoticesGoToTheGroupOrToOneUser)
{
    PlatformChatToolsModel model(nlohmann::json::object());
    EXPECT_FALSE(model.answer("v1/ChatTools/takePackets", chatToolsRequest("luck", "a")));
    std::vector<std::vector<std::string>> pushed;
    model.setGroupCustomDataPush([&](const std::string& group, const std::string& data, const std::string& toUser) {
        pushed.push_back({ group, data, toUser });
        return group == "g1";
    });
    const std::string content = R"({"resetApiType":"groupTips","data":{"allmute":true}})";
    const auto toAll = model.answer("v1/ChatTools/sendSystemNotice",
        nlohmann::ordered_json { { "groupId", "g1" }, { "content", content }, { "toUser", "" } });
    EXPECT_EQ((*toAll)["code"], 200);
    const auto toOne = model.answer("v1/ChatTools/sendSystemNotice",
        nlohmann::ordered_json { { "groupId", "g1" }, { "content", content }, { "toUser", "b" } });
    EXPECT_EQ((*toOne)["code"], 200);
    const auto unknown = model.answer("v1/ChatTools/sendSystemNotice",
        nlohmann::ordered_json { { "groupId", "g9" }, { "content", content }, { "toUser", "" } });
    EXPECT_EQ((*unknown)["code"], 400);
    EXPECT_EQ(pushed, (std::vector<std::vector<std::string>> {
        { "g1", content, "" }, { "g1", content, "b" }, { "g9", content, "" } }));
}

} // namespace
} // namespace standin
