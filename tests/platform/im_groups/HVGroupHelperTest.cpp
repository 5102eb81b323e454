/*
 * Checks the group operations of HVGroupHelper against the server's recorded requests and the IM
 * service's own records. An operation first asks the server and, if that agrees, makes the IM
 * call; its completion then reports whether the whole went through. The fixture's run starts one
 * operation and hands back its single outcome, so a test can compare it with true or false and
 * then look at both sides. Operations stopped for want of a phone never complete, and their test
 * calls the helper directly.
 */
#include "GroupPagesTestSupport.h"

#include "platform/core/HVGameBaseInfo.h"
#include "platform/im_groups/HVCustomGroupDataModel.h"
#include "platform/im_groups/HVGroupHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

class HVGroupHelperTest : public grouptest::GroupPagesTest {
protected:
    // Runs an operation and waits for its one completion; none when it never
    // came.
    std::optional<bool> run(const std::function<void(HVGroupHelper::Completion)>& start)
    {
        // Outcomes are collected in a list rather than a flag so that a second completion,
        // arriving in the extra 100 ms below, is noticed.
        std::vector<bool> outcomes;
        start([&](bool succeeded) { outcomes.push_back(succeeded); });
        // The empty optional equals neither true nor false, so a test that expects false also
        // fails when no completion came.
        if (!waitFor([&] { return !outcomes.empty(); }))
            return std::nullopt;
        settle(std::chrono::milliseconds(100));
        EXPECT_EQ(outcomes.size(), 1u) << "one completion";
        return outcomes.front();
    }
    // The IM calls "me" made of an operation.
    size_t imCalls(const std::string& op)
    {
        size_t count = 0;
        // The state is kept: a loop over a member of the temporary would
        // read it after it is gone.
        const nlohmann::json state = im->state();
        for (const auto& call : state["calls"]) {
            // Other users' calls are in the same list, so both the user and the operation have to
            // match.
            if (call["userId"] == "me" && call["op"] == op)
                ++count;
        }
        return count;
    }
    std::string groupData(const std::string& groupId)
    {
        const auto group = im->service().groupRecord(groupId);
        // The two markers keep a group without the field, and a missing group, apart from a field
        // that was written as the empty text.
        return group ? (*group)["customInfo"].value("groupdata", std::string("<none>")) : "<no group>";
    }
};

TEST_F(HVGroupHelperTest, BindingSendsTheGameIdAndWritesGroupDataAsTheTableSays)
{
    auto game = std::make_shared<HVGameBaseInfo>();
    game->name = "测试游戏";
    // The game's name comes from the global game info and ends up as bindGameName in the group
    // data.
    HVGlobal::global().setGameInfo(game);
    struct Row {
        const char* what;
        std::optional<std::string> gameId;
        const char* sentGid;
        std::string groupData;
    };
    // A missing game and the game "0" send the same gid but differ in the group: the first clears
    // the group data, the second writes a JSON text with ID "0". The empty text is sent as it is
    // and clears the data too.
    const std::vector<Row> rows = {
        { "no game", std::nullopt, "0", "" },
        { "the empty text", std::string(), "", "" },
        { "unbound", std::string("0"), "0", R"({"bindGameId":"0","bindGameName":"测试游戏"})" },
        { "this game", std::string("123"), "123", R"({"bindGameId":"123","bindGameName":"测试游戏"})" },
    };
    for (const Row& row : rows) {
        // Requests of earlier rows stay in the record, so each row is measured against the count
        // before it.
        const size_t before = requestsTo("v1/ChatTools/updateGroup").size();
        EXPECT_EQ(run([&](auto done) { HVGroupHelper::updateGroupBindGame(row.gameId, "@USER#7", done); }), true)
            << row.what;
        const auto sent = requestsTo("v1/ChatTools/updateGroup");
        ASSERT_EQ(sent.size(), before + 1) << row.what;
        EXPECT_EQ(sent.back()["parameters"],
            (nlohmann::ordered_json { { "userId", "me" }, { "groupId", "@USER#7" }, { "gid", row.sentGid } }))
            << row.what;
        EXPECT_EQ(groupData("@USER#7"), row.groupData) << row.what;
        // Empty group data yields no model, while the written JSON reads back to the same game ID.
        const auto model = HVCustomGroupDataModel::fromGroupData(row.groupData);
        EXPECT_EQ(model.has_value(), !row.groupData.empty()) << row.what;
        if (model) {
            // Rows with group data all have a game ID, so the optional can be read here.
            EXPECT_EQ(model->bindGameId, *row.gameId) << row.what;
        }
    }
}

