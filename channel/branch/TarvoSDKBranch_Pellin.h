#pragma once

#include "channel/core/TarvoSDKBranch.h"

#include <string>

// The branch of this system's platform: the channel operations become calls
// of the platform SDK (through HovaneSDKCalls) and the platform's blocks
// become the branch answers. Main thread.
class TarvoSDKBranch_Pellin : public TarvoSDKBranch, public std::enable_shared_from_this<TarvoSDKBranch_Pellin> {
public:
    std::string getTarvoSDKChannelSdkVersion() override { return "3.7.4"; }
    // Registers with the platform (mask 24 for landscape, else 2), answers
    // init success and keeps a sign-out block that answers logout success.
    void doTarvoSDKChannelInit() override;
    void doTarvoSDKChannelLogin() override;
    void doTarvoSDKChannelSwitchAccount() override;
    void doTarvoSDKChannelLogout() override;
    void doTarvoSDKChannelRegcharg(const nlohmann::json& purchase) override;
    void doTarvoSDKChannelSendGameData(const std::string& kind, const nlohmann::json& role) override;
    // The platform has no real-name registration of its own: the block is not
    // called.
    void doTarvoSDKChannelRealNameRegister(int32_t, RealNameCallback) override {}

    bool applicationOpenURLOptions(ui::Application& application, const std::string& url,
        const nlohmann::json& options) override;
    // Portrait, landscape left and right.
    uint32_t applicationSupportedInterfaceOrientationsForWindow(ui::Application&, ui::Window*) override { return 26; }

    // The role of the last role event, used for payment; texts as stored.
    std::string serverId;
    std::string serverName;
    std::string roleId;
    std::string roleName;
    std::string roleLevel;
};
