/*
 * Joins the IM SDK to the platform: it keeps the user's identity and profile, and turns the SDK's
 * callbacks into posts on the notification center, handing new messages to HVLoginRoute as well.
 * setupWithAppId comes before login, as it initialises the SDK and registers this object as
 * listener. A successful login then starts the reading of the own profile, whose answer fills the
 * nickname and the face URL later.
 */
#include "platform/im_chat/ImKitEntry.h"

#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVLoginRoute.h"
#include "platform/im_chat/ImKitEntryInfo.h"

#include "vendors/im/kit/InputFaceGroups.h"
#include "vendors/im/kit/ImKitToast.h"

#include "os/foundation/NotificationCenter.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <any>
#include <filesystem>

using vendors::im::V2TIMManager;

ImKitEntry::ImKitEntry()
{
    const std::string home = foundation::homeDirectory();
    for (const char* folder : { "/Documents/com_tencent_imsdk_data/image/", "/Documents/com_tencent_imsdk_data/video/",
             "/Documents/com_tencent_imsdk_data/voice/", "/Documents/com_tencent_imsdk_data/file/",
             "/Documents/com_tencent_imsdk_data/" }) {
        // A folder that cannot be made shows when a page writes into it.
        std::error_code ignored;
        // The overload with an error code does not throw a filesystem error, so one failing folder
        // does not stop the others. Missing parents are made too, so the list's order is free.
        std::filesystem::create_directories(home + folder, ignored);
    }
}

ImKitEntry& ImKitEntry::sharedInstance()
{
    // Made at the first call and kept until the program ends, so the plain this given to the SDK
    // as listener and held by its callbacks does not dangle meanwhile.
    static ImKitEntry entry;
    return entry;
}

void ImKitEntry::setEnableToast(bool enable)
{
    m_enableToast = enable;
    vendors::im::ImKitToast::setEnabled(enable);
}

void ImKitEntry::setupWithAppId(int32_t appId, int logLevel)
{
    m_sdkAppId = static_cast<uint32_t>(appId);
    // The kit's own emoji, named from its string table, which the bundle
    // holds only once the app has started.
    if (m_config.faceGroups.empty())
        m_config.faceGroups = vendors::im::defaultFaceGroups();
    vendors::im::V2TIMSDKConfig config;
    config.logLevel = logLevel;
    V2TIMManager& manager = V2TIMManager::sharedInstance();
    manager.initSDK(appId, config);
    // The kit's toasts show over the panel while it is open, as the
    // platform's own do, not under it on the game's key window.
    vendors::im::ImKitToast::setWindowProvider([]() -> std::shared_ptr<ui::Window> {
        auto panel = HVInterfaceHelper::hv_interfaceWindow();
        return panel && !panel->isHidden() ? panel : nullptr;
    });
    // A repeated setup passes the app id and log level on again and renews the window provider,
    // but must not add the same listener twice.
    if (m_listening)
        return;
    m_listening = true;
    manager.addSDKListener(this);
    manager.addAdvancedMsgListener(this);
    manager.addConversationListener(this);
    manager.addGroupListener(this);
    manager.addFriendListener(this);
}

void ImKitEntry::login(const std::string& userId, const std::string& userSig, vendors::im::V2TIMSucc succ,
    vendors::im::V2TIMFail fail)
{
    // Stored before the request because readOwnProfile, run from the success callback, takes the
    // user from here.
    m_userId = userId;
    m_userSig = userSig;
    V2TIMManager::sharedInstance().login(userId, userSig,
        [this, succ = std::move(succ)] {
            // Only starts the request: when succ runs, the nickname and face URL may not have
            // arrived yet.
            readOwnProfile();
            if (succ)
                succ();
        },
        [fail = std::move(fail)](int code, const std::string& desc) {
            if (fail)
                fail(code, desc);
        });
}

void ImKitEntry::logout(vendors::im::V2TIMSucc succ, vendors::im::V2TIMFail fail)
{
    V2TIMManager::sharedInstance().logout(std::move(succ), std::move(fail));
}

