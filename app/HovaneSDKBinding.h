#pragma once

#include "channel/branch/HovaneSDKCalls.h"

namespace app {

// The channel's calls of the platform SDK, answered by the platform SDK this
// app links. Each sign-out block call is also written to the transcript.
// Main thread.
class HovaneSDKBinding final : public HovaneSDKCalls {
public:
    // Makes the binding the channel's calls of the platform SDK.
    static void install();

    void registerAppId(const std::string& appId, const std::string& gameId, int orientationMask) override;
    void logEnable(bool enable) override;
    void signoutWithCallBack(HVSignoutCallBack callback) override;
    void loadInterfaceWithloginCallBack(HVLoginCallBack callback) override;
    void signout() override;
    void loadPayPageWithRoleId(const std::string& roleId, const std::string& serverId, const std::string& productName,
        const std::string& productDesc, const std::string& money, const std::string& attach,
        HVPayCallBack callback) override;
    // The handler hears code 1 for a stored role, 0 otherwise.
    void uploadRoleInfoWithRoleId(const std::string& roleId, const std::string& roleName, const std::string& roleLevel,
        const std::string& zoneId, const std::string& zoneName, const std::string& attach,
        HVUploadRoleHandler handler) override;
    bool applicationOpenURLOptions(ui::Application& application, const std::string& url,
        const nlohmann::json& options) override;
};

} // namespace app
