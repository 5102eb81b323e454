/*
 * Checks which server replies to the online-time upload reach the game's handler, and what the
 * play reports send. The conversion of a status is tested alone with plain JSON values, then again
 * through queued replies from a test server. Since a dropped reply leaves no trace, the tests
 * follow it with something visible and wait for that.
 */
#include "platform/login/HVGameOnlieHelper.h"

#include "platform/core/HVGlobal.h"
#include "platform/core/PlatformApiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class HVGameOnlieHelperTest : public platformtest::PlatformApiTest {
protected:
    // The base fixture is set up first and torn down last, around the global user. The ID "501"
    // given here is the one expected in the sent parameters.
    void SetUp() override
    {
        PlatformApiTest::SetUp();
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "501";
        HVGlobal::global().setUserInfo(user);
    }
    void TearDown() override
    {
        HVGlobal::resetForTesting();
        PlatformApiTest::TearDown();
    }
};

TEST(HVGameOnlieHelperStatus, OnlyNumbersAndNumericTextAreStatuses)
{
    struct Row {
        nlohmann::json value;
        std::optional<int64_t> status;
    };
    // The whole text must be a number: spaces around it are accepted, as in " 0 ", but "2abc" is
    // refused and not cut to 2. A boolean is no number here, so true does not become 1.
    const std::vector<Row> rows {
        { 2, 2 },
        { "2", 2 },
        { " 0 ", 0 },
        { "-1", -1 },
        { 2.0, 2 },
        { nullptr, std::nullopt },
        { "", std::nullopt },
        { "abc", std::nullopt },
        { "2abc", std::nullopt },
        { true, std::nullopt },
        { nlohmann::json::object(), std::nullopt },
    };
    for (const Row& row : rows)
        EXPECT_EQ(HVGameOnlieHelper::statusValue(row.value), row.status) << row.value.dump();
}

// Replies that carry no usable status sit between answers of a sentinel
// status 7, so each one has come back before the next call goes out; only
// the sentinels and the two forms of 2 may reach the handler.
TEST_F(HVGameOnlieHelperTest, OnlyUsableStatusesOfSuccessfulRepliesReachTheHandler)
{
    // Two spaces still count as an alternative account: the upload goes out and carries them
    // untrimmed.
    HVGlobal::global().userInfo()->accountUserName = "  ";
    const nlohmann::json sentinel = { { "json", { { "code", 200 }, { "data", { { "status", 7 } } } } } };
    auto statusReply = [](const nlohmann::json& data) { return nlohmann::json { { "json", { { "code", 200 }, { "data", data } } } }; };
    const std::vector<nlohmann::json> unusable {
        statusReply({ { "status", "abc" } }),
        statusReply({ { "status", nullptr } }),
        statusReply({ { "status", "" } }),
        statusReply(nlohmann::json::object()),
        { { "json", { { "code", 500 }, { "msg", "busy" }, { "data", { { "status", 2 } } } } } },
    };
    // Replies are used one per call, so the queue must match the calls below: five unusable ones
    // each followed by a sentinel, then the two usable ones, 12 in all.
    nlohmann::json replies = nlohmann::json::array();
    for (const auto& reply : unusable) {
        replies.push_back(reply);
        replies.push_back(sentinel);
    }
    replies.push_back(statusReply({ { "status", 2 } }));
    replies.push_back(statusReply({ { "status", "2" } }));
    setReplies("v1/RealName/setTime", replies);

    std::vector<int64_t> statuses;
    auto upload = [&] { HVGameOnlieHelper::gameUploadOnlineTimeWithHander([&](int64_t status) { statuses.push_back(status); }); };
    for (size_t i = 0; i < unusable.size(); ++i) {
        upload();
        // An unusable reply never calls the handler, so only the request can be awaited. Round i
        // starts with 2 * i requests sent; for i = 2 this waits for the fifth. The sentinel upload
        // after it then brings the handler's count to i + 1.
        ASSERT_TRUE(waitFor([&] { return requestsTo("v1/RealName/setTime").size() == 2 * i + 1; }));
        upload();
        ASSERT_TRUE(waitFor([&] { return statuses.size() == i + 1; }));
    }
    upload();
    ASSERT_TRUE(waitFor([&] { return statuses.size() == unusable.size() + 1; }));
    upload();
    ASSERT_TRUE(waitFor([&] { return statuses.size() == unusable.size() + 2; }));

    // Five sentinels and the number and text forms of 2. The reply with code 500 also holds a
    // status of 2, so a third 2 would mean that the code was not checked.
    EXPECT_EQ(statuses, (std::vector<int64_t> { 7, 7, 7, 7, 7, 2, 2 }));
    const auto sent = requestsTo("v1/RealName/setTime");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0]["parameters"], (nlohmann::ordered_json { { "userId", "501" }, { "gameId", "123" }, { "altAccount", "  " } }));
}

TEST_F(HVGameOnlieHelperTest, PlayReportsSendUserTypeZeroAndNoAltAccountSendsNoUpload)
{
    bool called = false;
    // Called before the two reports, with a user whose alternative account was never set. Once
    // both reports have arrived, an upload started earlier has had its chance to show up.
    HVGameOnlieHelper::gameUploadOnlineTimeWithHander([&](int64_t) { called = true; });
    HVGameOnlieHelper::gameLogin();
    HVGameOnlieHelper::gameLoginOut();
    ASSERT_TRUE(waitFor([&] { return requestsTo("v1/RealName/login").size() == 1 && requestsTo("v1/RealName/out").size() == 1; }));

    const nlohmann::ordered_json expected = { { "userId", "501" }, { "gameId", "123" }, { "userType", "0" } };
    EXPECT_EQ(requestsTo("v1/RealName/login")[0]["parameters"], expected);
    EXPECT_EQ(requestsTo("v1/RealName/out")[0]["parameters"], expected);
    EXPECT_TRUE(requestsTo("v1/RealName/setTime").empty());
    EXPECT_FALSE(called);
}

} // namespace
