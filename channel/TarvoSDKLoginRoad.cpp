// The facade's login road: the app's login, logout and account calls go to
// the branch; the branch's answers go through the channel server before the
// app hears of them.

#include "channel/TarvoSDK.h"

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKTopController.h"
#include "channel/core/TarvoSDKUtils.h"
#include "channel/dialogs/AgeTipsModelTarvoSDK.h"
#include "channel/dialogs/TarvoSDKNoticeView.h"
#include "channel/startup/TarvoSDKData.h"
#include "channel/startup/TarvoSDKReviewModel.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"

namespace {

// Yields a JSON null when TarvoSDKParams is not an object or lacks the key. The check has to come
// first, because operator[] on a const nlohmann object must not be given a missing key.
nlohmann::json infoParam(const char* key)
{
    const nlohmann::json params = foundation::Bundle::mainBundle().objectForInfoDictionaryKey("TarvoSDKParams");
    if (!params.is_object() || !params.contains(key))
        return nullptr;
    return params[key];
}

// Only the text "0" counts as success. A numeric 0, a missing code or a reply that is not an
// object all read as failure.
bool isSuccess(const nlohmann::json& result)
{
    const nlohmann::json* code = tarvoSDKMember(result, "TarvoSDKcode");
    return code && code->is_string() && code->get_ref<const std::string&>() == "0";
}

} // namespace

void TarvoSDK::postToBranch(void (TarvoSDKBranch::*operation)())
{
    // The branch is taken when the call is made, not when the task runs. The captured shared_ptr
    // keeps that branch alive until the main thread gets to it.
    std::shared_ptr<TarvoSDKBranch> current = branch();
    foundation::dispatchMainAsync([current, operation] {
        if (current)
            (current.get()->*operation)();
    });
}

void TarvoSDK::startTarvoSDKLogin()
{
    // The parameters are set directly, before the login is posted, so they are in place when the
    // branch starts its login.
    TarvoSDKSetNewParams(infoParam("TarvoSDK_GamePackageId"), infoParam("TarvoSDK_GameAppId"),
        infoParam("TarvoSDK_AppSecret"));
    postToBranch(&TarvoSDKBranch::doTarvoSDKChannelLogin);
}

void TarvoSDK::doInsideTarvoSDKLogin(std::function<void(const nlohmann::json& result)> block)
{
    TarvoSDKUtils::getSharedInstance().doInsideTarvoSDKLoginUtils(std::move(block));
}

void TarvoSDK::startTarvoSDKSwitchAccount()
{
    postToBranch(&TarvoSDKBranch::doTarvoSDKChannelSwitchAccount);
}

void TarvoSDK::startTarvoSDKLogout()
{
    postToBranch(&TarvoSDKBranch::doTarvoSDKChannelLogout);
}

void TarvoSDK::showTarvoSDKGameCenter()
{
    postToBranch(&TarvoSDKBranch::doChannelshowTarvoSDKGameCenter);
}

void TarvoSDK::showTarvoSDKFloatView()
{
    postToBranch(&TarvoSDKBranch::doChannelshowTarvoSDKFloatView);
}

void TarvoSDK::hideTarvoSDKFloatView()
{
    postToBranch(&TarvoSDKBranch::doChannelhideTarvoSDKFloatView);
}

// The channel's success is not final. The app hears of it only once getTarvoSDKLoginInfo has
// answered with code "0"; any other answer reaches the app as a login failure.
void TarvoSDK::channel_loginTarvoSDKSuccess(const nlohmann::json& result)
{
    // A weak pointer lets the facade go away while the request is under way; the late answer is
    // then dropped.
    std::weak_ptr<TarvoSDK> weak = weak_from_this();
    TarvoSDKUtils::getSharedInstance().getTarvoSDKLoginInfo(result, [weak](const nlohmann::json& verified) {
        std::shared_ptr<TarvoSDK> self = weak.lock();
        if (!self)
            return;
        if (isSuccess(verified)) {
            TarvoSDKReviewModel::instance().addTarvoSDKLoginTimes();
            TarvoSDKReviewModel::instance().showTarvoSDKReview("1");
            if (self->m_delegate)
                self->m_delegate->loginTarvoSDKSuccess(verified);
            // The account id is read here, after the verified answer, and the event is sent
            // whether or not a delegate is set.
            TarvoSDKData::eventTarvoSDKData(tarvoSDKStr("TarvoSDKLogin"),
                { { tarvoSDKStr("TarvoSDKAccountId"), TarvoSDKUtils::getSharedInstance().getTarvoSDKUserId() } });
        } else if (self->m_delegate) {
            self->m_delegate->loginTarvoSDKFail(verified);
        }
        // The notice is requested after either outcome, as in channel_loginTarvoSDKFail.
        self->requestTarvoSDKLoginNotice();
    });
}

void TarvoSDK::channel_loginTarvoSDKFail(const nlohmann::json& result)
{
    if (m_delegate)
        m_delegate->loginTarvoSDKFail(result);
    requestTarvoSDKLoginNotice();
}

// The callback captures nothing of the facade, so it may finish after the facade is gone. On an
// error it stops silently; an answer with neither error nor reply is logged as "(null)" and shows
// no notice.
void TarvoSDK::requestTarvoSDKLoginNotice()
{
    TarvoSDKUtils::getSharedInstance().requestTarvoSDKNotice(
        [](const std::optional<foundation::UrlResponse>&, const std::optional<nlohmann::json>& reply,
            const std::optional<foundation::UrlError>& error) {
            if (error)
                return;
            foundation::systemLog("TarvoSDK requestTarvoSDKNotice: " + (reply ? reply->dump() : std::string("(null)")));
            if (reply)
                TarvoSDKNoticeView::showTarvoSDKNoticeForReply(*reply);
        });
}

// The channel's own result is ignored: the app's logout answer is decided by the doTarvoSDKLogout
// reply, so the app can be told of a failure although the channel has logged out.
void TarvoSDK::channel_logoutTarvoSDKSuccess(const nlohmann::json&)
{
    std::weak_ptr<TarvoSDK> weak = weak_from_this();
    TarvoSDKUtils::getSharedInstance().doTarvoSDKLogout([weak](const nlohmann::json& result) {
        std::shared_ptr<TarvoSDK> self = weak.lock();
        if (!self)
            return;
        if (!isSuccess(result)) {
            if (self->m_delegate)
                self->m_delegate->logoutTarvoSDKFail(result);
            return;
        }
        if (self->m_delegate)
            self->m_delegate->logoutTarvoSDKSuccess(result);
        // Reached only after a confirmed logout. It brings back the icon that sendTarvoSDKData
        // hides when a role enters a server.
        AgeTipsModelTarvoSDK::instance().showTarvoSDKSDKAgeTipsIcon(self->ageFitTipsTarvoSDK, [](const nlohmann::json&) {});
    });
}

void TarvoSDK::channel_logoutTarvoSDKFail(const nlohmann::json& result)
{
    // The app gets a fixed answer with code "-1", while the channel's own message goes only to the
    // toast below.
    if (m_delegate)
        m_delegate->logoutTarvoSDKFail(shortResult("-1", tarvoSDKStr("TarvoSDKChannelLogoutFail")));
    TarvoSDKUtils::getSharedInstance().showTarvoSDKToastMsg(tarvoSDKTextOrEmpty(result, "TarvoSDKmsg"), tarvoSDKKeyRootView());
}
