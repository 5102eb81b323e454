/*
 * Follows a reward video from zone configuration through order creation to the ad-network adapter,
 * and the adapter's events back to the app and to the server's action reports. A test adapter is
 * found through a name in the bundle's info and keeps what it is handed; a recording app keeps the
 * events it receives. The adapter registry and the configured zone outlive a test, so the fixture
 * clears both before and after. The adapter must be registered before set-up or a show, or nothing
 * reaches the app.
 */
#include "channel/pay/TarvoSDKAdParams.h"
#include "channel/pay/TarvoSDKRewardAdDelegate.h"
#include "channel/pay/TarvoSDKRewardAdModel.h"
#include "channel/pay/TarvoSDKRewardAdProxy.h"

#include "PayTestSupport.h"

#include "os/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace paytest;

// An ad-network adapter for the tests: it keeps what the channel SDK hands it.
class TestAdapter final : public TarvoSDKRewardAdProxy {
public:
    void doTarvoSDKRewardAdProxyInit(const nlohmann::json& config) override { configs.push_back(config); }
    void showTarvoSDKProxyAdVideo(const std::shared_ptr<TarvoSDKAdParams>& params) override { shown.push_back(params); }
    std::vector<nlohmann::json> configs;
    std::vector<std::shared_ptr<TarvoSDKAdParams>> shown;
};

// Turns each event into a short text, with a payload dumped as compact JSON, so one vector
// comparison checks the kind, order and content of the events together.
class RecordingAdApp final : public TarvoSDKRewardAdDelegate {
public:
    void TarvoSDKRewardWillLoad() override { events.push_back("willLoad"); }
    void TarvoSDKRewardAdDidLoad() override { events.push_back("didLoad"); }
    void TarvoSDKRewardAdDidLoadFail(const nlohmann::json& e) override { events.push_back("loadFail " + e.dump()); }
    void TarvoSDKRewardAdWillShow() override { events.push_back("willShow"); }
    void TarvoSDKRewardAdDidShow() override { events.push_back("didShow"); }
    void TarvoSDKRewardAdshowFail(const nlohmann::json& e) override { events.push_back("showFail " + e.dump()); }
    void TarvoSDKRewardAdStartPlay() override { events.push_back("startPlay"); }
    void TarvoSDKRewardAdDidCilck() override { events.push_back("click"); }
    void TarvoSDKRewardAdWillLeaveApp() override { events.push_back("leave"); }
    void TarvoSDKRewardAdSkip() override { events.push_back("skip"); }
    void TarvoSDKRewardAdDidEndPlay() override { events.push_back("endPlay"); }
    void TarvoSDKRewardADWillClose() override { events.push_back("willClose"); }
    void TarvoSDKRewardAdDidClose() override { events.push_back("didClose"); }
    void TarvoSDKRewardAdDidRewardUserWithReward(const nlohmann::json& r) override { events.push_back("reward " + r.dump()); }
    void TarvoSDKRewardAdDontReward(const nlohmann::json& r) override { events.push_back("noReward " + r.dump()); }
    std::vector<std::string> events;
};

class RewardAdTest : public PayFixture {
protected:
    void SetUp() override
    {
        PayFixture::SetUp();
        TarvoSDKRewardAdProxy::forgetTarvoSDKProxyForTesting();
        // The zone is held in a shared model. A Z100 left by another test would go into the order
        // that is expected to carry no zone.
        TarvoSDKRewardAdModel::instance().ivZoneIdTarvoSDK.reset();
        facade->setRewardAdTarvoSDKDelegate(adApp);
    }
    void TearDown() override
    {
        // The registered factory captures this fixture, so it has to be forgotten before the
        // fixture is destroyed.
        TarvoSDKRewardAdProxy::forgetTarvoSDKProxyForTesting();
        TarvoSDKRewardAdModel::instance().ivZoneIdTarvoSDK.reset();
        PayFixture::TearDown();
    }
    // Names the adapter in the Info and registers its class.
    void useTestAdapter()
    {
        // Starts from a copy of the current info, so the other channel parameters stay as they
        // are.
        nlohmann::json info = foundation::Bundle::mainBundle().infoDictionary();
        info["TarvoSDKParams"]["ProxyParams"] = { { k("TarvoSDKproxyname"), "testnet" } };
        server.bundle().setInfo(info);
        // The class name is a fixed prefix followed by the configured name, here "testnet". The
        // factory returns the fixture's own adapter, which lets the test read what the channel
        // code gave it.
        TarvoSDKRewardAdProxy::registerTarvoSDKProxyClass("TarvoSDKRewardAdProxy_testnet", [this] { return adapter; });
    }
    void showVideo()
    {
        // The zone "game-zone" differs from the configured Z100, which makes it visible which of
        // the two was used.
        facade->showTarvoSDKRewardAdVideo("cp-ad-1", "game-zone", "ext", "5", "gem", "钻石", "r-1", "阿青", "s-3", "三区");
    }

    std::shared_ptr<TestAdapter> adapter = std::make_shared<TestAdapter>();
    std::shared_ptr<RecordingAdApp> adApp = std::make_shared<RecordingAdApp>();
};

