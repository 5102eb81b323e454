/*
 * Stands in for both neighbours of the channel SDK: the platform SDK that it calls and the app
 * delegate that it answers. The platform double appends a JSON record for each call and stores the
 * login, pay and sign-out blocks, so a login or payment stays open until a test fires its block.
 * Only sign-out answers by itself, through the main queue. The delegate double appends name and
 * result pairs in the order of arrival. Neither takes a lock, so record and read on one thread.
 */
#pragma once

#include "channel/TarvoSDKDelegate.h"
#include "channel/branch/HovaneSDKCalls.h"

#include "os/foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace channeltest {

// Records the platform calls and keeps their blocks, so a test can fire them
// as the platform SDK would.
class RecordingHovane final : public HovaneSDKCalls {
public:
    void registerAppId(const std::string& appId, const std::string& gameId, int mask) override
    {
        calls.push_back({ { "call", "register" }, { "appId", appId }, { "gameId", gameId }, { "mask", mask } });
    }
    void logEnable(bool enable) override { calls.push_back({ { "call", "logEnable" }, { "enable", enable } }); }
    // Has to run before signout() for a sign-out to be answered; a second registration replaces
    // the first block.
    void signoutWithCallBack(HVSignoutCallBack callback) override
    {
        calls.push_back({ { "call", "signoutWithCallBack" } });
        signoutBlock = std::move(callback);
    }
    // Overwrites the block of an earlier login. LoginRoadFixture::startLogin sets loginBlock to
    // null first, so that a non-null value proves the new request has arrived.
    void loadInterfaceWithloginCallBack(HVLoginCallBack callback) override
    {
        calls.push_back({ { "call", "login" } });
        loginBlock = std::move(callback);
    }
    // Like the platform, every sign-out ends in the registered block, on a
    // later turn of the main queue.
    void signout() override
    {
        calls.push_back({ { "call", "signout" } });
        // The lambda holds its own copy of the block, so a new registration or the end of this
        // double does not affect an answer already queued. With no block registered the call is
        // recorded and nothing follows.
        if (signoutBlock)
            foundation::dispatchMainAsync([block = signoutBlock] { block(1, "signed out"); });
    }
    void loadPayPageWithRoleId(const std::string& roleId, const std::string& serverId, const std::string& name,
        const std::string& desc, const std::string& money, const std::string& attach, HVPayCallBack callback) override
    {
        // The args form a JSON array in parameter order, so money is at index 4.
        calls.push_back({ { "call", "pay" }, { "args", { roleId, serverId, name, desc, money, attach } } });
        payBlock = std::move(callback);
    }
    // The handler is dropped, so a caller that waits for it gets no answer.
    void uploadRoleInfoWithRoleId(const std::string& roleId, const std::string& roleName, const std::string& level,
        const std::string& zoneId, const std::string& zoneName, const std::string& attach, HVUploadRoleHandler) override
    {
        calls.push_back({ { "call", "role" }, { "args", { roleId, roleName, level, zoneId, zoneName, attach } } });
    }
    bool applicationOpenURLOptions(ui::Application&, const std::string& url, const nlohmann::json&) override
    {
        // Only the URL is recorded, and false is returned whatever it is.
        calls.push_back({ { "call", "openURL" }, { "url", url } });
        return false;
    }

    std::vector<nlohmann::json> calls;
    HVSignoutCallBack signoutBlock;
    HVLoginCallBack loginBlock;
    HVPayCallBack payBlock;
};

class RecordingAppDelegate final : public TarvoSDKDelegate {
public:
    void initTarvoSDKSuccess(const nlohmann::json& r) override { add("initSuccess", r); }
    void initTarvoSDKFail(const nlohmann::json& r) override { add("initFail", r); }
    void loginTarvoSDKSuccess(const nlohmann::json& r) override { add("loginSuccess", r); }
    void loginTarvoSDKFail(const nlohmann::json& r) override { add("loginFail", r); }
    void logoutTarvoSDKSuccess(const nlohmann::json& r) override { add("logoutSuccess", r); }
    void logoutTarvoSDKFail(const nlohmann::json& r) override { add("logoutFail", r); }
    void RegchargTarvoSDKSuccess(const nlohmann::json& r) override { add("paySuccess", r); }
    void RegchargTarvoSDKFail(const nlohmann::json& r) override { add("payFail", r); }
    void openTarvoSDKUserCenter() override { add("open", nullptr); }
    void closeTarvoSDKUserCenter() override { add("close", nullptr); }

    // Copies the result, so the entry outlives the callback's reference. The user center events
    // store JSON null.
    void add(const char* name, const nlohmann::json& result) { answers.push_back({ name, result }); }
    // Not cleared here: LoginRoadFixture::waitForAnswers compares the total size, so its count
    // includes earlier answers.
    std::vector<std::pair<std::string, nlohmann::json>> answers;
};

} // namespace channeltest
