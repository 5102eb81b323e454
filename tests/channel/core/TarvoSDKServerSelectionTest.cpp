/*
 * Checks how the SDK picks the server base it will talk to, and the small value store beside it.
 * Selection builds two candidate bases from the app id and sends an init request to the first; a
 * failing status leads on to the second, an unusable body at status 200 does not. The outcome
 * shows in the callback, in the domain kept by the shared utils and in the requests the test
 * server received.
 */
#include "ChannelServerSupport.h"

#include "channel/core/YMModelTarvoSDK.h"

#include <gtest/gtest.h>

namespace {

using channeltest::ChannelServerScope;

// result holds either the chosen base or the failed text. reply is optional because an unusable
// answer leaves nothing to hand over.
struct Selection {
    bool done = false;
    std::string result;
    std::optional<nlohmann::json> reply;
};

// Starts a selection on the shared utils and runs the main loop until its callback has come.
// Repeated calls act on the same utils, which the first-open test relies on.
Selection select()
{
    Selection selection;
    TarvoSDKUtils::getSharedInstance().initTarvoSDKRealYM(
        [&](const std::string& result, const std::optional<nlohmann::json>& reply) {
            selection.done = true;
            selection.result = result;
            selection.reply = reply;
        });
    EXPECT_TRUE(ChannelServerScope::runMainUntil([&] { return selection.done; }));
    return selection;
}

// The paths of the init requests the server received, in order.
std::vector<std::string> initPaths(standin::ChannelService& service)
{
    std::vector<std::string> paths;
    // No path is filtered out, so the count equals the number of init attempts only while a test
    // sends no other request.
    for (const auto& request : service.receivedRequests())
        paths.push_back(request["path"]);
    return paths;
}

TEST(TarvoSDKServerSelection, CandidatesCarryTheAppIdUnlessItIsZeroOrMissing)
{
    struct Row {
        nlohmann::json appId;
        std::string part;
    };
    // Text and number forms behave alike: 1234 enters the base either way, while 0 in both forms
    // and a null id leave it out.
    const Row rows[] = { { "1234", "1234" }, { 1234, "1234" }, { "0", "" }, { 0, "" }, { nullptr, "" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.appId.dump());
        ChannelServerScope server({}, row.appId);
        const std::vector<std::string> candidates = TarvoSDKUtils::getSharedInstance().tarvoSDKServerCandidates();
        EXPECT_EQ(candidates, (std::vector<std::string> { server.base(row.part, "TarvoSDKServerUrl2"),
                                  server.base(row.part, "TarvoSDKServerUrl3") }));
    }
}

TEST(TarvoSDKServerSelection, AFailingFirstBaseLeavesTheSecondSelectedWithASignedInitRequest)
{
    ChannelServerScope server;
    // The first base answers 500 and the second is left to the general init answer, so exactly two
    // requests are expected, one for each base.
    server.service().mergeScenario({ { "bases", { { server.basePath("", "TarvoSDKServerUrl2"), { { "status", 500 } } } } },
        { "init", { { "success", 1 }, { "data", { { "enabled", 1 } } } } } });
    const Selection selection = select();
    const std::string second = server.base("", "TarvoSDKServerUrl3");
    EXPECT_EQ(selection.result, second);
    EXPECT_EQ(TarvoSDKUtils::getSharedInstance().TarvoSDKDomain, second);
    ASSERT_TRUE(selection.reply);
    // The stand-in answers the scenario's reply only to a correct sign.
    EXPECT_EQ((*selection.reply)["success"], 1);
    EXPECT_EQ(TarvoSDKUtils::getSharedInstance().ymResTarvoSDKDic, *selection.reply);
    EXPECT_EQ(initPaths(server.service()).size(), 2u);
}

// Status 200 ends the search. When the body then proves unusable, the result is the failed text
// after a single request, whereas the 500 in the test above leads on to the second base.
TEST(TarvoSDKServerSelection, ABadFirstAnswerAtStatus200FailsWithoutTryingTheSecond)
{
    // Empty, not JSON, and JSON that is not an object.
    for (const nlohmann::json& answer : { nlohmann::json { { "body", "" } }, nlohmann::json { { "body", "<html>" } },
             nlohmann::json { { "json", { 1, 2 } } } }) {
        SCOPED_TRACE(answer.dump());
        ChannelServerScope server;
        server.service().mergeScenario({ { "bases", { { server.basePath("", "TarvoSDKServerUrl2"), answer } } } });
        const Selection selection = select();
        EXPECT_EQ(selection.result, tarvoSDKStr("TarvoSDKfailed"));
        EXPECT_FALSE(selection.reply);
        EXPECT_EQ(initPaths(server.service()).size(), 1u);
    }
}

TEST(TarvoSDKServerSelection, WhenEveryBaseFailsTheFirstBaseWithoutAppIdStaysAndOnlyTheFirstAttemptIsAFirstOpen)
{
    ChannelServerScope server({}, "77");
    server.service().mergeScenario({ { "bases", { { server.basePath("77", "TarvoSDKServerUrl2"), { { "status", 500 } } },
                                                     { server.basePath("77", "TarvoSDKServerUrl3"), { { "status", 404 } } } } } });
    Selection selection = select();
    EXPECT_EQ(selection.result, tarvoSDKStr("TarvoSDKfailed"));
    // The requests went to bases containing 77, but the domain left behind is the first base
    // without it, which is not one of the candidates tried.
    EXPECT_EQ(TarvoSDKUtils::getSharedInstance().TarvoSDKDomain, server.base("", "TarvoSDKServerUrl2"));

    // Later selections, even after a failed one, say it is no first open.
    select();
    const nlohmann::json requests = server.service().receivedRequests();
    ASSERT_EQ(requests.size(), 4u);
    const std::string flag = tarvoSDKStr("TarvoSDKIsFirstOpen");
    // Two selections over two bases make four requests, and only the very first carries 1. The
    // second base within the same selection already gets 0, so the flag is used up by the first
    // request and not by a successful selection.
    EXPECT_EQ(requests[0]["fields"][flag], "1");
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_EQ(requests[i]["fields"][flag], "0") << i;
}

TEST(TarvoSDKValueStore, SavingAValueKeepsTheOtherKeysAndANullRemovesIt)
{
    channeltest::ChannelBundleScope bundle;
    YMModelTarvoSDK& store = YMModelTarvoSDK::instance();
    EXPECT_FALSE(store.getTarvoSDKValueByKey("a"));
    store.saveTarvoSDKValueByKey("a", "1");
    store.saveTarvoSDKValueByKey("b", true);
    // Overwrites a after b has been added; b must survive, so a save may not replace the whole
    // store.
    store.saveTarvoSDKValueByKey("a", "2");
    EXPECT_EQ(store.getTarvoSDKValueByKey("a"), nlohmann::json("2"));
    EXPECT_EQ(store.getTarvoSDKValueByKey("b"), nlohmann::json(true));
    // Saving null deletes the key: reading it afterwards gives no value at all, not a JSON null.
    store.saveTarvoSDKValueByKey("b", nullptr);
    EXPECT_FALSE(store.getTarvoSDKValueByKey("b"));
    EXPECT_EQ(store.getTarvoSDKValueByKey("a"), nlohmann::json("2"));
}

} // namespace
