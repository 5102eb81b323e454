/*
 * Checks how the request helpers reduce account state and server replies to one callback answer: a
 * success flag with text for a role upload, a status with text for an order query, and a filled
 * record for an update check. Tests that need an account put one into HVGlobal, where the helpers
 * look for it. Replies are then scripted per path, the helper is called, the answer is awaited,
 * and the requests that went out are read back. Refusals that need no server are checked straight
 * after the call, along with an empty request list.
 */
#include "PlatformApiTestSupport.h"

#include "platform/core/HVGlobal.h"
#include "platform/core/HVRequestHelper.h"
#include "platform/core/HVUserInfo.h"

namespace platformtest {
namespace {

using Text = std::optional<std::string>;

class HVRequestHelperTest : public PlatformApiTest {
protected:
    // Puts a fresh user record into HVGlobal without any login request. Only the id is filled,
    // which is enough for these helpers: it is the userId found in the sent parameters.
    void logIn(const std::string& userId = "u1")
    {
        auto user = std::make_shared<HVUserInfo>();
        user->userId = userId;
        HVGlobal::global().setUserInfo(user);
    }
};

struct UploadAnswer {
    // Counted rather than flagged, so that a callback which runs twice shows up as 2.
    int calls = 0;
    // Starts as true, the opposite of a refusal, so a callback that never ran cannot pass for one.
    bool success = true;
    std::string msg;
};

TEST_F(HVRequestHelperTest, RoleUploadRefusesMissingInputInOrderWithoutARequest)
{
    // The checks run in the order account, role id, role name, zone id, and the first one to fail
    // names the problem. Absent and blank values are refused alike: the third row has a tab as
    // name and no zone, and hears only about the name.
    const struct {
        const char* what;
        bool loggedIn;
        Text roleId, roleName, zoneId;
        const char* msg;
    } cases[] = {
        { "before login", false, "r", "n", "z", "未获取到账号信息" },
        { "role id of spaces", true, "   ", "n", "z", "请填写 roleId" },
        { "role name and zone blank: the name wins", true, "r", "\t", std::nullopt, "请填写 roleName" },
        { "zone id missing", true, "r", "n", std::nullopt, "请填写 zoneId" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The user is process-wide and outlives a row, so it is cleared before each one; otherwise
        // a row that expects no account would depend on its place in the table.
        HVGlobal::global().setUserInfo(nullptr);
        if (row.loggedIn)
            logIn();
        UploadAnswer answer;
        HVRequestHelper::uploadUserInfoWithRoleId(row.roleId, row.roleName, "1", row.zoneId, "zone", "x",
            [&](bool success, const std::string& msg) { answer = { answer.calls + 1, success, msg }; });
        // The refusal is given before the call returns.
        EXPECT_EQ(answer.calls, 1);
        EXPECT_FALSE(answer.success);
        EXPECT_EQ(answer.msg, row.msg);
    }
    EXPECT_TRUE(service->receivedRequests().empty());
}

TEST_F(HVRequestHelperTest, RoleUploadSendsEveryFieldAndPassesTheEnvelopeOn)
{
    logIn("u9");
    // The three calls below take these replies in order. A reply with an envelope passes its own
    // msg on, whether it succeeded or not, while a 502 with an unreadable body gets the helper's
    // fixed text.
    setReplies("v1/Role/set", { { { "json", { { "code", 200 }, { "msg", "上传成功" } } } },
                                  { { "json", { { "code", 500 }, { "msg", "角色无效" } } } },
                                  { { "status", 502 }, { "raw", "not json" } } });
    const struct {
        bool success;
        const char* msg;
    } expected[] = { { true, "上传成功" }, { false, "角色无效" }, { false, "请求失败" } };
    for (const auto& row : expected) {
        SCOPED_TRACE(row.msg);
        UploadAnswer answer;
        HVRequestHelper::uploadUserInfoWithRoleId("r1", "Hero", std::nullopt, "z1", std::nullopt, std::nullopt,
            [&](bool success, const std::string& msg) { answer = { answer.calls + 1, success, msg }; });
        // The answer arrives later, through a reference to a variable of this round, so the round
        // must not go on before it is there.
        ASSERT_TRUE(waitFor([&] { return answer.calls > 0; }));
        EXPECT_EQ(answer.success, row.success);
        EXPECT_EQ(answer.msg, row.msg);
        clearToasts();
    }
    const auto sent = requestsTo("v1/Role/set");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[0]["encrypted"].get<bool>());
    // Comparing the dumped text fixes the order of the keys as well as their values. The three
    // absent arguments, level, zone name and ext, are sent as empty strings and not left out.
    EXPECT_EQ(sent[0]["parameters"].dump(),
        R"({"userId":"u9","gameId":"123","roleId":"r1","roleName":"Hero","roleLevel":"","zoneId":"z1","zoneName":"","ext":""})");
}

TEST_F(HVRequestHelperTest, OrderStatusReducesEveryReplyToAStatusAndText)
{
    logIn("u2");
    // payStatus may come as a number or as text. The values 0, 1 and 2 are handed on as they are,
    // and -1 stands for a reply that yields no status, with a separate text for missing data, a
    // refusal and a failed transport.
    const struct {
        const char* what;
        nlohmann::json reply;
        int64_t status;
        const char* msg;
    } cases[] = {
        { "unpaid", { { "json", { { "code", 200 }, { "data", { { "payStatus", 0 } } } } } }, 0, "订单未支付" },
        { "paid, as text", { { "json", { { "code", 200 }, { "data", { { "payStatus", "1" } } } } } }, 1, "支付成功" },
        { "another status", { { "json", { { "code", 200 }, { "data", { { "payStatus", "2" } } } } } }, 2, "支付失败" },
        { "no status", { { "json", { { "code", 200 }, { "data", { { "other", 1 } } } } } }, -1,
            "订单状态查询，返回数据异常" },
        { "refused", { { "json", { { "code", 400 }, { "msg", "no" } } } }, -1, "订单状态查询失败" },
        { "transport failure", { { "status", 502 }, { "raw", "not json" } }, -1, "订单状态查询，请求失败" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The explicit array call keeps a list of one reply a list; plain braces around a single
        // json value could be taken as a copy of that value.
        setReplies("v1/Pay/getTradeNo", nlohmann::json::array({ row.reply }));
        std::optional<std::pair<int64_t, std::string>> answer;
        HVRequestHelper::checkOrderPayStatusWithOrderNumber("T100",
            [&](int64_t status, const std::string& msg) { answer.emplace(status, msg); });
        ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
        EXPECT_EQ(answer->first, row.status);
        EXPECT_EQ(answer->second, row.msg);
        clearToasts();
    }
    EXPECT_EQ(requestsTo("v1/Pay/getTradeNo").at(0)["parameters"].dump(), R"({"userId":"u2","tradeNo":"T100"})");
}

TEST_F(HVRequestHelperTest, OrderStatusWithoutOrderNumberOrLoginAsksNothing)
{
    // Collects both answers in call order. Nothing waits before the comparison, so each helper
    // call has to answer before it returns.
    std::vector<std::pair<int64_t, std::string>> answers;
    const auto record = [&](int64_t status, const std::string& msg) { answers.emplace_back(status, msg); };
    logIn();
    // The account is present here, so only the blank order number can cause the refusal. The next
    // call turns this round: a good number, but no account.
    HVRequestHelper::checkOrderPayStatusWithOrderNumber(" ", record);
    HVGlobal::global().setUserInfo(nullptr);
    HVRequestHelper::checkOrderPayStatusWithOrderNumber("T1", record);
    const std::vector<std::pair<int64_t, std::string>> expected
        = { { -1, "订单号不能为空" }, { -1, "订单状态查询失败" } };
    EXPECT_EQ(answers, expected);
    EXPECT_TRUE(service->receivedRequests().empty());
}

TEST_F(HVRequestHelperTest, UpdateCheckFillsTheRecordAndTurnsEveryFailureIntoNoUpdate)
{
    // The status is given as text and must still arrive as the integer 1 in the record.
    const nlohmann::json due = { { "code", 200 },
        { "data", { { "status", "1" }, { "version", "2.0" }, { "downUrl", "https://d/x" }, { "updateInfo", "新" } } } };
    setReplies("v1/Login/forceUpdate", { { { "json", due } }, { { "json", { { "code", 500 }, { "msg", "坏" } } } },
                                           { { "raw", "not json" } } });
    std::vector<HVGameUpdateInfo> answers;
    for (int i = 0; i < 3; ++i) {
        // Each round waits for one answer more than it started with, so an answer from an earlier
        // round cannot satisfy it.
        const size_t before = answers.size();
        HVRequestHelper::updateGameInfoHandler([&](const HVGameUpdateInfo& info) { answers.push_back(info); });
        ASSERT_TRUE(waitFor([&] { return answers.size() > before; }));
        // The loading HUD and the client's own warning both fade away.
        EXPECT_TRUE(waitFor([&] { return toasts().empty(); })) << i;
    }
    EXPECT_EQ(answers[0].status, 1);
    EXPECT_EQ(answers[0].version, "2.0");
    EXPECT_EQ(answers[0].downUrl, "https://d/x");
    EXPECT_EQ(answers[0].updateInfo, "新");
    // A refused envelope and an unreadable body both end in a record with status 0, so the caller
    // sees no error as such.
    EXPECT_EQ(answers[1].status, 0);
    EXPECT_EQ(answers[2].status, 0);
    const auto sent = requestsTo("v1/Login/forceUpdate");
    ASSERT_EQ(sent.size(), 3u);
    // Unlike the role upload, this request goes out unencrypted.
    EXPECT_FALSE(sent[0]["encrypted"].get<bool>());
    EXPECT_EQ(sent[0]["parameters"]["gameId"], "123");
    EXPECT_EQ(sent[0]["parameters"]["deviceType"], "iOS");
    EXPECT_TRUE(sent[0]["parameters"].contains("cpsName"));

    // Before registration there is no game id: no update, nothing sent.
    HVConfigure::setGameId(std::nullopt);
    // Left empty until the callback runs, so the comparison with 0 below also fails if no answer
    // came before the call returned.
    std::optional<int64_t> unregistered;
    HVRequestHelper::updateGameInfoHandler([&](const HVGameUpdateInfo& info) { unregistered = info.status; });
    EXPECT_EQ(unregistered, 0);
    EXPECT_EQ(requestsTo("v1/Login/forceUpdate").size(), 3u);
}

TEST_F(HVRequestHelperTest, TheStandInsGameRecordsAnswerWhatNoScriptedReplyCovers)
{
    logIn("u1");
    // No reply is scripted in this test, so the answers have to come from these records: the
    // order's payStatus, the game's update entry, and a list that uploaded roles are added to.
    service->loadScenario({ { "game", { { "id", "123" }, { "update", { { "status", 1 }, { "version", "3.0" } } } } },
        { "orders", { { "T1", { { "userId", "u1" }, { "payStatus", 1 } } } } } });
    std::optional<std::pair<bool, std::string>> uploaded;
    HVRequestHelper::uploadUserInfoWithRoleId("r1", "甲", "10", "z1", "一区", "x",
        [&](bool success, const std::string& msg) { uploaded.emplace(success, msg); });
    std::optional<std::pair<int64_t, std::string>> paid;
    HVRequestHelper::checkOrderPayStatusWithOrderNumber("T1",
        [&](int64_t status, const std::string& msg) { paid.emplace(status, msg); });
    std::optional<HVGameUpdateInfo> update;
    HVRequestHelper::updateGameInfoHandler([&](const HVGameUpdateInfo& info) { update = info; });
    // All three requests are under way together, and their callbacks write to locals of this test,
    // so the wait covers all of them.
    ASSERT_TRUE(waitFor([&] { return uploaded && paid && update; }));
    EXPECT_EQ(*uploaded, std::make_pair(true, std::string("上传成功")));
    EXPECT_EQ(*paid, std::make_pair(int64_t(1), std::string("支付成功")));
    EXPECT_EQ(update->status, 1);
    EXPECT_EQ(update->version, "3.0");
    const nlohmann::json roles = service->uploadedRoles();
    ASSERT_EQ(roles.size(), 1u);
    EXPECT_EQ(roles[0]["roleLevel"], "10");
    EXPECT_EQ(roles[0]["ext"], "x");
}

} // namespace
} // namespace platformtest