TEST_F(RewardAdTest, SetUpOrderShowAndTheActionReportsAfterLoadShowAndClick)
{
    useTestAdapter();
    facade->doTarvoSDKRewardAdInit();
    ASSERT_TRUE(runUntil([&] { return !adapter->configs.empty(); }));
    EXPECT_EQ(adapter->configs[0][k("TarvoSDKjuhezoneid")], "Z100");
    // The facade itself listens to the adapter, so events raised on this delegate take the same
    // path as those of a real network.
    EXPECT_EQ(adapter->delegateTarvoSDKRewardAdProxy(), facade);
    // No zone is known at set-up, so the first request sends an empty one. The request made for
    // the show, checked below, sends the Z100 learned from the first answer.
    EXPECT_EQ(requestsTo("TarvoSDKIvZoneConfig")[0][k("TarvoSDKzone_id")], "");

    showVideo();
    ASSERT_TRUE(runUntil([&] { return !adapter->shown.empty(); }));
    const TarvoSDKAdParams& params = *adapter->shown[0];
    EXPECT_EQ(params.adOidTarvoSDK, "AD1");
    EXPECT_EQ(params.ivZoneIdTarvoSDK, "Z100") << "the configured zone replaces the game's";
    EXPECT_EQ(params.userIdTarvoSDK, "u-100");
    EXPECT_EQ(params.adconfigsTarvoSDK[k("TarvoSDKjuhezoneid")], "Z100");
    const nlohmann::json order = requestsTo("TarvoSDKIvOrdercreate")[0];
    EXPECT_EQ(order[k("TarvoSDKCpOrderId")], "cp-ad-1");
    EXPECT_EQ(order[k("TarvoSDKivzoneid")], "Z100");
    EXPECT_EQ(order[k("TarvoSDKrewardname")], "钻石");
    EXPECT_EQ(requestsTo("TarvoSDKIvZoneConfig")[1][k("TarvoSDKzone_id")], "Z100");

    TarvoSDKRewardAdProxyDelegate& events = *adapter->delegateTarvoSDKRewardAdProxy();
    // The test raises the events itself. Of these six, load, show and click are also reported to
    // the server, which is why three reports are awaited below.
    events.TarvoSDKRewardProxyWillLoad();
    events.TarvoSDKRewardAdProxyDidLoad();
    events.TarvoSDKRewardAdProxyDidShow();
    events.TarvoSDKRewardAdProxyDidCilck();
    events.TarvoSDKRewardAdProxySkip();
    events.TarvoSDKRewardAdProxyDidRewardUserWithReward({ { "amount", 5 } });
    // Checked without a wait: the app has to receive the events during the calls themselves, in
    // the same order.
    EXPECT_EQ(adApp->events, (std::vector<std::string> { "willLoad", "didLoad", "didShow", "click", "skip",
                                 "reward {\"amount\":5}" }));
    ASSERT_TRUE(runUntil([&] { return requestsTo("TarvoSDKIvReportindex").size() == 3; }));
    std::vector<std::string> types;
    for (const auto& report : requestsTo("TarvoSDKIvReportindex")) {
        types.push_back(report[k("TarvoSDKtype")]);
        EXPECT_EQ(report[k("TarvoSDKjuheorderid")], "AD1");
        EXPECT_EQ(report[k("TarvoSDKzone_id")], "Z100");
        // Rebuilds the signed text: four name=value pairs joined by "&", with the secret added
        // directly after the zone, as in "...=Z100" followed by the secret. The sign is the MD5 of
        // that text in hex.
        const std::string text = k("TarvoSDKjuheorderid") + "=AD1&" + k("TarvoSDKpackage_id") + "=1201&" + k("TarvoSDKtype")
            + "=" + types.back() + "&" + k("TarvoSDKzone_id") + "=Z100" + channeltest::kTestSecret;
        EXPECT_EQ(report[k("TarvoSDKsign")], standin::md5Hex(text));
    }
    // Each report is a post of its own, so the server may take them in any order.
    std::vector<std::string> expected { k("TarvoSDKRequestSucc"), k("TarvoSDKShowSucc"), k("TarvoSDKClick") };
    std::sort(types.begin(), types.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(types, expected);
}

TEST_F(RewardAdTest, WithNoAdapterNothingReachesTheApp)
{
    // Capturing starts before set-up so that the message about the missing adapter class is not
    // lost.
    foundation::SystemLogCapture log;
    facade->doTarvoSDKRewardAdInit();
    showVideo();
    // One configuration request comes from set-up and one from the show, so the order and its
    // follow-up still run when there is no adapter to show anything.
    ASSERT_TRUE(runUntil([&] { return requestsTo("TarvoSDKIvZoneConfig").size() == 2; }));
    settle();
    EXPECT_TRUE(adApp->events.empty());
    EXPECT_TRUE(log.contains("TarvoSDK TarvoSDKRewardAdProxy_(null) not exist"));
}

TEST_F(RewardAdTest, AnOrderBeforeAnyConfigurationCarriesNullAndARefusedOrderStops)
{
    useTestAdapter();
    showVideo();
    ASSERT_TRUE(runUntil([&] { return !adapter->shown.empty(); }));
    // Set-up was skipped, so no zone is stored. The order then carries the text "(null)", neither
    // an empty string nor the game's own "game-zone".
    EXPECT_EQ(requestsTo("TarvoSDKIvOrdercreate")[0][k("TarvoSDKivzoneid")], "(null)");

    // The refusal starts only after one successful show, so the counts of 1 at the end belong to
    // that show and the refused one must add nothing.
    server.service().mergeScenario({ { "answers", { { "TarvoSDKIvOrdercreate",
        { { "json", { { k("TarvoSDKsuccess"), false }, { k("TarvoSDKmessage"), "no" } } } } } } } });
    foundation::SystemLogCapture log;
    showVideo();
    // The log line is the sign that the refusal has been handled; a refused order gives the
    // adapter nothing to wait for.
    ASSERT_TRUE(runUntil([&] { return log.contains("TarvoSDK failed ------"); }));
    settle();
    EXPECT_EQ(adapter->shown.size(), 1u);
    EXPECT_EQ(requestsTo("TarvoSDKIvZoneConfig").size(), 1u) << "no configuration request after a refused order";
}

} // namespace