TEST_F(HVGroupHelperTest, ServerRefusalsStopBeforeTheImCallAndImFailuresToastWithoutRollback)
{
    // A join option of 0 reaches the server as "NeedPermission" and the IM
    // group unchanged.
    EXPECT_EQ(run([](auto done) { HVGroupHelper::updateGroupAddOpt(0, "@USER#7", done); }), true);
    EXPECT_EQ(requestsTo("v1/ChatTools/updateGroup").back()["parameters"]["applyJoinOption"], "NeedPermission");
    // The server gets the join option as a word, while the IM group keeps the number.
    EXPECT_EQ((*im->service().groupRecord("@USER#7"))["groupAddOpt"], 0);
    EXPECT_EQ(run([](auto done) { HVGroupHelper::updateGroupAddOpt(2, "@USER#7", done); }), true);
    EXPECT_EQ(requestsTo("v1/ChatTools/updateGroup").back()["parameters"]["applyJoinOption"], "FreeAccess");

    // Renaming a group "me" does not manage: the server refuses, no IM call.
    const size_t setInfoCalls = imCalls("setGroupInfo");
    EXPECT_EQ(run([](auto done) { HVGroupHelper::updateGroupName("新名字", "@GAME#123_2", done); }), false);
    EXPECT_EQ(imCalls("setGroupInfo"), setInfoCalls);
    EXPECT_EQ((*im->service().groupRecord("@GAME#123_2"))["groupName"], "官方二群");

    // The server agrees to the quit but the IM service fails it.
    ASSERT_EQ(im->control("fail", R"({"op": "quitGroup", "userId": "me", "code": 424242, "desc": "服务繁忙"})"), 200u);
    // Emptied so that the list compared below holds only what the quit shows.
    clearToasts();
    EXPECT_EQ(run([](auto done) { HVGroupHelper::quitGroup("@GAME#123_2", done); }), false);
    EXPECT_EQ(requestsTo("v1/ChatTools/updateUser").back()["parameters"]["type"], "quit");
    EXPECT_EQ(toasts(), (std::vector<std::string> { "服务繁忙" }));
    const auto members = membersOf("@GAME#123_2");
    // The server has recorded the quit, yet "me" is still a member on the IM side: nothing takes
    // the first step back.
    EXPECT_NE(std::find(members.begin(), members.end(), "me"), members.end());
}

TEST_F(HVGroupHelperTest, RemovalNamesTheMemberAndCountsOnlyAReportedRemoval)
{
    EXPECT_EQ(run([](auto done) { HVGroupHelper::kinckMemberAtGroup("@USER#7", "m2", done); }), true);
    // userId names the member being removed here, not the player who removes.
    EXPECT_EQ(requestsTo("v1/ChatTools/updateUser").back()["parameters"],
        (nlohmann::ordered_json { { "userId", "m2" }, { "groupId", "@USER#7" }, { "type", "kicking" } }));
    EXPECT_EQ(membersOf("@USER#7"), (std::vector<std::string> { "m3", "me" }));

    // A user who is not in the group: the IM result says so, NO without a
    // toast.
    clearToasts();
    EXPECT_EQ(run([](auto done) { HVGroupHelper::kinckMemberAtGroup("@USER#7", "stranger", done); }), false);
    EXPECT_TRUE(toasts().empty());

    // A refused removal completes with NO, and so does one without a login.
    EXPECT_EQ(run([](auto done) { HVGroupHelper::kinckMemberAtGroup("nope", "m3", done); }), false);
    // The logout comes last because the removals above need a logged-in player. The unchanged
    // request count shows that the operation ends before the server is asked.
    HVGlobal::global().setUserInfo(nullptr);
    const size_t sent = requestsTo("v1/ChatTools/updateUser").size();
    EXPECT_EQ(run([](auto done) { HVGroupHelper::kinckMemberAtGroup("@USER#7", "m3", done); }), false);
    EXPECT_EQ(requestsTo("v1/ChatTools/updateUser").size(), sent);
}

TEST_F(HVGroupHelperTest, DismissalJoinAndApplicationGoThroughTheServerFirst)
{
    EXPECT_EQ(run([](auto done) { HVGroupHelper::joinGroup("@GAME#123_1", done); }), true);
    const auto members = membersOf("@GAME#123_1");
    EXPECT_NE(std::find(members.begin(), members.end(), "me"), members.end());

    // The owner's client is connected before the application goes out, so that it is there to
    // receive it.
    grouptest::SecondClient& owner = secondClient("owner");
    EXPECT_EQ(run([](auto done) { HVGroupHelper::applyGroup("@GAME#123_3", "我是小明", done); }), true);
    EXPECT_EQ(requestsTo("v1/ChatTools/updateUser").back()["parameters"]["type"], "apply");
    // The application reaches the owner by its own way and may come after the completion, so it is
    // waited for separately.
    ASSERT_TRUE(waitFor([&] { return !owner.applications.empty(); }));
    EXPECT_EQ(owner.applications, (std::vector<std::string> { "@GAME#123_3:me:我是小明" }));

    EXPECT_EQ(run([](auto done) { HVGroupHelper::deleteGroup("@USER#7", done); }), true);
    // The player's ID is sent twice, as uid and as userId.
    EXPECT_EQ(requestsTo("v1/ChatTools/deleteGroup").back()["parameters"],
        (nlohmann::ordered_json { { "uid", "me" }, { "groupId", "@USER#7" }, { "userId", "me" } }));
    EXPECT_FALSE(im->service().groupRecord("@USER#7"));
}

TEST_F(HVGroupHelperTest, APhoneOfSpacesShowsTheBindingAlertSendsNothingAndNeverCompletes)
{
    setMobile("   ");
    // The fixture's run would wait for a completion that is not meant to come, so a plain flag
    // watches both operations.
    bool completed = false;
    HVGroupHelper::joinGroup("@GAME#123_1", [&](bool) { completed = true; });
    HVGroupHelper::applyGroup("@GAME#123_3", "你好", [&](bool) { completed = true; });
    settle(std::chrono::seconds(1));
    EXPECT_FALSE(completed);
    EXPECT_TRUE(requestsTo("v1/ChatTools/updateUser").empty());
    EXPECT_TRUE(ui::Automation::isTextShown("温馨提示"));
    EXPECT_TRUE(ui::Automation::isTextShown(HVGroupHelper::kJoinPhoneMessage));
    ASSERT_TRUE(tapText("立即绑定"));
    settle(std::chrono::seconds(1));
    // Tapping the alert's button leads to the phone binding page, and even then neither operation
    // completes.
    auto bind = std::dynamic_pointer_cast<HVBindPhoneView>(topPage());
    ASSERT_TRUE(bind);
    EXPECT_EQ(bind->style(), 0);
    EXPECT_FALSE(completed);
}

} // namespace
