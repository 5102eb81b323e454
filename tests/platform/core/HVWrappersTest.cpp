/*
 * Drives the static wrappers for the keychain, user defaults, logging and notifications, and
 * checks what they return, store, log or deliver. Their state is shared by the whole process, so
 * four of the tests first build a SandboxScope, which gives them an empty home and resets the
 * defaults and notifications when it is destroyed. The log test has no sandbox and must switch the
 * log off again itself. SystemLogCapture collects the lines written during its lifetime.
 */
#include "platform/core/HVKeychainHelper.h"
#include "platform/core/HVLogManager.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVUserDefault.h"

#include "PlatformCoreTestSupport.h"

#include "os/foundation/Keychain.h"
#include "os/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(HVKeychainHelper, SavedPasswordsListInTheOrderSavedWithoutTheDeviceId)
{
    platformtest::SandboxScope sandbox;
    EXPECT_TRUE(HVKeychainHelper::accountsForPassword().empty());
    // Stored ahead of the accounts in the same keychain, so a list that failed to leave it out
    // would differ from the expected one.
    ASSERT_TRUE(HVKeychainHelper::storedImei("device-uuid"));
    // These names are in neither ascending nor descending order, so a sorted list would fail the
    // check below.
    for (const char* account : { "zoe_001", "13800138000", "abc_123" })
        ASSERT_TRUE(HVKeychainHelper::setPassword(std::string("pw-") + account, account));
    // Saving an account again replaces its password but keeps its place: 13800138000 stays second
    // and is not listed twice.
    ASSERT_TRUE(HVKeychainHelper::setPassword("changed", "13800138000"));

    EXPECT_EQ(HVKeychainHelper::accountsForPassword(),
        (std::vector<std::string> { "zoe_001", "13800138000", "abc_123" }));
    EXPECT_EQ(HVKeychainHelper::passwordForAccount("13800138000"), "changed");
    EXPECT_EQ(HVKeychainHelper::imei(), "device-uuid");
    EXPECT_TRUE(HVKeychainHelper::deletePasswordForAccount("zoe_001"));
    EXPECT_FALSE(HVKeychainHelper::passwordForAccount("zoe_001"));
    EXPECT_EQ(HVKeychainHelper::accountsForPassword(), (std::vector<std::string> { "13800138000", "abc_123" }));
}

TEST(HVKeychainHelper, ADamagedKeychainReadsEmptyAndIsKeptAside)
{
    platformtest::SandboxScope sandbox;
    ASSERT_TRUE(HVKeychainHelper::setPassword("pw", "player_1"));
    const std::string folder = foundation::Keychain::shared().folder();
    // The temporary stream closes at the end of this statement, so the damaged bytes are on disk
    // before the next read.
    std::ofstream(folder + "/" + foundation::Keychain::kItemsFileName, std::ios::trunc) << "not sealed at all";

    foundation::SystemLogCapture log;
    EXPECT_TRUE(HVKeychainHelper::accountsForPassword().empty());
    EXPECT_FALSE(HVKeychainHelper::passwordForAccount("player_1"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + foundation::Keychain::kDamagedFileName));
    EXPECT_TRUE(log.contains("ERROR"));
    // The stored password is "pw", and no logged line may contain it, even inside a longer word.
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("pw"), std::string::npos) << line;
}

TEST(HVUserDefault, MissingKeysAndObjectsChangeNothing)
{
    platformtest::SandboxScope sandbox;
    HVUserDefault::hv_setObject("1", "hovanesdk.agreement");
    // Neither a null object nor an empty key may disturb the "1" stored above; a null does not act
    // as a removal.
    HVUserDefault::hv_setObject(nullptr, "hovanesdk.agreement");
    HVUserDefault::hv_setObject("x", "");
    EXPECT_EQ(HVUserDefault::hv_objectForKey("hovanesdk.agreement"), "1");
    EXPECT_TRUE(HVUserDefault::hv_objectForKey("").is_null());
    HVUserDefault::hv_setBool(true, "HV_RemindMotion");
    EXPECT_TRUE(HVUserDefault::hv_boolForKey("HV_RemindMotion"));
    EXPECT_FALSE(HVUserDefault::hv_boolForKey("missing"));

    HVUserDefault::hv_removeObjectForKey("hovanesdk.agreement");
    EXPECT_TRUE(HVUserDefault::hv_objectForKey("hovanesdk.agreement").is_null());
    // A second store over the same suite stands for the next launch: the removal and the flag must
    // both have reached the file, the flag as a boolean.
    foundation::UserDefaults restarted(platformtest::SandboxScope::kSuite);
    EXPECT_TRUE(restarted.objectForKey("hovanesdk.agreement").is_null());
    EXPECT_EQ(restarted.objectForKey("HV_RemindMotion"), true);
}

