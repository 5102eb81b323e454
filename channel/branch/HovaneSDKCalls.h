#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Application;
}

// The platform SDK as the platform branch calls it: its eight class calls as
// members. This base is what runs while no platform SDK is linked: each call
// logs "HovaneSDK not linked: <call>" and does nothing (no block is called).
// The platform SDK installs its binding, a subclass, with install(). Main
// thread.
class HovaneSDKCalls {
public:
    // (login time, user name, sign), once a login has completed.
    using HVLoginCallBack = std::function<void(const std::string& loginTime, const std::string& userName,
        const std::string& sign)>;
    // (code, message), at the end of every sign-out.
    using HVSignoutCallBack = std::function<void(long code, const std::string& msg)>;
    // (code, message, order number); code 1 when the order was paid.
    using HVPayCallBack = std::function<void(long code, const std::string& msg,
        const std::string& orderNumber)>;
    // (code, message) of the role upload.
    using HVUploadRoleHandler = std::function<void(unsigned long code, const std::string& msg)>;

    virtual ~HovaneSDKCalls() = default;

    // The calls in use; the unlinked base when none is installed.
    static HovaneSDKCalls& shared();
    // Installs the calls (null puts the unlinked base back).
    static void install(std::shared_ptr<HovaneSDKCalls> calls);

    virtual void registerAppId(const std::string& appId, const std::string& gameId, int orientationMask);
    virtual void logEnable(bool enable);
    virtual void signoutWithCallBack(HVSignoutCallBack callback);
    virtual void loadInterfaceWithloginCallBack(HVLoginCallBack callback);
    virtual void signout();
    virtual void loadPayPageWithRoleId(const std::string& roleId, const std::string& serverId,
        const std::string& productName, const std::string& productDesc, const std::string& money,
        const std::string& attach, HVPayCallBack callback);
    virtual void uploadRoleInfoWithRoleId(const std::string& roleId, const std::string& roleName,
        const std::string& roleLevel, const std::string& zoneId, const std::string& zoneName,
        const std::string& attach, HVUploadRoleHandler handler);
    virtual bool applicationOpenURLOptions(ui::Application& application, const std::string& url,
        const nlohmann::json& options);

private:
    static void notLinked(const char* call);
};
