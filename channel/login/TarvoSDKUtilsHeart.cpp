// The heartbeat task, the play-time query and stop, and the server logout
// of TarvoSDKUtils.
//
// The task is a chain of one-shot timers on the main run loop rather than a
// thread that sleeps: each step reads the flags, the user id and the settings
// on the main thread, where the login writes them, and starts its requests
// from there; the requests themselves stay asynchronous. The timings are
// those of a loop that sends, pauses 300 s, reports and starts over.

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKSecurityUtil.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Transcript.h"
#include "os/ui/AlertController.h"
#include "os/ui/ViewController.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kHeartPause = 300s;
// How often the task looks at the flag again while heartbeats are off.
constexpr auto kHeartRecheck = 1s;
constexpr const char* kPlayTimeLogoutNotification = "TarvoSDK_FCM_LOGOUT";

void postPlayTimeLogout()
{
    foundation::Transcript::shared().record("notification", { { "name", kPlayTimeLogoutNotification } });
    foundation::NotificationCenter::defaultCenter().post(kPlayTimeLogoutNotification);
}

} // namespace

void TarvoSDKUtils::sendTarvoSDKHeartData()
{
    isTarvoSDKHearting = true;
    if (heartQueueTarvoSDK)
        return;
    // The first check runs on the next turn of the main queue: at once, but
    // after the login's answer has been delivered. Until then the task is
    // marked by a timer that is already spent.
    std::shared_ptr<foundation::Timer> start = foundation::RunLoop::main().scheduleTimer(kHeartRecheck,
        foundation::TimerRepeat::Once, [](foundation::Timer&) {});
    start->invalidate();
    heartQueueTarvoSDK = start;
    std::weak_ptr<int> alive = m_alive;
    foundation::dispatchMainAsync([this, alive, start] {
        if (!alive.expired() && heartQueueTarvoSDK == start)
            heartTaskCheck();
    });
}

void TarvoSDKUtils::resetTarvoSDKHeartTaskForTesting()
{
    if (heartQueueTarvoSDK)
        heartQueueTarvoSDK->invalidate();
    heartQueueTarvoSDK.reset();
    isTarvoSDKHearting = false;
}

void TarvoSDKUtils::scheduleHeartStep(std::chrono::seconds delay, void (TarvoSDKUtils::*step)())
{
    std::weak_ptr<int> alive = m_alive;
    heartQueueTarvoSDK = foundation::RunLoop::main().scheduleTimer(delay, foundation::TimerRepeat::Once,
        [this, alive, step](foundation::Timer& timer) {
            // A task ended by a test leaves a timer that must not go on.
            if (!alive.expired() && heartQueueTarvoSDK.get() == &timer)
                (this->*step)();
        });
}

void TarvoSDKUtils::heartTaskCheck()
{
    if (!isTarvoSDKHearting)
        return scheduleHeartStep(kHeartRecheck, &TarvoSDKUtils::heartTaskCheck);
    nlohmann::json params = nlohmann::json::object();
    params[tarvoSDKStr("TarvoSDKpackage_id")] = getTarvoSDKInfoPlist_PackageId();
    params[tarvoSDKStr("TarvoSDKuserid")] = TarvoSDKUserId;
    signTarvoSDKParams(params);
    tarvoSDKSetField(params, "TarvoSDKbundleid", getTarvoSDKBundleId());
    tarvoSDKSetField(params, "TarvoSDKSdkVersion", getTarvoSDKVersion());
    // The answer changes nothing; a failed heartbeat waits for the next one.
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiHeartlog"), nullptr, false);
    scheduleHeartStep(kHeartPause, &TarvoSDKUtils::heartTaskAfterPause);
}

void TarvoSDKUtils::heartTaskAfterPause()
{
    // A report that is due goes out even when heartbeats were switched off
    // during the pause.
    if (isTarvoSDKShiMing && !isTarvoSDKChengNian && needSendTarvoSDKPlayTime)
        sendTarvoSDKPlayTimeReport();
    heartTaskCheck();
}

namespace {

// The path of the play-time requests, kept in the table as Base64.
std::optional<std::string> playTimePath()
{
    return TarvoSDKSecurityUtil::decodeBase64TarvoSDKString(tarvoSDKStr("TarvoSDKPlayInfo"));
}

} // namespace

