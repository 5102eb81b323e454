#pragma once

#include "vendors/im/V2TIMTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vendors::im {

class ImTransport;

// The IM SDK as far as a login needs it: set-up, login and logout, the own
// and other users' profiles, and the listeners for the account's status and
// for new messages. It talks to the IM service at the setting
// "im.serviceUrl" over one ImTransport, made at the first login after set-up.
// Every block and listener call arrives on the main queue; each login's
// outcome is an "imLogin" transcript line with the user id and the code.
// Main thread.
class V2TIMManager {
public:
    // The IM SDK's codes for failures found before the service is asked.
    static constexpr int kErrSdkNotInitialized = 6013;
    static constexpr int kErrSdkNotLoggedIn = 6014;
    static constexpr int kErrInvalidParameters = 6017;

    static V2TIMManager& sharedInstance();

    // Remembers the application id and reads the service's address; false
    // when the setting is missing. A second call keeps the first set-up.
    bool initSDK(int32_t sdkAppID, const V2TIMSDKConfig& config);
    bool isInitialized() const { return m_initialized; }
    int32_t sdkAppID() const { return m_sdkAppID; }

    // Listeners are borrowed and must be removed before they go.
    void addSDKListener(V2TIMSDKListener* listener);
    void removeSDKListener(V2TIMSDKListener* listener);
    void addAdvancedMsgListener(V2TIMAdvancedMsgListener* listener);
    void removeAdvancedMsgListener(V2TIMAdvancedMsgListener* listener);

    void login(const std::string& userID, const std::string& userSig, V2TIMSucc succ, V2TIMFail fail);
    void logout(V2TIMSucc succ, V2TIMFail fail);
    // The logged-in user's id; "" when none.
    const std::string& getLoginUser() const { return m_loginUser; }

    void getUsersInfo(const std::vector<std::string>& userIDList,
        std::function<void(const std::vector<V2TIMUserFullInfo>&)> succ, V2TIMFail fail);
    // Writes the fields of info that are set to the own profile.
    void setSelfInfo(const V2TIMUserFullInfo& info, V2TIMSucc succ, V2TIMFail fail);

    // Drops the set-up, the connection and the listeners.
    static void resetForTesting();

private:
    V2TIMManager() = default;

    // The transport, made on first use; null before set-up.
    ImTransport* transport();
    void handleEvent(const nlohmann::json& event);
    // Calls fail on the main queue, as every completion comes.
    static void failLater(const V2TIMFail& fail, int code, std::string desc);

    bool m_initialized = false;
    int32_t m_sdkAppID = 0;
    std::string m_serviceUrl;
    std::shared_ptr<ImTransport> m_transport;
    std::string m_loginUser;
    std::vector<V2TIMSDKListener*> m_sdkListeners;
    std::vector<V2TIMAdvancedMsgListener*> m_messageListeners;
};

} // namespace vendors::im
