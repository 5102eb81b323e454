/*
 * Checks the values the utils object gathers about app and device: package id, advertising and
 * keychain ids, install marker, times, network, carrier, and the field groups built from them.
 * Most tests set up one of the sources it reads, such as info values, device, tracking state,
 * reachability, clock or time zone, then call a getter and compare. A test that needs info values
 * or texts from the string table creates its ChannelBundleScope first. Several sources are shared
 * by the whole process, so tests that change the system version, tracking, network flags, carrier,
 * clock or zone put them back at the end.
 */
#include "channel/core/TarvoSDKUtils.h"

#include "ChannelTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/Device.h"
#include "os/foundation/PropertyList.h"
#include "os/foundation/Reachability.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/Tracking.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

namespace {

using namespace std::chrono_literals;
using channeltest::ChannelBundleScope;

// The package id is a number here, while the getter gives it as the text "1201". Both the id and
// the landscape flag sit inside the nested TarvoSDKParams object.
const nlohmann::json kInfo = {
    { "CFBundleIdentifier", "com.example.game" },
    { "CFBundleDisplayName", "游戏" },
    { "CFBundleShortVersionString", "2.3.0" },
    { "CFBundleVersion", "230" },
    { "TarvoSDKParams", { { "TarvoSDK_GamePackageId", 1201 }, { "TarvoSDK_landscape", true } } },
};

TEST(TarvoSDKUtils, ThePackageIdFallsBackToTheInfoValueAndKeepsIt)
{
    ChannelBundleScope bundle(kInfo);
    TarvoSDKUtils utils;
    // An empty id counts as not set, so the getter takes the one from the info values.
    utils.TarvoSDKSetPackageIdUtils("");
    EXPECT_EQ(utils.getTarvoSDKInfoPlist_PackageId(), "1201");
    // The getter also stores what it found, so a plain read changes the object.
    EXPECT_EQ(utils.TarvoSDKPackageID, "1201");
    // An id set explicitly wins over the info value. The numeric app id 5 becomes the text "5",
    // and a null secret becomes the text "(null)".
    utils.TarvoSDKSetNewParamsUtils("77", 5, nullptr);
    EXPECT_EQ(utils.getTarvoSDKInfoPlist_PackageId(), "77");
    EXPECT_EQ(utils.TarvoSDKAppID, "5");
    EXPECT_EQ(utils.AppSecretTarvoSDK, "(null)");
    EXPECT_TRUE(utils.getTarvoSDKInfoPlist_Landscape());

    bundle.setInfo(nlohmann::json::object());
    // A new object is needed, because the first one holds an id by now and would not look at the
    // info values again.
    TarvoSDKUtils withoutInfo;
    // With no id anywhere the answer is the text "(null)", not an empty string, so a caller cannot
    // detect the case by testing for emptiness.
    EXPECT_EQ(withoutInfo.getTarvoSDKInfoPlist_PackageId(), "(null)");
    EXPECT_FALSE(withoutInfo.getTarvoSDKInfoPlist_Landscape());
}

TEST(TarvoSDKUtils, TheCpChannelIdIsOneUntilTheInitAnswerGivesOne)
{
    ChannelBundleScope bundle;
    TarvoSDKUtils utils;
    EXPECT_EQ(utils.getTarvoSDKCpChannelId(), "1");
    // The answer's nested objects exist here but lack the channel id, which must give the same
    // default as having no answer at all.
    utils.ymResTarvoSDKDic = { { tarvoSDKStr("TarvoSDKcpchannelinfo"), { { tarvoSDKStr("TarvoSDKdata"), nlohmann::json::object() } } } };
    EXPECT_EQ(utils.getTarvoSDKCpChannelId(), "1");
    utils.ymResTarvoSDKDic[tarvoSDKStr("TarvoSDKcpchannelinfo")][tarvoSDKStr("TarvoSDKdata")][tarvoSDKStr("TarvoSDKCpChannelId")] = 42;
    EXPECT_EQ(utils.getTarvoSDKCpChannelId(), "42");
}

TEST(TarvoSDKUtils, TrackingIsAskedFromTheMinimumVersionComparedPartByPart)
{
    struct Row {
        const char* system;
        const char* minimum;
        bool ask;
    };
    // 14.10 against 14.9 compares 10 with 9 as numbers; compared as text it would come out the
    // other way round. A part that is absent counts as 0, so 14.5 equals 14.5.0 and 14 is below
    // 14.0.1. Equal versions do ask.
    const Row rows[] = {
        { "14.10", "14.9", true },
        { "14.9", "14.10", false },
        { "14.5", "14.5", true },
        { "14.5", "14.5.0", true },
        { "14", "14.0.1", false },
        { "15.0", "14.9.9", true },
        { "16.0", "17", false },
    };
    foundation::Device& device = foundation::Device::current();
    // The device object is shared, so its version is saved here and put back after the loop.
    const std::string saved = device.systemVersion();
    TarvoSDKUtils utils;
    for (const Row& row : rows) {
        device.setSystemVersion(row.system);
        EXPECT_EQ(utils.needRequestTarvoSDKTrackingAuthorization(row.minimum), row.ask)
            << row.system << " against " << row.minimum;
    }
    device.setSystemVersion(saved);
}

TEST(TarvoSDKUtils, TheAdvertisingIdIsGivenOnlyWhenTrackingIsAllowed)
{
    ChannelBundleScope bundle;
    const std::string id = "6D92078A-8246-4BA4-AE5B-76104861E7DC";
    const std::string zero = tarvoSDKStr("TarvoSDKIdfaZero");
    using Status = foundation::TrackingAuthorizationStatus;
    struct Row {
        const char* name;
        std::optional<std::string> minimum;
        Status answer;
        bool trackingEnabled;
        int prompts;
        std::string identifier;
    };
    // Once the minimum version is reached, the prompt's answer decides: the refused row gives the
    // zero id although tracking is switched on. Below the minimum, as with 99.0, there is no
    // prompt and the tracking switch decides. An empty or absent minimum brings no prompt either.
    const Row rows[] = {
        { "authorised at the prompt", "14.5", Status::Authorized, false, 1, id },
        { "refused at the prompt", "14.5", Status::Denied, true, 1, zero },
        { "older system, tracking on", "99.0", Status::Authorized, true, 0, id },
        { "older system, tracking off", "99.0", Status::Authorized, false, 0, zero },
        { "empty minimum version", "", Status::Authorized, false, 0, zero },
        { "no minimum version", std::nullopt, Status::Authorized, false, 0, zero },
    };
    foundation::Tracking& tracking = foundation::Tracking::shared();
    tracking.setDeviceAdvertisingIdentifier(id);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row's answer would otherwise stand, and the system asks only while the
        // status is undetermined.
        tracking.setTrackingAuthorizationStatus(Status::NotDetermined);
        tracking.setPromptAnswer(row.answer);
        tracking.setAdvertisingTrackingEnabled(row.trackingEnabled);
        // The counter runs on over all rows, so only the difference belongs to this one.
        const int promptsBefore = tracking.promptsShown();
        TarvoSDKUtils utils;
        std::optional<nlohmann::json> result;
        utils.initTarvoSDKIDFA(row.minimum, [&](const nlohmann::json& answer) { result = answer; });
        if (row.prompts > 0) {
            // The run loop has not turned since the request, so the answer cannot have arrived and
            // the zero id stands in for it.
            EXPECT_EQ(utils.getTarvoSDKIdfa(), zero) << "before the prompt is answered";
        }
        // The callback writes to result through a reference, so the row waits until it has come
        // before the locals go out of scope.
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return result.has_value(); }, 10s));
        EXPECT_EQ(tracking.promptsShown() - promptsBefore, row.prompts);
        EXPECT_EQ(utils.getTarvoSDKIdfa(), row.identifier);
        // The code is "0" in every row, a refusal included; only the message tells the cases
        // apart, by carrying the real or the zero id.
        const nlohmann::json expected = { { tarvoSDKStr("TarvoSDKcode"), "0" }, { tarvoSDKStr("TarvoSDKmessage"), row.identifier } };
        EXPECT_EQ(*result, expected);
    }
    tracking.setTrackingAuthorizationStatus(Status::NotDetermined);
    tracking.setPromptAnswer(Status::Denied);
    tracking.setAdvertisingTrackingEnabled(false);
}