void TarvoSDKUtils::sendTarvoSDKPlayTimeQuery(const std::string& userId, ResponseHandler handler)
{
    const std::optional<std::string> path = playTimePath();
    if (!path) {
        if (handler)
            handler(std::nullopt, std::nullopt, foundation::UrlError { -1, "the play-time path is not Base64" });
        return;
    }
    nlohmann::json params = nlohmann::json::object();
    params[tarvoSDKStr("TarvoSDKpackage_id")] = getTarvoSDKInfoPlist_PackageId();
    params[tarvoSDKStr("TarvoSDKtype")] = tarvoSDKStr("TarvoSDKQuery");
    params[tarvoSDKStr("TarvoSDKuserid")] = userId;
    signTarvoSDKParams(params);
    sendTarvoSDKHttpRequest(params, *path, std::move(handler), true);
}

void TarvoSDKUtils::sendTarvoSDKPlayTimeReport()
{
    const std::optional<std::string> path = playTimePath();
    if (!path) {
        foundation::systemLog("TarvoSDK the play-time path is not Base64");
        return;
    }
    nlohmann::json params = nlohmann::json::object();
    params[tarvoSDKStr("TarvoSDKpackage_id")] = getTarvoSDKInfoPlist_PackageId();
    params[tarvoSDKStr("TarvoSDKuserid")] = TarvoSDKUserId;
    signTarvoSDKParams(params);
    std::weak_ptr<int> alive = m_alive;
    auto handler = [this, alive](const std::optional<foundation::UrlResponse>&, const std::optional<nlohmann::json>& reply,
                       const std::optional<foundation::UrlError>& error) {
        if (alive.expired() || error || !reply || !tarvoSDKIsAccepted(*reply))
            return;
        const nlohmann::json* data = tarvoSDKMember(*reply, "TarvoSDKdata");
        if (!data || !data->is_object())
            return;
        needSendTarvoSDKPlayTime = tarvoSDKIntegerValue(tarvoSDKMember(*data, "TarvoSDKCanPlay")) != 0;
        if (!needSendTarvoSDKPlayTime)
            showTarvoSDKPlayTimeStop(*data);
    };
    sendTarvoSDKHttpRequest(params, *path, std::move(handler), false);
}

void TarvoSDKUtils::showTarvoSDKPlayTimeStop(const nlohmann::json& data)
{
    std::weak_ptr<int> alive = m_alive;
    foundation::dispatchMainAsync([this, alive, data] {
        if (alive.expired())
            return;
        auto alert = ui::AlertController::alertControllerWithTitle(tarvoSDKTextOrEmpty(data, "TarvoSDKnoticetitle"),
            tarvoSDKTextOrEmpty(data, "TarvoSDKNoticeMessage"));
        alert->addAction({ tarvoSDKStr("TarvoSDKsure"), ui::AlertActionStyle::Default, [this, alive](const ui::AlertAction&) {
                              if (alive.expired())
                                  return;
                              isTarvoSDKHearting = false;
                              postPlayTimeLogout();
                          } });
        std::shared_ptr<TarvoSDKBranch> branch = TarvoSDKBranch::branchTarvoSDKInstance();
        std::shared_ptr<ui::ViewController> top = branch ? branch->getTarvoSDKCurrentViewController() : nullptr;
        if (!top || !top->presentViewController(alert, true))
            foundation::systemLog("TarvoSDK the play-time notice has no controller to show on");
    });
}

void TarvoSDKUtils::doTarvoSDKLogout(AnswerBlock block)
{
    m_loginGeneration = std::make_shared<int>(0);
    isTarvoSDKHearting = false;
    nlohmann::json params = nlohmann::json::object();
    // Before any login there is no user id to send.
    if (!TarvoSDKUserId.empty())
        params[tarvoSDKStr("TarvoSDKSdkUserid")] = getTarvoSDKUserId();
    addTarvoSDKSignedDeviceFields(params);
    signTarvoSDKParams(params);
    addTarvoSDKClientFields(params);
    auto handler = [block = std::move(block)](const std::optional<foundation::UrlResponse>&,
                       const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
        nlohmann::json answer;
        if (error) {
            foundation::systemLog("TarvoSDK apioauthlogout Error: " + error->message);
            answer = tarvoSDKCodeAnswer("-2", tarvoSDKStr("TarvoSDKNetTimeout2"));
        } else if (!reply || !reply->is_object()) {
            answer = tarvoSDKCodeAnswer("-1000", tarvoSDKStr("TarvoSDKDataIsNull"));
        } else if (tarvoSDKIsAccepted(*reply)) {
            answer = tarvoSDKCodeAnswer("0", tarvoSDKStr("TarvoSDKLogoutSuccess"));
        } else {
            answer = tarvoSDKCodeAnswer("-2", tarvoSDKTextOrEmpty(*reply, "TarvoSDKmessage"));
        }
        if (block)
            block(answer);
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiLogout"), std::move(handler), false);
}
