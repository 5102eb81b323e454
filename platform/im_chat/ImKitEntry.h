#pragma once

#include "platform/im_chat/ImKitService.h"

#include <cstdint>
#include <memory>
#include <string>

// Posted on the default centre with the received message
// (std::shared_ptr<const ImMessage>) as object.
inline constexpr const char* ImKitNotification_TIMMessageListener = "ImKitNotification_TIMMessageListener";
// Posted on the default centre with an int64_t object: 0 when the account
// was logged in on another device, 2 when the user signature expired.
inline constexpr const char* ImKitNotification_TIMUserStatusListener = "ImKitNotification_TIMUserStatusListener";

// The UI kit's configuration the SDK sets at start-up.
struct ImKitConfig {
    int avatarType = 0; // 1: circular avatars
    std::string defaultAvatarImage;
    std::string defaultGroupAvatarImage;
};

// The SDK's one door to the IM SDK: set-up, login and logout, and the
// listeners. Every block it is given runs on the main queue. Main thread,
// except the listener entry points, which the IM client may call from any
// thread.
class ImKitEntry {
public:
    static ImKitEntry& sharedInstance();

    // The IM client behind the entry; null (the start) makes every call fail
    // with kNotSetUp. Tests and the app install one before set-up.
    void setService(std::shared_ptr<ImKitService> service) { m_service = std::move(service); }
    const std::shared_ptr<ImKitService>& service() const { return m_service; }

    static constexpr int kNotSetUp = 6013;

    void setupWithAppId(int32_t appId, int logLevel);
    ImKitConfig& config() { return m_config; }

    // Logs in; on success starts reading the own profile (nick name, face)
    // and calls succ without waiting for it.
    void login(const std::string& userId, const std::string& userSig, ImKitService::Success succ,
        ImKitService::Failure fail);
    void logout(ImKitService::Success succ, ImKitService::Failure fail);

    // Profile calls passed on to the IM client, blocks on the main queue.
    void getUsersInfo(const std::vector<std::string>& userIds, ImKitService::ProfilesSuccess succ,
        ImKitService::Failure fail);
    void setSelfInfo(const ImUserFullInfo& info, ImKitService::Success succ, ImKitService::Failure fail);

    const std::string& userId() const { return m_userId; }
    const std::string& nickName() const { return m_nickName; }
    const std::string& faceURL() const { return m_faceURL; }

    // Listeners. onRecvNewMessage posts ImKitNotification_TIMMessageListener
    // and hands the message to the login helper's title check;
    // onUserStatus posts ImKitNotification_TIMUserStatusListener.
    void onRecvNewMessage(const std::shared_ptr<const ImMessage>& message);
    void onKickedOffline();
    void onUserSigExpired();

    // Drops the service, the user and the configuration. Test only.
    void resetForTesting();

private:
    ImKitEntry() = default;
    void readOwnProfile();

    std::shared_ptr<ImKitService> m_service;
    ImKitConfig m_config;
    std::string m_userId;
    std::string m_userSig;
    std::string m_nickName;
    std::string m_faceURL;
};