TEST(TarvoSDKUtils, TheKeychainIdsSurviveARestartAndTheVendorIdIsTheDevices)
{
    ChannelBundleScope bundle;
    std::optional<std::string> vendorId;
    std::optional<std::string> uuid;
    {
        TarvoSDKUtils utils;
        vendorId = utils.getTarvoSDKIdfv();
        uuid = utils.getTarvoSDKUUID();
    }
    ASSERT_TRUE(vendorId && uuid);
    EXPECT_EQ(*vendorId, foundation::Device::current().identifierForVendor());
    // The UUID must be a value of its own, not a copy of the vendor id.
    EXPECT_NE(*uuid, *vendorId);
    TarvoSDKUtils restarted;
    EXPECT_EQ(restarted.getTarvoSDKIdfv(), vendorId);
    EXPECT_EQ(restarted.getTarvoSDKUUID(), uuid);
}

TEST(TarvoSDKUtils, TheInstallMarkerIsSetOnlyByEntryOneAndASaveDropsOtherEntries)
{
    ChannelBundleScope bundle(kInfo);
    TarvoSDKUtils utils;
    // The marker is a property list in Documents named after the package id, which here comes from
    // the info values since none was set.
    const std::string path = foundation::documentsDirectory() + "/1201" + tarvoSDKStr("TarvoSDKPlistType");
    const std::string entry = tarvoSDKStr("TarvoSDKInstallLow");
    // No file has been written yet, and that counts as not installed.
    EXPECT_FALSE(utils.checkTarvoSDKInstalled());
    struct Row {
        nlohmann::json marker;
        bool installed;
    };
    // The entry counts as 1 whether stored as text or as a number. Any other value, or a list
    // without the entry, means not installed.
    const Row rows[] = {
        { { { entry, "1" } }, true },
        { { { entry, 1 } }, true },
        { { { entry, "2" } }, false },
        { { { entry, 0 } }, false },
        { { { "other", "1" } }, false },
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(foundation::writePropertyList(path, row.marker));
        EXPECT_EQ(utils.checkTarvoSDKInstalled(), row.installed) << row.marker.dump();
    }
    // The old file holds a 0 and a foreign entry. After the save the list equals the single entry,
    // so the file is written anew, not merged.
    ASSERT_TRUE(foundation::writePropertyList(path, { { entry, "0" }, { "other", "kept?" } }));
    utils.saveTarvoSDKInstalledFlag();
    EXPECT_EQ(foundation::readPropertyList(path), nlohmann::json({ { entry, "1" } }));
    EXPECT_TRUE(utils.checkTarvoSDKInstalled());

    // A package id that is not a file name never leads out of Documents.
    utils.TarvoSDKSetPackageIdUtils("../escaped");
    utils.saveTarvoSDKInstalledFlag();
    EXPECT_FALSE(utils.checkTarvoSDKInstalled());
    // Seen from Documents, ../escaped would land one level up in the home directory, so that is
    // where the file must not appear.
    EXPECT_FALSE(std::filesystem::exists(foundation::homeDirectory() + "/escaped" + tarvoSDKStr("TarvoSDKPlistType")));
}

