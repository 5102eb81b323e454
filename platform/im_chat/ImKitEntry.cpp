#include "platform/im_chat/ImKitEntry.h"

#include "platform/core/HVLoginRoute.h"

#include "os/foundation/NotificationCenter.h"
#include "os/foundation/Sandbox.h"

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
        std::filesystem::create_directories(home + folder, ignored);
    }
}

ImKitEntry& ImKitEntry::sharedInstance()
{
    static ImKitEntry entry;
    return entry;
}

void ImKitEntry::setupWithAppId(int32_t appId, int logLevel)
{
    m_sdkAppId = static_cast<uint32_t>(appId);
    vendors::im::V2TIMSDKConfig config;
    config.logLevel = logLevel;
    V2TIMManager& manager = V2TIMManager::sharedInstance();
    manager.initSDK(appId, config);
    if (m_listening)
        return;
    m_listening = true;
    manager.addSDKListener(this);
    manager.addAdvancedMsgListener(this);
}

void ImKitEntry::login(const std::string& userId, const std::string& userSig, vendors::im::V2TIMSucc succ,
    vendors::im::V2TIMFail fail)
{
    m_userId = userId;
    m_userSig = userSig;
    V2TIMManager::sharedInstance().login(userId, userSig,
        [this, succ = std::move(succ)] {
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
    const std::string userId = m_userId;
    V2TIMManager::sharedInstance().getUsersInfo({ userId },
        [this, userId](const std::vector<vendors::im::V2TIMUserFullInfo>& profiles) {
            // A later login of another user makes this answer stale.
            if (userId != m_userId)
                return;
            m_nickName = profiles.empty() ? std::string() : profiles.front().nickName.value_or("");
            m_faceURL = profiles.empty() ? std::string() : profiles.front().faceURL.value_or("");
        },
        nullptr);
}

void ImKitEntry::onRecvNewMessage(const vendors::im::V2TIMMessage& message)
{
    foundation::NotificationCenter::defaultCenter().post(ImKitNotification_TIMMessageListener, std::any(message));
    HVLoginRoute::dealNewMessage(message);
}

void ImKitEntry::onKickedOffline()
{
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

void ImKitEntry::resetForTesting()
{
    if (m_listening) {
        V2TIMManager::sharedInstance().removeSDKListener(this);
        V2TIMManager::sharedInstance().removeAdvancedMsgListener(this);
        m_listening = false;
    }
    m_config = {};
    m_sdkAppId = 0;
    m_enableToast = true;
    m_userId.clear();
    m_userSig.clear();
    m_nickName.clear();
    m_faceURL.clear();
}
