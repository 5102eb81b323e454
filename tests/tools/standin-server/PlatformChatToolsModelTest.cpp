/*
 * Drives PlatformChatToolsModel through answer(), which maps a path and its parameters to a JSON
 * reply or to no value. The plain tests build a model from a scenario and follow packets, notices
 * and announcements; takes are kept in the model and carry over to later calls. The fixture also
 * connects an ImService that test and model share, so a change made there shows up in the model's
 * replies. chatToolsData fits calls that must succeed; refusals are read from answer() or code().
 */
#include "tools/standin-server/PlatformChatToolsModel.h"

#include "tools/standin-server/ImService.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stb/stb_image_write.h>

#include <string>
#include <vector>

namespace standin {
namespace {

// A luck packet of 100 coins in 3 shares, an exclusive one for user "b" and
// an even one already half taken, all in group "g1".
nlohmann::json chatToolsScenario()
{
    // The even packet holds 10 coins in 4 shares, and its log shows 2 and 3 already taken, so 5
    // coins and 2 shares are left. User "a" has a login record; the others who take shares have
    // none.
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

// Makes one call and hands back its data member. A code other than 200 is recorded as a failure,
// so this does not suit a call that must be refused.
nlohmann::json chatToolsData(PlatformChatToolsModel& model, const std::string& path,
    const nlohmann::ordered_json& parameters)
{
    const auto reply = model.answer(path, parameters);
    EXPECT_TRUE(reply);
    // EXPECT_TRUE lets the function run on, so this guard keeps an empty optional from being
    // dereferenced; the caller gets a null JSON value.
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

    // The size of each share is left open. What must hold is that each taker gets at least 1 coin
    // and that the three shares add up to exactly 100.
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
    // isReceive speaks of the asking member and isAllReceive of the packet: a has taken and d has
    // not, and after three takes the packet is used up.
    EXPECT_EQ(chatToolsData(model, info, chatToolsRequest("luck", "a")),
        (nlohmann::json { { "isReceive", 1 }, { "isLog", 1 }, { "isAllReceive", 1 } }));
    EXPECT_EQ(chatToolsData(model, info, chatToolsRequest("luck", "d"))["isReceive"], 0);
}

TEST(PlatformChatToolsModelTest, OnlyTheExclusiveReceiverTakesAnExclusivePacket)
{
    PlatformChatToolsModel model(chatToolsScenario());
    // A 2 here marks a packet meant for somebody else. The take itself is still answered with code
    // 200 and isReceive 0, and it uses up nothing: b gets the single share of 50 afterwards.
    EXPECT_EQ(chatToolsData(model, "v1/ChatTools/takePacketsInfo", chatToolsRequest("only-b", "a"))["isReceive"], 2);
    EXPECT_EQ(chatToolsData(model, "v1/ChatTools/takePackets", chatToolsRequest("only-b", "a"))["isReceive"], 0);
    const auto taken = chatToolsData(model, "v1/ChatTools/takePackets", chatToolsRequest("only-b", "b"));
    EXPECT_EQ(taken, (nlohmann::json { { "isReceive", 1 }, { "money", 50 } }));
}

TEST(PlatformChatToolsModelTest, ReceiversComeInPagesWithTheCountsLeftAndTheOwnTake)
{
    PlatformChatToolsModel model(chatToolsScenario());
    // The third share: 5 coins for 2 shares give 2 in whole coins, which leaves 3 for the last
    // one.
    ASSERT_EQ(chatToolsData(model, "v1/ChatTools/takePackets", chatToolsRequest("even", "a"))["money"], 2);

    // After three takes receive_num is 1, so it counts the shares left, not those taken.
    // rest_money follows the same way: 10 - 2 - 3 - 2 = 3. The page holds 2 of the 3 log entries,
    // and myReceive comes with it although a's own entry is on page 2.
    const auto first = chatToolsData(model, "v1/ChatTools/packets", chatToolsRequest("even", "a", 1));
    EXPECT_EQ(first["num"], 4);
    EXPECT_EQ(first["receive_num"], 1);
    EXPECT_EQ(first["money"], 10);
    EXPECT_EQ(first["rest_money"], 3);
    ASSERT_EQ(first["logList"].size(), 2u);
    EXPECT_EQ(first["logList"][0]["username"], "X");
    EXPECT_EQ(first["myReceive"]["money"], 2);

    // Page 2 begins with the third entry, the take made above. Its name is the nicename Alice of
    // the login record rather than the username alice, and its money is text as in the scenario's
    // log, where myReceive has a number.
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
    // An unknown id, an empty id and a packet of another group get the same code and message, so
    // the reply does not tell whether the packet exists elsewhere.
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
    // Without a chatTools section the model returns no value for a take, unlike the 400 it gives
    // for an unknown id when packets are configured.
    EXPECT_FALSE(model.answer("v1/ChatTools/takePackets", chatToolsRequest("luck", "a")));
    std::vector<std::vector<std::string>> pushed;
    // The return value decides the reply: true gives 200 and false gives 400. The callback refers
    // to pushed, which must therefore outlive the calls on the model.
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
    // The refused g9 notice is in the list too, so the model asks the callback and does not turn
    // the group away itself. The content arrives unchanged, and an empty toUser means the whole
    // group.
    EXPECT_EQ(pushed, (std::vector<std::vector<std::string>> {
        { "g1", content, "" }, { "g1", content, "b" }, { "g9", content, "" } }));
}


// Groups over a live IM service: "owner" runs the open "@GAME#1001_1" with
// admin "adm" and member "m1", and the approval-only "@GAME#1002_1"; "乐园"
// is in both names, and "shut" takes nobody.
class PlatformChatToolsGroupsTest : public ::testing::Test {
protected:
    void SetUp() override { model.setImService(im); }

    nlohmann::json reply(const std::string& path, const nlohmann::ordered_json& parameters)
    {
        // The last argument is the address the client reached; it comes back in the face address
        // of a custom group. No answer turns into a null JSON value.
        return model.answer(path, parameters, "127.0.0.1:9").value_or(nlohmann::json());
    }
    int code(const std::string& path, const nlohmann::ordered_json& parameters)
    {
        // value() needs an object and throws on null, so a path without an answer ends the test
        // and does not pass as code 0.
        return reply(path, parameters).value("code", 0);
    }
    std::vector<std::string> searched(const std::string& user, const std::string& keyword, int64_t page = 1)
    {
        std::vector<std::string> rows;
        const nlohmann::json answer = reply("v1/ChatTools/searchGroup",
            { { "userId", user }, { "gameId", "1001" }, { "page", page }, { "keyword", keyword } });
        for (const auto& row : answer["data"]["list"])
            rows.push_back(row["GroupId"].get<std::string>() + ":" + row["status"].get<std::string>());
        return rows;
    }

    // Each test gets a fresh service. The owner is not in the members lists here, though it is
    // counted as a member, and a group without groupAddOpt can be joined freely.
    std::shared_ptr<ImService> im = std::make_shared<ImService>(nlohmann::json::parse(R"({
        "profiles": {"m1": {"nickName": "小明"}},
        "groups": {
            "@GAME#1001_1": {"owner": "owner", "groupName": "乐园一群", "faceURL": "http://f/1.png",
                             "members": [{"userID": "adm", "role": 300}, {"userID": "m1"}]},
            "@GAME#1002_1": {"owner": "owner", "groupName": "乐园二群", "groupAddOpt": 1},
            "shut": {"owner": "owner", "groupName": "闭门", "groupAddOpt": 0}}})"));
    PlatformChatToolsModel model { nlohmann::json::parse(R"({"chatTools": {"searchPageSize": 1}})") };
};

TEST_F(PlatformChatToolsGroupsTest, OnlyManagersChangeAGroupAndOnlyTheOwnerDismissesIt)
{
    struct Row {
        const char* what;
        const char* path;
        nlohmann::ordered_json parameters;
        int expected;
    };
    // The rows run in order on one model, and the order shows what a 200 leaves alone: the group
    // can still be joined after the owner's dismissal was accepted, and x cannot quit after its
    // join was accepted. The reply accepts the change, but the IM service's group and member list
    // stay as they were.
    const std::vector<Row> rows = {
        { "an admin renames", "v1/ChatTools/updateGroup", { { "userId", "adm" }, { "groupId", "@GAME#1001_1" }, { "name", "新名" } }, 200 },
        { "a member binds", "v1/ChatTools/updateGroup", { { "userId", "m1" }, { "groupId", "@GAME#1001_1" }, { "gid", "0" } }, 400 },
        { "an unknown option", "v1/ChatTools/updateGroup", { { "userId", "owner" }, { "groupId", "@GAME#1001_1" }, { "applyJoinOption", "Maybe" } }, 400 },
        { "no such group", "v1/ChatTools/updateGroup", { { "userId", "owner" }, { "groupId", "nope" }, { "name", "x" } }, 400 },
        { "an admin dismisses", "v1/ChatTools/deleteGroup", { { "uid", "adm" }, { "groupId", "@GAME#1001_1" }, { "userId", "adm" } }, 400 },
        { "the owner named as somebody else", "v1/ChatTools/deleteGroup", { { "uid", "owner" }, { "groupId", "@GAME#1001_1" }, { "userId", "m1" } }, 400 },
        { "the owner dismisses", "v1/ChatTools/deleteGroup", { { "uid", "owner" }, { "groupId", "@GAME#1001_1" }, { "userId", "owner" } }, 200 },
        { "a stranger joins", "v1/ChatTools/updateUser", { { "userId", "x" }, { "groupId", "@GAME#1001_1" }, { "type", "join" } }, 200 },
        { "a member joins", "v1/ChatTools/updateUser", { { "userId", "m1" }, { "groupId", "@GAME#1001_1" }, { "type", "join" } }, 400 },
        { "joining a shut group", "v1/ChatTools/updateUser", { { "userId", "x" }, { "groupId", "shut" }, { "type", "apply" } }, 400 },
        { "a stranger quits", "v1/ChatTools/updateUser", { { "userId", "x" }, { "groupId", "@GAME#1001_1" }, { "type", "quit" } }, 400 },
        { "an unknown status", "v1/ChatTools/updateUser", { { "userId", "m1" }, { "groupId", "@GAME#1001_1" }, { "type", "ban" } }, 400 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(code(row.path, row.parameters), row.expected) << row.what;
}

TEST_F(PlatformChatToolsGroupsTest, SearchPagesByNameWithTheAskersStatusAsTheImServiceHasIt)
{
    // Both names contain the keyword, so with a page size of 1 the first page has group 1001,
    // where m1 is a member, and the second has 1002, which m1 may ask to join.
    EXPECT_EQ(searched("m1", "乐园"), (std::vector<std::string> { "@GAME#1001_1:exists" }));
    EXPECT_EQ(searched("m1", "乐园", 2), (std::vector<std::string> { "@GAME#1002_1:add" }));
    EXPECT_TRUE(searched("m1", "乐园", 3).empty());
    // A waiting request shows as applied, a removal as kicked.
    ASSERT_TRUE(im->memberControl("joinApplication", { { "groupID", "@GAME#1002_1" }, { "fromUser", "m1" } }));
    EXPECT_EQ(searched("m1", "二群"), (std::vector<std::string> { "@GAME#1002_1:apply" }));
    // The kicking report is accepted while m1 is still a member; the IM service then removes it.
    // Afterwards the status is kicking, not add.
    ASSERT_EQ(code("v1/ChatTools/updateUser", { { "userId", "m1" }, { "groupId", "@GAME#1001_1" }, { "type", "kicking" } }), 200);
    ASSERT_TRUE(im->groupControl("kick", { { "groupID", "@GAME#1001_1" }, { "memberList", { "m1" } } }));
    EXPECT_EQ(searched("m1", "一群"), (std::vector<std::string> { "@GAME#1001_1:kicking" }));
    const nlohmann::json row = reply("v1/ChatTools/searchGroup", { { "userId", "m1" }, { "keyword", "一群" }, { "page", 1 } })["data"]["list"][0];
    EXPECT_EQ(row["Name"], "乐园一群");
    EXPECT_EQ(row["FaceUrl"], "http://f/1.png");
    // The owner and adm, since m1 was kicked above.
    EXPECT_EQ(row["MemberCount"], 2);
    EXPECT_EQ(row["applyJoinOption"], "FreeAccess");
}

TEST_F(PlatformChatToolsGroupsTest, MemberSearchPagesTheIdsOfTheGroupsMembersByIdOrNickname)
{
    // The keyword "m" is in the ids adm and m1 but not in owner, and 小 is found in m1's nickname
    // 小明 alone. An unknown group and an empty keyword both give an empty list.
    const auto ids = [&](const std::string& groupId, const std::string& keyword, int64_t page) {
        return reply("v1/ChatTools/searchUser", { { "keyword", keyword }, { "groupId", groupId }, { "page", page } })
            ["data"]["list"];
    };
    // One id a page (searchPageSize 1), in member order; nickname matches
    // count as id matches do.
    EXPECT_EQ(ids("@GAME#1001_1", "m", 1), nlohmann::json::array({ "adm" }));
    EXPECT_EQ(ids("@GAME#1001_1", "m", 2), nlohmann::json::array({ "m1" }));
    EXPECT_EQ(ids("@GAME#1001_1", "m", 3), nlohmann::json::array());
    EXPECT_EQ(ids("@GAME#1001_1", "小", 1), nlohmann::json::array({ "m1" }));
    EXPECT_EQ(ids("@GAME#1001_1", "", 1), nlohmann::json::array());
    EXPECT_EQ(ids("nope", "m", 1), nlohmann::json::array());
}

TEST(PlatformChatToolsNoticesTest, AnnouncementsComeAPageAtATimePerGroup)
{
    PlatformChatToolsModel model(nlohmann::json::parse(R"({"chatTools": {"noticePageSize": 2, "notices": {
        "g1": [{"id": "1", "title": "a", "content": "x"}, {"id": "2", "content": "y"}, {"id": "3", "content": "z"}]}}})"));
    // Collects the notice ids of one page. Three notices at two per page give 2, 1 and then none;
    // a group without notices also gets an empty list with code 200.
    const auto page = [&](const std::string& groupId, int64_t number) {
        std::vector<std::string> shown;
        const nlohmann::json data = chatToolsData(model, "v1/ChatTools/noticeList",
            nlohmann::ordered_json { { "groupId", groupId }, { "page", number } });
        for (const auto& notice : data["list"])
            shown.push_back(notice["id"]);
        return shown;
    };
    EXPECT_EQ(page("g1", 1), (std::vector<std::string> { "1", "2" }));
    EXPECT_EQ(page("g1", 2), (std::vector<std::string> { "3" }));
    EXPECT_TRUE(page("g1", 3).empty());
    EXPECT_TRUE(page("g2", 1).empty());
}

TEST_F(PlatformChatToolsGroupsTest, ACustomGroupIsOwnedByItsMakerWithTheDecodedAvatarAsFace)
{
    std::string jpeg;
    const unsigned char pixels[4 * 4 * 3] = { 200 };
    // stb may hand over the file in pieces, so the callback appends to the string passed as
    // context.
    ASSERT_TRUE(stbi_write_jpg_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
        &jpeg, 4, 4, 3, pixels, 100));
    // Base64 turns each 3 bytes, or a shorter rest, into 4 characters, and EVP_EncodeBlock adds a
    // NUL, hence the + 1. For 10 bytes that is 4 * (12 / 3) + 1 = 17; the returned length, 16,
    // leaves the NUL out and the resize drops it.
    std::string base64(4 * ((jpeg.size() + 2) / 3) + 1, '\0');
    base64.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
        reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<int>(jpeg.size())));
    // Breaks the text into lines of 64 characters, so the model must skip line ends when it
    // decodes.
    std::string lines;
    for (size_t at = 0; at < base64.size(); at += 64)
        lines += base64.substr(at, 64) + "\r\n";