TEST(TarvoSDKUtils, TheTimestampRoundsToTheNearestSecond)
{
    const auto whole = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    struct Row {
        std::chrono::milliseconds past;
        const char* text;
    };
    // 600 ms past the second rounds up to the next one, 400 ms rounds down, and a whole second
    // stays as it is. Plain truncation would fail the first row.
    for (const Row& row : { Row { 600ms, "1700000001" }, Row { 400ms, "1700000000" }, Row { 0ms, "1700000000" } }) {
        foundation::ManualClock clock(std::chrono::steady_clock::now(), whole + row.past);
        foundation::setClock(&clock);
        EXPECT_EQ(TarvoSDKUtils().getTarvoSDKTimestamp(), row.text) << row.past.count() << " ms";
        // The clock is a local of the loop body, so it is taken out before it is destroyed.
        foundation::setClock(nullptr);
    }
}

TEST(TarvoSDKUtils, TheNetworkTypeNamesNoneWiFiAndCellular)
{
    ChannelBundleScope bundle;
    struct Row {
        foundation::ReachabilityFlags flags;
        const char* tableKey;
    };
    // The cellular flag comes on top of the reachable one, so it has to be examined before a
    // reachable network is called Wi-Fi.
    const Row rows[] = {
        { 0, "TarvoSDKNotReachable" },
        { foundation::kReachabilityReachable, "TarvoSDKWifi" },
        { foundation::kReachabilityReachable | foundation::kReachabilityIsWWAN, "TarvoSDK34G" },
    };
    TarvoSDKUtils utils;
    for (const Row& row : rows) {
        foundation::ReachabilitySource::shared().setFlags(row.flags);
        EXPECT_EQ(utils.getTarvoSDKNetworktype(), tarvoSDKStr(row.tableKey)) << row.tableKey;
    }
    // Ends the override, so that later tests see the machine's own network state again.
    foundation::ReachabilitySource::shared().detectFromSystem();
}

