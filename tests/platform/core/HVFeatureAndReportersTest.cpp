/*
 * Tests the helpers that fetch settings from the server or report to it: feature switches, the
 * sales channel, analytics events and the device id. Where a server is involved, a test sets the
 * replies for a path, starts an asynchronous helper, waits for a visible result and then reads the
 * stored state or the recorded requests. Much of that state is global, such as the user, the
 * keychain and the tracking and analytics singletons, so steps within a test build on each other.
 * The suite names are aliases of one fixture.
 */
#include "PlatformApiTestSupport.h"

#include "platform/core/HVAdEventHelper.h"
#include "platform/core/HVChannerHelper.h"
#include "platform/core/HVFeature.h"
#include "platform/core/HVKeychainHelper.h"
#include "platform/core/HVMobClickHelper.h"
#include "platform/core/HVNetworkHelper.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/Tracking.h"
#include "vendors/analytics/Analytics.h"

namespace platformtest {
namespace {

using HVSwitches = PlatformApiTest;

// Fixes the order of the switches for whole-list comparison; the expected lists below depend on
// it, with bindMobile at index 1 and continuousClick at index 8.
std::vector<bool> switchesOf(const HVFeature& feature)
{
    return { feature.service, feature.bindMobile, feature.changePassword, feature.moreGame, feature.openApp,
        feature.RealName, feature.activityNotice, feature.altAccountManage, feature.continuousClick,
        feature.altAccountRecovery, feature.altAccountSell };
}

TEST_F(HVSwitches, TheServersSwitchesOrTheDefaults)
{
    // Only continuousClick, at index 8, is off by default.
    const std::vector<bool> defaults { true, true, true, true, true, true, true, true, false, true, true };
    std::vector<bool> allOff(11, false);
    std::vector<bool> someOn = allOff;
    someOn[1] = someOn[8] = true;
    // Two outcomes are told apart: when the reply has a usable "open" object, every switch it
    // leaves out is off; when it is refused, malformed or lost, the complete default set applies.
    const struct {
        const char* what;
        nlohmann::json reply;
        bool fromServer;
        std::vector<bool> switches;
    } cases[] = {
        { "a missing switch is off", { { "json", { { "code", 200 }, { "data", { { "open", { { "service", 0 } } } } } } } },
            true, allOff },
        { "switches as numbers and texts",
            { { "json", { { "code", 200 }, { "data", { { "open", { { "bindMobile", "1" }, { "continuousClick", 1 } } } } } } } },
            true, someOn },
        { "refused", { { "json", { { "code", 201 }, { "data", { { "open", nlohmann::json::object() } } } } } }, false, defaults },
        { "no open", { { "json", { { "code", 200 }, { "data", { { "x", 1 } } } } } }, false, defaults },
        { "data that is no object", { { "json", { { "code", 200 }, { "data", "open" } } } }, false, defaults },
        { "transport failure", { { "status", 502 }, { "raw", "" } }, false, defaults },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The explicit array keeps a single reply a list of one, which is the form the replies are
        // given in.
        setReplies("v1/Toolbox/setting", nlohmann::json::array({ row.reply }));
        // Empty means the completion has not run yet, which a plain bool could not tell from a
        // completion that reported false.
        std::optional<bool> fromServer;
        HVFeatureSettingHelper::defaultFeature().startRequestServerFeatureSettingsWithCompletion(
            [&](bool taken) { fromServer = taken; });
        ASSERT_TRUE(waitFor([&] { return fromServer.has_value(); }));
        EXPECT_EQ(*fromServer, row.fromServer);
        // A feature set must exist after a failure too, since the defaults are stored in the same
        // place.
        ASSERT_TRUE(HVFeatureSettingHelper::defaultFeature().feature());
        EXPECT_EQ(switchesOf(*HVFeatureSettingHelper::defaultFeature().feature()), row.switches);
        // Keeps any toast raised by one row from carrying over into the next.
        clearToasts();
    }
    // Comparing the dumped text also pins the order of the parameters and rules out extra ones.
    EXPECT_EQ(requestsTo("v1/Toolbox/setting").back()["parameters"].dump(), R"({"gameId":"123"})");
}

using HVChannelCheck = PlatformApiTest;

TEST_F(HVChannelCheck, TheIdIsSavedAndBecomesTheChannelUntilAUserHasOne)
{
    // The replies are used in turn: the first check gets an empty id, the second the number 12,
    // which is stored as the text "12".
    setReplies("v1/Login/getCpsName", { { { "json", { { "code", 200 }, { "data", { { "cpsid", "" } } } } } },
                                          { { "json", { { "code", 200 }, { "data", { { "cpsid", 12 } } } } } } });
    HVChannerHelper::sendChannelCheckRequest();
    ASSERT_TRUE(waitFor([&] { return requestsTo("v1/Login/getCpsName").size() == 1; }));
    // A request sent after the check was answered; its reply comes after.
    bool marker = false;
    HVNetworkHelper::requestNoticeWithParameters({}, [&](bool, int, const std::string&, const nlohmann::json&,
                                                         const nlohmann::json&) { marker = true; });
    // Nothing signals that an empty id was ignored, so the later reply serves as the point from
    // which "not saved" can be checked.
    ASSERT_TRUE(waitFor([&] { return marker; }));
    EXPECT_FALSE(HVChannerHelper::isChannelSaved());
    EXPECT_EQ(HVConfigure::chanelName(), "cps001");

    HVChannerHelper::sendChannelCheckRequest();
    ASSERT_TRUE(waitFor([] { return HVChannerHelper::isChannelSaved(); }));
    EXPECT_EQ(HVUserDefault::hv_objectForKey("channelSavedKey"), "12");
    EXPECT_EQ(HVConfigure::chanelName(), "12");

    auto user = std::make_shared<HVUserInfo>();
    user->cpsName = "u9";
    HVGlobal::global().setUserInfo(user);
    // Having a user is not enough: while login is only being requested the saved channel still
    // counts, and the user's own takes over once verified or in game.
    const std::pair<HVLoginState, const char*> states[] = {
        { HVLoginStateRequesting, "12" }, { HVLoginStateVerified, "u9" }, { HVLoginStateInGame, "u9" } };
    for (const auto& [state, channel] : states) {
        HVGlobal::global().setLoginState(state);
        EXPECT_EQ(HVConfigure::chanelName(), channel) << state;
    }
    // A name of blanks counts as none, so the saved channel returns although the state is still in
    // game. The change is seen without setting the user again because the object is shared.
    user->cpsName = " ";
    EXPECT_EQ(HVConfigure::chanelName(), "12");

    HVGlobal::global().setLoginState(HVLoginStateLoggedOut);
    // An amount that is not given is still sent, as an empty text.
    HVAdEventHelper::sendEventWithType("pay", std::nullopt);
    ASSERT_TRUE(waitFor([&] { return requestsTo("v1/DataStream/report").size() == 1; }));
    EXPECT_EQ(requestsTo("v1/DataStream/report")[0]["parameters"].dump(),
        R"({"idfa":"","gameId":"123","cpsName":"12","deviceType":"iOS","caid":"","money":"","event":"pay"})");
}

using HVAnalyticsEvents = PlatformApiTest;

TEST_F(HVAnalyticsEvents, EventsCarryTheCommonAndTheirOwnAttributes)
{
    vendors::analytics::Analytics& analytics = vendors::analytics::Analytics::shared();
    // The recorder is shared by the whole process, so it is emptied here for the counts below to
    // hold, and again at the end for later tests.
    analytics.reset();
    // Stored before any event is sent, so that the common attributes carry a known device id.
    ASSERT_TRUE(HVKeychainHelper::storedImei("DEVICE-1"));
    auto user = std::make_shared<HVUserInfo>();
    user->username = "zoe";
    HVGlobal::global().setUserInfo(user);

    HVMobClickHelper::startAnalytics();
    HVMobClickHelper::sendClickEventSmallAccount(std::nullopt);
    HVMobClickHelper::sendClickEventPay("", "alipay", std::nullopt, "gem", "r1", "s1");
    HVMobClickHelper::sendClickEventFirstPay("T9", "wx", "6", "gem", "r1", "s1");

    ASSERT_EQ(analytics.starts().size(), 1u);
    EXPECT_EQ(analytics.starts()[0].appKey, foundation::Settings::shared().stringForKey("platform.analyticsKey"));
    EXPECT_EQ(analytics.starts()[0].channel, "cps001");
    using A = vendors::analytics::Analytics::Attributes;
    const A common { { "userName", "zoe" }, { "chanelId", "cps001" }, { "imei", "DEVICE-1" } };
    // Adds the common attributes to an event's own. Because whole maps are compared, an unexpected
    // extra attribute fails the test too.
    auto with = [&](A more) {
        more.insert(common.begin(), common.end());
        return more;
    };
    const auto events = analytics.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "active");
    EXPECT_EQ(events[0].attributes, with({ { "gameId", "123" }, { "appId", "77" }, { "nickName", "" } }));
    EXPECT_EQ(events[1].name, "pay");
    // The two missing values differ: the absent amount is sent as an empty text, while the empty
    // order number is left out altogether.
    EXPECT_EQ(events[1].attributes, with({ { "payMethod", "alipay" }, { "money", "" }, { "productName", "gem" },
                                        { "roleId", "r1" }, { "serviceId", "s1" } }));
    EXPECT_EQ(events[2].name, "firstpay");
    EXPECT_EQ(events[2].attributes.at("orderNumber"), "T9");
    analytics.reset();
}

using HVDeviceId = PlatformApiTest;

TEST_F(HVDeviceId, TheDeviceIdIsMadeOnceAndActiveIsReportedUnlessItIsTheAdvertisingId)
{
    using Status = foundation::TrackingAuthorizationStatus;
    // An id already stored wins. Otherwise the advertising identifier is used if tracking is
    // allowed and it is not all zeros, and failing that a new UUID is made. Only the row that
    // takes over the advertising identifier expects no "active" event.
    const struct {
        const char* what;
        std::optional<std::string> existing;
        Status answer;
        std::string identifier;
        // The id expected; "UUID" for a new one.
        std::string id;
        size_t activeEvents;
    } cases[] = {
        { "tracking refused", std::nullopt, Status::Denied, "6D92078A-8246-4BA4-AE5B-76104861E7DC", "UUID", 1 },
        { "tracking allowed", std::nullopt, Status::Authorized, "6D92078A-8246-4BA4-AE5B-76104861E7DC",
            "6D92078A-8246-4BA4-AE5B-76104861E7DC", 0 },
        { "all-zero identifier", std::nullopt, Status::Authorized, foundation::Tracking::kZeroIdentifier, "UUID", 1 },
        { "id already stored", "KEPT-ID", Status::Authorized, "6D92078A-8246-4BA4-AE5B-76104861E7DC", "KEPT-ID", 1 },
    };
    foundation::Tracking& tracking = foundation::Tracking::shared();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        (void)HVKeychainHelper::deleteImei();
        // The id of the previous row was deleted above, so a row without an existing one starts
        // from an empty keychain.
        if (row.existing) {
            ASSERT_TRUE(HVKeychainHelper::storedImei(*row.existing));
        }
        // Goes back to undetermined for each row, so that the prompt answer set next decides and
        // not the outcome of the row before.
        tracking.setTrackingAuthorizationStatus(Status::NotDetermined);
        tracking.setPromptAnswer(row.answer);
        tracking.setDeviceAdvertisingIdentifier(row.identifier);
        // Reports pile up over the rows, so this count is also the index of the row's first
        // report. Starting from none, the rows add 2, 1, 2 and 2, which makes the counts before
        // them 0, 2, 3 and 5.
        const size_t before = requestsTo("v1/DataStream/report").size();

        HVConfigure::storagedImei();
        ASSERT_TRUE(waitFor([] { return HVConfigure::imei().has_value(); }));
        // A request sent after the device id settled, answered once the
        // report (if any) has gone out.
        bool answered = false;
        HVAdEventHelper::sendEventWithType("marker", "");
        ASSERT_TRUE(waitFor([&] {
            const auto reports = requestsTo("v1/DataStream/report");
            answered = !reports.empty() && reports.back()["parameters"]["event"] == "marker";
            // The marker being last is not enough; the number must also cover the expected
            // "active" event.
            return answered && reports.size() >= before + 1 + row.activeEvents;
        }));
        const auto reports = requestsTo("v1/DataStream/report");
        // The wait only proves that enough reports came; the exact difference shows there was no
        // surplus one.
        EXPECT_EQ(reports.size() - before, row.activeEvents + 1);
        if (row.activeEvents == 1) {
            EXPECT_EQ(reports[before]["parameters"]["event"], "active");
            EXPECT_EQ(reports[before]["parameters"]["money"], "");
            // The report's "idfa" field carries the settled device id, whether that was newly made
            // or already stored.
            EXPECT_EQ(reports[before]["parameters"]["idfa"], *HVConfigure::imei());
        }
        if (row.id == "UUID") {
            EXPECT_TRUE(foundation::isUuidText(*HVConfigure::imei())) << *HVConfigure::imei();
            // An advertising identifier can have the form of a UUID too, so the check above would
            // not notice one that was merely copied.
            EXPECT_NE(*HVConfigure::imei(), row.identifier);
        } else {
            EXPECT_EQ(HVConfigure::imei(), row.id);
        }
    }
    // Tracking is a process-wide singleton, so later tests get it back undetermined and with a
    // refusing prompt.
    tracking.setTrackingAuthorizationStatus(Status::NotDetermined);
    tracking.setPromptAnswer(Status::Denied);
}

} // namespace
} // namespace platformtest
