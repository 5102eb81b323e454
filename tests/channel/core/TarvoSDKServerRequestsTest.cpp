/*
 * Table tests for three server requests, each of which turns an HTTP outcome into its own answer
 * shape. A row sets the server's answer, starts the request and compares the whole JSON passed to
 * the callback. The string table must be loaded before the rows are built, since their keys and
 * messages are looked up in it. A last test covers what the utils count as null.
 */
#include "ChannelServerSupport.h"

#include <gtest/gtest.h>

namespace {

using channeltest::ChannelServerScope;

std::string k(const char* key)
{
    return tarvoSDKStr(key);
}

// A reply of the stand-in as a scenario answer.
nlohmann::json reply(int success, const nlohmann::json& data = nullptr)
{
    // The message follows the flag. A null data argument leaves the data key out, so reply(1) is
    // an accepted answer with nothing to read from it.
    nlohmann::json json = { { k("TarvoSDKsuccess"), success }, { k("TarvoSDKmessage"), success ? "好" : "拒绝" } };
    if (!data.is_null())
        json[k("TarvoSDKdata")] = data;
    // The outer json key is the scenario's wrapper and the inner object is the body, so a test
    // reads the json entry where it expects that body back.
    return { { "json", json } };
}

// Calls start with a block that stores its result, then runs the main loop until one has arrived.
// A request that does not answer gives null, which no row expects, so the comparison fails as well
// as the wait.
template<typename Start>
nlohmann::json answerOf(Start start)
{
    std::optional<nlohmann::json> answer;
    start([&](const nlohmann::json& result) { answer = result; });
    EXPECT_TRUE(ChannelServerScope::runMainUntil([&] { return answer.has_value(); }));
    return answer.value_or(nullptr);
}

struct Row {
    const char* name;
    nlohmann::json answer; // null: the server is unreachable
    nlohmann::json expected;
};

// Each row gets its own server scope and sets the domain anew, so a row does not depend on the
// base address or the answer of the one before.
void runRows(const char* pathKey, const std::vector<Row>& rows,
    const std::function<void(TarvoSDKUtils::AnswerBlock)>& start)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChannelServerScope server;
        TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
        // For a null answer the domain points at port 1 of this machine, where no server is
        // expected, so the request ends without any HTTP reply.
        utils.TarvoSDKDomain = row.answer.is_null() ? "http://127.0.0.1:1/" : server.base("", "TarvoSDKServerUrl2");
        server.service().mergeScenario({ { "answers", { { pathKey, row.answer } } } });
        EXPECT_EQ(answerOf(start), row.expected);
    }
}

// The rows name table values, so the table is loaded before they are made.
class TarvoSDKServerRequests : public ::testing::Test {
protected:
    void SetUp() override { TarvoSDKStringUtil::instance().setDicTarvoSDK(channeltest::sourceTable()); }
    // Clears the table again, so that no later test comes to depend on it by accident.
    void TearDown() override { TarvoSDKStringUtil::instance().setDicTarvoSDK(std::nullopt); }
};

TEST_F(TarvoSDKServerRequests, TheUpdateCheckAnswersInItsSixEntryShape)
{
    // The server's keys differ from those of the answer: the update content, title and type are
    // passed on under shorter keys, with the number 2 turned into text. The URL keeps its key.
    const nlohmann::json data = { { k("TarvoSDKUpdateContent"), "修复" }, { k("TarvoSDKUpdateTitle"), "新版本" },
        { k("TarvoSDKupdateurl"), "https://example.com/app" }, { k("TarvoSDKUpdateType"), 2 } };
    const std::string code = k("TarvoSDKcode");
    const std::string message = k("TarvoSDKmessage");
    // Accepted gives code 0. Refused and unreachable both give -1 and differ only in the message,
    // while an empty body gives -1000.
    runRows("TarvoSDKApiForceUpdate",
        {
            { "accepted", reply(1, data),
                { { code, "0" }, { message, "好" }, { k("TarvoSDKcontent"), "修复" }, { k("TarvoSDKtitle"), "新版本" },
                    { k("TarvoSDKupdateurl"), "https://example.com/app" }, { k("TarvoSDKtype"), "2" } } },
            // The missing entries stay missing, so no prompt is shown.
            { "accepted without data", reply(1), { { code, "0" }, { message, "好" } } },
            { "refused", reply(0), { { code, "-1" }, { message, "拒绝" } } },
            { "empty", { { "body", "" } }, { { code, "-1000" }, { message, k("TarvoSDKDataIsNull") } } },
            { "unreachable", nullptr, { { code, "-1" }, { message, k("TarvoSDKNetTimeout2") } } },
        },
        [](auto block) { TarvoSDKUtils::getSharedInstance().doTarvoSDKCheckUpdate(block); });
}

