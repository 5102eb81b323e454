/*
 * Keeps a launch from the box as a file whose presence alone is the state; nothing here reads its
 * content. openTarvoSDKBoxURL writes the file and then runs the stored listener, while
 * setTarvoSDKOpenFromBoxListener and uploadTarvoSDKRoleInfoToBox only test for it. A listener set
 * before the launch is thus called by the launch, and one set after it is called on the spot.
 */
#include "channel/pay/TarvoSDKBoxCtrl.h"

#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/PropertyList.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"

#include <filesystem>

TarvoSDKBoxCtrl& TarvoSDKBoxCtrl::instance()
{
    // Allocated once and not freed, so the `this` held by a pending upload reply stays valid.
    static auto* controller = new TarvoSDKBoxCtrl();
    return *controller;
}

std::string TarvoSDKBoxCtrl::boxScheme()
{
    return tarvoSDKStr("TarvoSDKBoxScheme") + tarvoSDKTextOrNull(TarvoSDKUtils::getSharedInstance().getTarvoSDKBundleId());
}

std::string TarvoSDKBoxCtrl::plistPath()
{
    return (std::filesystem::path(foundation::documentsDirectory()) / "TarvoSDKBox.plist").string();
}

void TarvoSDKBoxCtrl::openTarvoSDKBoxURL(const std::string& url)
{
    const std::string scheme = boxScheme();
    foundation::systemLog("openTarvoSDKBoxURL url.scheme = " + tarvoSDKUrlScheme(url) + ", schemeTarvoSDK = " + scheme);
    // The launching app is not checked: the box is known by its scheme alone.
    if (tarvoSDKUrlScheme(url) != scheme)
        return;
    // The file is written before the listener runs, so a listener that uploads the role at once
    // already passes the flag check.
    createTarvoSDKBoxPlist();
    if (cbTarvoSDK)
        cbTarvoSDK();
}

void TarvoSDKBoxCtrl::setTarvoSDKOpenFromBoxListener(Listener listener)
{
    // An earlier listener in cbTarvoSDK stays in place when the new one is answered here.
    if (checkTarvoSDKBoxPlistExist()) {
        if (listener)
            listener();
        return;
    }
    cbTarvoSDK = std::move(listener);
}

void TarvoSDKBoxCtrl::uploadTarvoSDKRoleInfoToBox(const std::string& path, const std::string& roleId,
    const std::string& roleName, const std::string& serverId, const std::string& serverName)
{
    foundation::systemLog("uploadTarvoSDKRoleInfoToBox --------- 0");
    if (!checkTarvoSDKBoxPlistExist())
        return;
    foundation::systemLog("uploadTarvoSDKRoleInfoToBox --------- 1");
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    const nlohmann::json info = foundation::Bundle::mainBundle().objectForInfoDictionaryKey("TarvoSDKParams");
    const nlohmann::json* appId = info.is_object() && info.contains("TarvoSDK_GameAppId") ? &info["TarvoSDK_GameAppId"] : nullptr;
    nlohmann::json body = nlohmann::json::object();
    body[tarvoSDKStr("TarvoSDKAppid")] = tarvoSDKTextForm(appId);
    body[tarvoSDKStr("TarvoSDKservername")] = serverName;
    body[tarvoSDKStr("TarvoSDKserverid")] = serverId;
    body[tarvoSDKStr("TarvoSDKrolename")] = roleName;
    body[tarvoSDKStr("TarvoSDKroleid")] = roleId;
    body[tarvoSDKStr("TarvoSDKLoginTime")] = utils.getTarvoSDKTimestamp();
    utils.doTarvoSDKPostAction(body, path,
        [this](const std::optional<foundation::UrlResponse>&, const std::optional<nlohmann::json>&,
            const std::optional<foundation::UrlError>& error) {
            // A transport error leaves the flag set, so a later call can post the role again. The
            // answer's body is not looked at.
            if (error) {
                foundation::systemLog("uploadTarvoSDKRoleInfoToBox --------- 2");
                return;
            }
            foundation::systemLog("uploadTarvoSDKRoleInfoToBox --------- 3");
            deleteTarvoSDKBoxPlist();
        },
        false);
}

bool TarvoSDKBoxCtrl::createTarvoSDKBoxPlist()
{
    // Removing the old file first means that a failed write does not leave the flag of an earlier
    // launch behind.
    deleteTarvoSDKBoxPlist();
    const bool written = foundation::writePropertyList(plistPath(), { { tarvoSDKStr("TarvoSDKBoxOpen"), "1" } });
    if (!written)
        foundation::systemLog("TarvoSDK cannot write the box flag");
    return written;
}

bool TarvoSDKBoxCtrl::deleteTarvoSDKBoxPlist()
{
    // With the error code, remove does not throw on a file system error. It also returns false
    // when there was no file, so false does not prove a failure.
    std::error_code error;
    return std::filesystem::remove(plistPath(), error);
}

bool TarvoSDKBoxCtrl::checkTarvoSDKBoxPlistExist() const
{
    // A file system error reads as "no flag".
    std::error_code error;
    return std::filesystem::exists(plistPath(), error);
}
