/*
 * Translates channel operations into platform calls and the platform's blocks into delegate
 * answers. Init registers the app and the sign-out block, which later answers both logout and
 * account switch. Role events store the role that payment reads afterwards, so a role event has to
 * come before a payment. The blocks that answer the delegate hold a shared pointer to the branch
 * and look the delegate up when they run, so one set or cleared in between is respected.
 */
#include "channel/branch/TarvoSDKBranch_Pellin.h"

#include "channel/branch/HovaneSDKCalls.h"
#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/SystemLog.h"

#include <cstdio>

using tarvosdkreply::member;

namespace {

std::string textOf(const nlohmann::json& object, const char* key)
{
    return tarvoSDKTextForm(member(object, key));
}

} // namespace

void TarvoSDKBranch_Pellin::doTarvoSDKChannelInit()
{
    foundation::systemLog("TarvoSDKBranch_Pellin doChannelInit  !");
    const nlohmann::json params = foundation::Bundle::mainBundle().objectForInfoDictionaryKey("TarvoSDKParams");
    const nlohmann::json* channel = member(params, "ChannelParams");
    // Without channel parameters an empty object is used, so registration still goes ahead with
    // whatever textOf gives for absent entries.
    const nlohmann::json channelParams = channel ? *channel : nlohmann::json::object();
    // 24 is 8 + 16, the two landscape bits; 2 is the portrait bit.
    const int mask = TarvoSDKUtils::getSharedInstance().getTarvoSDKInfoPlist_Landscape() ? 24 : 2;
    HovaneSDKCalls& hovane = HovaneSDKCalls::shared();
    hovane.registerAppId(textOf(channelParams, "Pellin_appid"), textOf(channelParams, "Pellin_gameid"), mask);
    hovane.logEnable(true);
    // Success is reported at once, as registerAppId returns no result to wait for.
    if (delegate())
        delegate()->channel_initTarvoSDKSuccess({ { "code", "1" }, { "msg", "success" } });
    // The block keeps the branch alive: every platform sign-out, whatever its
    // code, reaches the facade as a logout success.
    hovane.signoutWithCallBack([self = shared_from_this()](long code, const std::string& msg) {
        foundation::systemLog("SDKExampleLog: 退出登录：code=" + std::to_string(code) + "，msg=" + msg);
        if (self->delegate())
            self->delegate()->channel_logoutTarvoSDKSuccess({ { "code", "1" }, { "msg", "logout success" } });
    });
}

// Only a completed login is answered; there is no failure path here. The user name serves as both
// uid and username, the sign becomes the token, and the login time travels as channel_deviceid.
void TarvoSDKBranch_Pellin::doTarvoSDKChannelLogin()
{
    foundation::systemLog("TarvoSDKBranch_Pellin doChannelLogin");
    HovaneSDKCalls::shared().loadInterfaceWithloginCallBack(
        [self = shared_from_this()](const std::string& loginTime, const std::string& userName, const std::string& sign) {
            if (self->delegate())
                self->delegate()->channel_loginTarvoSDKSuccess({ { "channel_uid", userName },
                    { "channel_username", userName }, { "channel_token", sign }, { "channel_deviceid", loginTime } });
        });
}

// Switching is a plain sign-out. Its answer comes through the block registered in
// doTarvoSDKChannelInit, as a logout success.
void TarvoSDKBranch_Pellin::doTarvoSDKChannelSwitchAccount()
{
    foundation::systemLog("TarvoSDKBranch_Pellin doChannelSwitchAccount");
    HovaneSDKCalls::shared().signout();
}

void TarvoSDKBranch_Pellin::doTarvoSDKChannelLogout()
{
    foundation::systemLog("TarvoSDKBranch_Pellin doChannelLogout");
    HovaneSDKCalls::shared().signout();
}

// Role and server are those of the last doTarvoSDKChannelSendGameData and are empty before the
// first one. The product name doubles as the description, and the order id travels in the attach
// argument.
void TarvoSDKBranch_Pellin::doTarvoSDKChannelRegcharg(const nlohmann::json& purchase)
{
    foundation::systemLog("TarvoSDKBranch_Pellin doChannelRegcharg");
    const std::string productName = textOf(purchase, "TarvoSDK_IOS_PRODUCT_NAME");
    HovaneSDKCalls::shared().loadPayPageWithRoleId(roleId, serverId, productName, productName,
        textOf(purchase, "TarvoSDK_IOS_PRODUCT_PRICE"), textOf(purchase, "TarvoSDK_IOS_ORDERID"),
        [self = shared_from_this()](long code, const std::string& msg, const std::string& orderNumber) {
            foundation::systemLog("SDKExampleLog: 支付结果：code = " + std::to_string(code) + " ,msg = " + msg
                + " ,orderNumber = " + orderNumber);
            if (!self->delegate())
                return;
            // Platform code 1 becomes success with code "0"; any other value, such as 0 or 2,
            // becomes a failure with code "-2". The platform's own message and order number are
            // only logged.
            if (code == 1)
                self->delegate()->channel_RegchargTarvoSDKSuccess({ { "code", "0" }, { "msg", "支付成功" } });
            else
                self->delegate()->channel_RegchargTarvoSDKFail({ { "code", "-2" }, { "msg", "支付失败" } });
        });
}

void TarvoSDKBranch_Pellin::doTarvoSDKChannelSendGameData(const std::string&, const nlohmann::json& role)
{
    // Stored before the upload and regardless of its result, so payment can use the role even if
    // the upload fails. All five texts are replaced on each event; none is kept from the previous
    // one.
    serverId = textOf(role, "TarvoSDK_SERVER_ID");
    serverName = textOf(role, "TarvoSDK_SERVER_NAME");
    roleName = textOf(role, "TarvoSDK_ROLE_NAME");
    roleId = textOf(role, "TarvoSDK_ROLE_ID");
    roleLevel = textOf(role, "TarvoSDK_ROLE_LEVEL");
    foundation::systemLog("doChannelSendGameData 1");
    HovaneSDKCalls::shared().uploadRoleInfoWithRoleId(roleId, roleName, roleLevel, serverId, serverName, "",
        [](unsigned long code, const std::string& msg) {
            foundation::systemLog("SDKExampleLog: 上传角色： code = " + std::to_string(code) + " msg = " + msg);
        });
}

bool TarvoSDKBranch_Pellin::applicationOpenURLOptions(ui::Application& application, const std::string& url,
    const nlohmann::json& options)
{
    HovaneSDKCalls::shared().applicationOpenURLOptions(application, url, options);
    // The URL is reported as handled whatever the platform call returned.
    return true;
}