void ImKitEntry::readOwnProfile()
{
    // A copy for the callback to compare with m_userId, which another login may have changed by
    // then.
    const std::string userId = m_userId;
    V2TIMManager::sharedInstance().getUsersInfo({ userId },
        [this, userId](const std::vector<vendors::im::V2TIMUserFullInfo>& profiles) {
            // A later login of another user makes this answer stale.
            if (userId != m_userId)
                return;
            // An empty answer or an unset field gives "", so a former user's value does not stay.
            m_nickName = profiles.empty() ? std::string() : profiles.front().nickName.value_or("");
            m_faceURL = profiles.empty() ? std::string() : profiles.front().faceURL.value_or("");
        },
        nullptr);
}

void ImKitEntry::onRecvNewMessage(const vendors::im::V2TIMMessage& message)
{
    // Observers must any_cast to exactly V2TIMMessage. They hear of the message before
    // HVLoginRoute does.
    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMMessageListener, std::any(message));
    HVLoginRoute::dealNewMessage(message);
}

void ImKitEntry::onKickedOffline()
{
    // Shares its notification name with the expired signature and differs by the number, 0 here
    // and 2 there. The type is spelled out because any_cast needs an exact match.
    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMUserStatusListener, std::any(int32_t(0)));
}

void ImKitEntry::onUserSigExpired()
{
    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMUserStatusListener, std::any(int32_t(2)));
}

void ImKitEntry::onRecvMessageRevoked(const std::string& msgID)
{
    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMMessageRevokeListener, std::any(msgID));
}

// Posts a notification whose details travel as a JSON object; without buildInfo that object is
// empty.
void ImKitEntry::notify(const std::string& name, const std::function<void(const ImKitInfoSetter&)>& buildInfo)
{
    nlohmann::json info = nlohmann::json::object();
    if (buildInfo) {
        // Skips empty keys and null values, so observers find such a key absent and not null. The
        // setter refers to the local info and must not be kept after buildInfo returns.
        buildInfo([&info](const std::string& key, const nlohmann::json& value) {
            if (!key.empty() && !value.is_null())
                info[key] = value;
        });
    }
    foundation::NotificationCenter::defaultCenter().post(name, std::any(), info);
}


void ImKitEntry::onMemberKicked(const std::string& groupID, const vendors::im::V2TIMGroupMemberInfo*,
    const std::vector<vendors::im::V2TIMGroupMemberInfo>& memberList)
{
    // The list may name several members, but only the own user's removal is posted, and once: for
    // u1 and u2 removed from a group, u2's device posts the group's id and a device of u3 nothing.
    const std::string self = V2TIMManager::sharedInstance().getLoginUser();
    for (const auto& member : memberList) {
        if (member.userID == self) {
            foundation::NotificationCenter::defaultCenter().post(ImKitNotification_onKickOffFromGroup, std::any(groupID));
            return;
        }
    }
}

void ImKitEntry::onGroupDismissed(const std::string& groupID, const vendors::im::V2TIMGroupMemberInfo* opUser)
{
    // A dismissal is posted under two names: first with the group and the operator as details,
    // then with the group's id alone as the object.
    notify("V2TIMGroupNotify_onGroupDismissed", [&](const ImKitInfoSetter& set) {
        set("groupID", groupID);
        set("opUser", imKitMemberJson(opUser));
    });
    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_onGroupDismissed, std::any(groupID));
}

void ImKitEntry::onReceiveRESTCustomData(const std::string& groupID, const std::string& data)
{
    // The data is passed on as the text received; parsing it is left to the observers.
    notify("V2TIMGroupNotify_onReceiveRESTCustomData", [&](const ImKitInfoSetter& set) {
        set("groupID", groupID);
        set("data", data);
    });
}

void ImKitEntry::resetForTesting()
{
    // Undoes the five registrations of setupWithAppId; clearing the flag lets the next setup
    // register again.
    if (m_listening) {
        V2TIMManager::sharedInstance().removeSDKListener(this);
        V2TIMManager::sharedInstance().removeAdvancedMsgListener(this);
        V2TIMManager::sharedInstance().removeGroupListener(this);
        V2TIMManager::sharedInstance().removeConversationListener(this);
        V2TIMManager::sharedInstance().removeFriendListener(this);
        m_listening = false;
    }
    vendors::im::ImKitToast::setWindowProvider(nullptr);
    // An empty config also makes the next setup load the default emoji groups anew.
    m_config = {};
    m_sdkAppId = 0;
    m_linkAway = false;
    m_enableToast = true;
    vendors::im::ImKitToast::setEnabled(true);
    m_userId.clear();
    m_userSig.clear();
    m_nickName.clear();
    m_faceURL.clear();
}