TEST(TarvoSDKUtils, TheFieldGroupsCarryTheDeviceAndAppAndLeaveAbsentValuesOut)
{
    ChannelBundleScope bundle(kInfo);
    foundation::Device::current().setSubscriberCellularProvider(foundation::CellularProvider { "中国移动", "460", "00", "cn" });
    TarvoSDKUtils utils;
    nlohmann::json form;
    utils.addTarvoSDKSignedDeviceFields(form);
    // The counts here and below pin the size of each group: adding a field to one means changing
    // its number.
    EXPECT_EQ(form.size(), 9u) << form.dump();
    EXPECT_EQ(form[tarvoSDKStr("TarvoSDKpackage_id")], "1201");
    EXPECT_EQ(form[tarvoSDKStr("TarvoSDKplatform")], "1");
    // The imei field is sent with an empty value, unlike the channel version below, whose key is
    // left out entirely.
    EXPECT_EQ(form[tarvoSDKStr("TarvoSDKimei")], "");
    EXPECT_EQ(form[tarvoSDKStr("TarvoSDKidfv")], foundation::Device::current().identifierForVendor());

    nlohmann::json client;
    utils.addTarvoSDKClientFields(client);
    // Without a loaded branch there is no channel SDK version to send.
    EXPECT_FALSE(client.contains(tarvoSDKStr("TarvoSDKChannelVersion")));
    EXPECT_EQ(client.size(), 8u) << client.dump();
    EXPECT_EQ(client[tarvoSDKStr("TarvoSDKbundleid")], "com.example.game");
    EXPECT_EQ(client[tarvoSDKStr("TarvoSDKappname")], "游戏");
    EXPECT_EQ(client[tarvoSDKStr("TarvoSDKNetIsp")], "中国移动");

    // A name alone is not enough: a provider whose codes are empty is reported as no carrier.
    foundation::Device::current().setSubscriberCellularProvider(foundation::CellularProvider { "Carrier", "", "", "" });
    EXPECT_EQ(utils.getTarvoSDKNetIsp(), tarvoSDKStr("TarvoSDKNoCarrier"));
    foundation::Device::current().setSubscriberCellularProvider(std::nullopt);
}

} // namespace

namespace {

TEST(TarvoSDKUtils, TimeTextsUseTheCalendarYearOfTheLocalTime)
{
    ChannelBundleScope bundle;
    const char* savedZone = std::getenv("TZ");
    // Copied at once, since setenv may invalidate the pointer from getenv. Later the pointer only
    // tells whether the variable was set at all.
    const std::string saved = savedZone ? savedZone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Monday 30 December 2024 lies in the first week of 2025.
    const auto wall = std::chrono::system_clock::time_point(std::chrono::seconds(1735574645)); // 16:04:05 UTC
    foundation::ManualClock clock(std::chrono::steady_clock::now(), wall);
    foundation::setClock(&clock);
    TarvoSDKUtils utils;
    // A week-based year in the format would print 2025 for this date.
    EXPECT_EQ(utils.getTarvoSDKTimeFormate(), "2024-12-30 16:04:05");
    // In spite of its name the method gives the hour, 16, and not the day of the month, 30.
    EXPECT_EQ(utils.getTarvoSDKTimeDay(), 16);
    foundation::setClock(nullptr);
    // An absent TZ is not the same as an empty one, so the variable is removed if it was not there
    // before.
    if (savedZone)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(TarvoSDKUtils, Md5IsLowerCaseHexOfTheTextUpToItsFirstZeroByte)
{
    EXPECT_EQ(TarvoSDKUtils::TarvoSDKMd5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The explicit length 7 keeps the zero byte and the text after it in the string; without it
    // the constructor would stop at "abc" and the case would test nothing new. The digest covers
    // the first 3 bytes only.
    EXPECT_EQ(TarvoSDKUtils::TarvoSDKMd5(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