TEST_F(TarvoSDKServerRequests, TheReviewStatusIsTheWholeReplyOrAFailedSuccessFlag)
{
    const nlohmann::json accepted = reply(1, { { "show", 1 } });
    // The server's own reply is passed through unchanged even when it refuses, so its flag is the
    // number 0. For an empty or missing reply the flag is the boolean false. Code that reads the
    // flag has to cope with both.
    runRows("TarvoSDKApiIosPraiseQuery",
        {
            { "accepted", accepted, accepted["json"] },
            { "refused", reply(0), reply(0)["json"] },
            { "empty", { { "body", "" } }, { { k("TarvoSDKsuccess"), false }, { k("TarvoSDKmessage"), k("TarvoSDKDataIsNull") } } },
            { "unreachable", nullptr,
                { { k("TarvoSDKsuccess"), false }, { k("TarvoSDKmessage"), k("TarvoSDKNetTimeout2") } } },
        },
        [](auto block) { TarvoSDKUtils::getSharedInstance().doTarvoSDKGetReviewStatus("1", "3", "1700000000", block); });
}

TEST_F(TarvoSDKServerRequests, TheChannelIdRequestAnswersInTheInitShape)
{
    // Builds the four-entry answer. Failures keep both id entries, unlike the update check, whose
    // failures hold only code and message.
    auto shape = [](const char* code, const std::string& msg, const char* server, const char* channel) {
        return nlohmann::json { { k("TarvoSDKcode"), code }, { k("TarvoSDKmsg"), msg }, { k("TarvoSDKserverid2"), server },
            { k("TarvoSDKchannelid"), channel } };
    };
    // The number 42 ends up as text under the server id key, beside the channel id 7. A refusal
    // and an unreachable server share code -2 here, where the update check uses -1. An empty
    // answer gives -1000 with status 204 as well.
    runRows("TarvoSDKApiGetCpChannel",
        {
            { "accepted", reply(1, { { k("TarvoSDKCpChannelId"), 42 }, { k("TarvoSDKchannelid"), "7" } }),
                shape("0", k("TarvoSDKinitsuccess"), "42", "7") },
            { "refused", reply(0), shape("-2", "拒绝", "", "") },
            { "empty", { { "status", 204 }, { "body", "" } }, shape("-1000", k("TarvoSDKDataIsNull"), "", "") },
            { "unreachable", nullptr, shape("-2", k("TarvoSDKNetTimeout2"), "", "") },
        },
        [](auto block) { TarvoSDKUtils::getSharedInstance().requestTarvoSDKServerStatus(block); });
}

TEST(TarvoSDKIsNull, CoversNothingNullAndLengthZeroOnly)
{
    const nlohmann::json empty = "";
    const nlohmann::json zero = "0";
    const nlohmann::json null = nullptr;
    const nlohmann::json number = 0;
    // The argument is a pointer, so an absent value can be asked about too. This line passes no
    // pointer at all; the next passes a pointer to a JSON null.
    EXPECT_TRUE(TarvoSDKUtils::checkTarvoSDKIsNull(nullptr));
    EXPECT_TRUE(TarvoSDKUtils::checkTarvoSDKIsNull(&null));
    EXPECT_TRUE(TarvoSDKUtils::checkTarvoSDKIsNull(&empty));
    // The text 0 has length one and the number 0 is not text, so neither counts as null. A caller
    // that treats zero as missing has to test for it separately.
    EXPECT_FALSE(TarvoSDKUtils::checkTarvoSDKIsNull(&zero));
    EXPECT_FALSE(TarvoSDKUtils::checkTarvoSDKIsNull(&number));
}

} // namespace