TEST(HVLogManager, TheFramedLineIsWrittenOnlyWhileTheLogIsOn)
{
    foundation::SystemLogCapture log;
    // Relies on the log being off when the test starts.
    HVLogManager::customLogWithFunction("-[HVNetworkHelper post]", 12, "quiet");
    EXPECT_TRUE(log.lines().empty());

    HVLogManager::setLogEnable(true);
    EXPECT_TRUE(HVLogManager::getLogEnable());
    HVLogManager::customLogWithFunction("-[HVNetworkHelper post]", 12, "v1/login {\"code\":1}");
    HVLogManager::setLogEnable(false);
    HVLogManager::customLogWithFunction("-[HVNetworkHelper post]", 13, "after");

    // Comparing the whole list proves that just the middle call was written, and as one entry
    // despite its line breaks. The spelling "begain" is part of the expected text.
    EXPECT_EQ(log.lines(), std::vector<std::string> {
        "[HovaneSDKLog - begain \n -[HVNetworkHelper post][line: 12]（日志输出：）\n\nv1/login {\"code\":1} \n\n HovaneSDKLog - end]" });
}

TEST(HVNotification, AnObserverLosesAllItsRegistrationsAtOnceAndReceivesPostedObjects)
{
    platformtest::SandboxScope sandbox;
    // Observers are told apart by address; the values of these integers play no part.
    int observer = 0;
    int other = 0;
    std::vector<std::string> heard;
    auto record = [&](const foundation::Notification& n) { heard.push_back(n.name); };
    for (const char* name : { HVNotification_BindMobile, HVNotification_chatView_show, HVNotification_VoiceRoomList_Refresh })
        HVNotification::registerNotification(name, &observer, record);
    HVNotification::registerNotification(HVNotification_BindMobile, &other, record);
    EXPECT_EQ(HVNotification::registrationCount(&observer), 3u);

    HVNotification::unRegisterAllNotificationObserver(&observer);
    EXPECT_EQ(HVNotification::registrationCount(&observer), 0u);
    for (const char* name : { HVNotification_BindMobile, HVNotification_chatView_show, HVNotification_VoiceRoomList_Refresh })
        HVNotification::postNotificationName(name);
    EXPECT_EQ(heard, std::vector<std::string> { HVNotification_BindMobile }) << "only the other observer hears";

    int64_t status = -1;
    // any_cast needs the exact type posted, so the post below spells out int64_t; a plain 2 would
    // be an int and make the cast throw.
    HVNotification::registerNotification("ImKitNotification_TIMUserStatusListener", &observer,
        [&](const foundation::Notification& n) { status = std::any_cast<int64_t>(n.object); });
    HVNotification::postNotificationName("ImKitNotification_TIMUserStatusListener", int64_t { 2 });
    EXPECT_EQ(status, 2);

    // Filtering on an object hears only that object's posts.
    int monitor = 0;
    int posts = 0;
    HVNotification::registerNotification("reachability", &observer, [&](const foundation::Notification&) { ++posts; },
        &monitor);
    // Of the three posts, one carries the monitor's address, one another address and one no
    // object, so the count ends at 1.
    HVNotification::postNotificationName("reachability", static_cast<const void*>(&monitor));
    HVNotification::postNotificationName("reachability", static_cast<const void*>(&other));
    HVNotification::postNotificationName("reachability");
    EXPECT_EQ(posts, 1);
    // Removes this one name; the status listener registered earlier remains, hence a count of 1.
    HVNotification::unRegisterNotification("reachability", &observer);
    EXPECT_EQ(HVNotification::registrationCount(&observer), 1u);
}

} // namespace