    const nlohmann::json created = reply("v1/ChatTools/customGroup", { { "file", "data:image/jpeg;base64," + lines },
        { "userId", "maker" }, { "gameId", "1001" }, { "name", "我的群" }, { "introduction", "简介" } });
    ASSERT_EQ(created["code"], 200) << created.dump();
    const std::string groupId = created["data"]["GroupId"];
    EXPECT_TRUE(groupId.starts_with("@USER#"));
    const std::optional<nlohmann::json> group = im->groupRecord(groupId);
    ASSERT_TRUE(group);
    EXPECT_EQ((*group)["owner"], "maker");
    EXPECT_EQ((*group)["groupName"], "我的群");
    EXPECT_EQ((*group)["introduction"], "简介");
    EXPECT_TRUE((*group)["faceURL"].get<std::string>().starts_with("http://127.0.0.1:9/im/media/"));
    // The maker is the owner, who joined when the group was made.
    ASSERT_EQ((*group)["members"].size(), 1u);
    EXPECT_EQ((*group)["members"][0]["role"], 400);
    EXPECT_GT((*group)["createTime"].get<int64_t>(), 0);
    EXPECT_EQ((*group)["members"][0]["joinTime"], (*group)["createTime"]);

    // Bytes that are no picture, or another kind of address, make nothing.
    EXPECT_EQ(code("v1/ChatTools/customGroup", { { "file", "data:image/jpeg;base64,AAAA" }, { "userId", "maker" }, { "name", "x" } }), 400);
    // These are the JPEG's own bytes, so the png label is what gets refused.
    EXPECT_EQ(code("v1/ChatTools/customGroup", { { "file", "data:image/png;base64," + base64 }, { "userId", "maker" }, { "name", "x" } }), 400);
    // Three groups from the fixture and the one made above; the two refused calls added none.
    EXPECT_EQ(im->groupRecords().size(), 4u);
}

} // namespace
} // namespace standin
