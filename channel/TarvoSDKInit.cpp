// The facade's initialisation sequence: the wait for the game's view, the
// network check and watch, the server selection and what follows from its
// reply, and the branch's init answers.

#include "channel/TarvoSDK.h"

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStatus.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"
#include "channel/dialogs/AgeTipsModelTarvoSDK.h"
#include "channel/dialogs/TarvoSDKCheckUpdateView.h"
#include "channel/dialogs/TarvoSDKPrivacyModel.h"
#include "channel/startup/TarvoSDKData.h"
#include "channel/startup/TarvoSDKInitController.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/Reachability.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/AlertController.h"
#include "os/ui/Application.h"
#include "os/ui/View.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <chrono>
#include <cstdlib>
#include <sstream>

using tarvosdkreply::member;
using tarvosdkreply::tableMember;

namespace {

// How often the wait for the game's view looks again.
constexpr auto kViewWaitBeat = std::chrono::milliseconds(100);
// The pause between the toast of a failed server selection and the result.
constexpr auto kSelectionFailPause = std::chrono::milliseconds(3500);

// A value as the channel sends it, with a missing or null one as the empty
// text rather than "(null)", so that no id or app key of "(null)" is ever
// stored or sent.
std::string textOrEmpty(const nlohmann::json* value)
{
    return !value || value->is_null() ? std::string() : tarvoSDKTextForm(value);
}

// The integer value of a flag that servers send as a number, a boolean or a
// text; 0 when missing or of another kind.
long flagValue(const nlohmann::json* value)
{
    if (!value)
        return 0;
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    // A fraction is cut toward zero: 1.9 gives 1 and 0.5 gives 0.
    if (value->is_number())
        return static_cast<long>(value->get<double>());
    // strtol takes the leading digits and stops: "1" and "1abc" both give 1, while "" and "yes"
    // give 0. A text that is no number thus counts as an unset flag, not as an error.
    if (value->is_string())
        return std::strtol(value->get<std::string>().c_str(), nullptr, 10);
    // JSON null, objects and arrays end here.
    return 0;
}

nlohmann::json infoParams()
{
    return foundation::Bundle::mainBundle().objectForInfoDictionaryKey("TarvoSDKParams");
}

// Null when there is no key window or it has no root controller. It does not ask the branch, so
// the toasts for the branch's init answers do not depend on the branch's idea of the current view.
std::shared_ptr<ui::View> keyWindowRootView()
{
    auto window = ui::Application::shared().keyWindow();
    if (!window || !window->rootViewController())
        return nullptr;
    return window->rootViewController()->view();
}

// Every change of the internet address's reachability becomes the change
// notification, with the monitor's number for the flags.
void postReachabilityChange(foundation::ReachabilityFlags flags)
{
    // The observer in this facade does not read the number: networkStateChangeTarvoSDK asks the
    // monitor for its flags again.
    const int status = static_cast<int>(foundation::networkReachabilityStatus(flags));
    foundation::NotificationCenter::defaultCenter().post(TarvoSDK::kTarvoSDKReachabilityChanged, { { "status", status } });
}

} // namespace

// The timer and both observers hold the facade only weakly, so they could not call it after this.
// Removing them stops the beat and takes the dead entries out of the notification centre.
TarvoSDK::~TarvoSDK()
{
    if (m_viewWaitTimer)
        m_viewWaitTimer->invalidate();
    foundation::NotificationCenter& center = foundation::NotificationCenter::defaultCenter();
    center.removeObserver({ m_logoutObserver });
    center.removeObserver({ m_networkObserver });
}

// Starts the sequence with one posted look for the view and a repeating 100 ms beat. If the posted
// look finds the view, the first beat goes on; if the beat at 300 ms is the first to find it, the
// one at 400 ms goes on.
void TarvoSDK::initTarvoSDK()
{
    foundation::systemLog("TarvoSDK ======== 0");
    std::weak_ptr<TarvoSDK> weak = weak_from_this();
    // Each later step locks this weak pointer. With no owning shared_ptr every lock would fail and
    // the sequence would die without a sign, so it is refused here with a log line.
    if (weak.expired()) {
        foundation::systemLog("TarvoSDK initTarvoSDK: the facade is not shared; nothing starts");
        return;
    }
    if (m_viewWaitTimer)
        return; // Already waiting: a second wait would run the sequence twice.
    // The view is looked for on the main queue and tested at each beat: once
    // one was found, the next beat goes on, as a person would see the game's
    // view settle before the SDK speaks.
    foundation::RunLoop::main().post([weak] {
        if (auto self = weak.lock())
            self->lookForTarvoSDKMainView();
    });
    m_viewWaitTimer = foundation::RunLoop::main().scheduleTimer(kViewWaitBeat, foundation::TimerRepeat::Repeating,
        [weak](foundation::Timer& timer) {
            // The locked pointer keeps the facade alive for the whole beat.
            auto self = weak.lock();
            if (!self) {
                timer.invalidate();
                return;
            }
            if (!self->mainTarvoSDKView) {
                self->lookForTarvoSDKMainView();
                return;
            }
            timer.invalidate();
            // A set m_viewWaitTimer means that a wait is running. Clearing it lets a later
            // initTarvoSDK start the sequence again.
            self->m_viewWaitTimer.reset();
            self->continueTarvoSDKInitWithView();
        });
}

// Keeps the first view found. Without a branch or a view the field stays null and the next beat
// looks again; the number of tries has no limit.
void TarvoSDK::lookForTarvoSDKMainView()
{
    if (mainTarvoSDKView)
        return;
    auto current = branch();
    mainTarvoSDKView = current ? current->getTarvoSDKCurrentView() : nullptr;
    if (mainTarvoSDKView) {
        std::ostringstream line;
        line << "TarvoSDK --------------- view " << mainTarvoSDKView.get();
        foundation::systemLog(line.str());
    }
}

// Needs mainTarvoSDKView to be set, which the beat has tested before calling. With a network it
// goes on to the server selection; without one it leaves a watch behind and stops.
void TarvoSDK::continueTarvoSDKInitWithView()
{
    mainTarvoSDKView->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::Light);
    std::weak_ptr<TarvoSDK> weak = weak_from_this();
    // Added once per facade. If a second run of the sequence added another observer, one
    // notification would ask the branch to log out twice.
    if (m_logoutObserver == 0) {
        m_logoutObserver = foundation::NotificationCenter::defaultCenter()
                               .addObserver("TarvoSDK_FCM_LOGOUT",
                                   [weak](const foundation::Notification&) {
                                       if (auto self = weak.lock())
                                           self->TarvoSDK_FCM_LOGOUT();
                                   })
                               .id;
    }
    // Records the state at this point of the sequence; networkStateChangeTarvoSDK does not update
    // it.
    TarvoSDKnetWorkIsOK = isTarvoSDKConnectionAvailable();
    if (TarvoSDKnetWorkIsOK) {
        foundation::systemLog("TarvoSDK ======== 1");
        selectTarvoSDKServer(false);
        return;
    }
    foundation::systemLog("TarvoSDK ======== 2");
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    auto current = branch();
    // The branch is asked again, as its current view may no longer be mainTarvoSDKView. With no
    // view to carry the message, a network toast still on screen is hidden instead.
    if (auto view = current ? current->getTarvoSDKCurrentView() : nullptr) {
        foundation::systemLog("TarvoSDK ======== 2not null");
        utils.showTarvoSDKNetAccessToastMsg(tarvoSDKStr("TarvoSDKNetWorkFailed"), view);
    } else {
        foundation::systemLog("TarvoSDK ======== 2 null");
        utils.hideTarvoSDKNetAccessToastMsg();
    }
    // The sequence pauses here and the delegate hears nothing yet. A change to a reachable network
    // resumes it at the server selection.
    watchTarvoSDKNetwork();
}

void TarvoSDK::watchTarvoSDKNetwork()
{
    // A kept monitor means that its observer was added too, so a repeated call adds neither.
    if (m_reachability)
        return;
    std::weak_ptr<TarvoSDK> weak = weak_from_this();
    // The observer is in place before the monitor starts, so that the first change it reports
    // already has a receiver.
    m_networkObserver = foundation::NotificationCenter::defaultCenter()
                            .addObserver(kTarvoSDKReachabilityChanged,
                                [weak](const foundation::Notification&) {
                                    if (auto self = weak.lock())
                                        self->networkStateChangeTarvoSDK();
                                })
                            .id;
    m_reachability = foundation::Reachability::createForInternetAddress();
    if (!m_reachability)
        return;
    // Set before the monitor joins the run loop, for the same reason: a change reported in between
    // would be lost.
    m_reachability->setCallback(&postReachabilityChange);
    m_reachability->scheduleWithRunLoop(foundation::RunLoop::main());
}

void TarvoSDK::networkStateChangeTarvoSDK()
{
    foundation::systemLog("TarvoSDK networkStateChangeTarvoSDK^^^^^^^^^^^^^^");
    // The monitor's own flags come first. The general status is the fallback when there is no
    // monitor or it cannot give flags.
    const std::optional<foundation::ReachabilityFlags> flags = m_reachability ? m_reachability->flags() : std::nullopt;
    const foundation::NetworkReachabilityStatus status
        = flags ? foundation::networkReachabilityStatus(*flags) : foundation::currentNetworkReachabilityStatus();
    if (status != foundation::NetworkReachabilityStatus::NotReachable) {
        foundation::systemLog("TarvoSDK 使用手机自带网络进行上网");
        // Every reported change that ends reachable selects again, a move from Wi-Fi to cellular
        // included. The true makes the reply's handler take down the toast about the missing
        // network.
        selectTarvoSDKServer(true);
        return;
    }
    foundation::systemLog("TarvoSDK 没有网络");
    showTarvoSDKNetworkAlert();
}

void TarvoSDK::showTarvoSDKNetworkAlert()
{
    auto current = branch();
    auto controller = current ? current->getTarvoSDKCurrentViewController() : nullptr;
    if (!controller)
        return; // No screen to show it on; the next change tries again.
    auto alert = ui::AlertController::alertControllerWithTitle(tarvoSDKStr("TarvoSDKNetWorkProblem"),
        tarvoSDKStr("TarvoSDKNetWorkFailed"));
    // The button only closes the alert, which a tapped action does by itself.
    alert->addAction({ tarvoSDKStr("TarvoSDKsure"), ui::AlertActionStyle::Default, nullptr });
    controller->presentViewController(alert, true);
}

// The facade is held weakly while the selection runs, so a reply that comes after its end is
// dropped. The flag travels in the capture and not in a field, so two overlapping selections each
// keep their own.
void TarvoSDK::selectTarvoSDKServer(bool afterNetworkChange)
{
    std::weak_ptr<TarvoSDK> weak = weak_from_this();
    TarvoSDKUtils::getSharedInstance().initTarvoSDKRealYM(
        [weak, afterNetworkChange](const std::string& result, const std::optional<nlohmann::json>& reply) {
            if (auto self = weak.lock())
                self->handleTarvoSDKSelection(result, reply, afterNetworkChange);
        });
}

// Turns the server's reply into the state that later steps read, then opens the privacy check. The
// channel info and age tips must be stored before that check, because its completion leads to the
// steps that use them.
void TarvoSDK::handleTarvoSDKSelection(const std::string& result, const std::optional<nlohmann::json>& reply,
    bool afterNetworkChange)
{
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    if (afterNetworkChange)
        utils.hideTarvoSDKNetAccessToastMsg();
    // A missing reply counts as a failure whatever the result text says; this test is also what
    // allows *reply to be read below.
    if (result == tarvoSDKStr("TarvoSDKfailed") || !reply) {
        auto current = branch();
        utils.showTarvoSDKToastMsg(tarvoSDKStr("TarvoSDKNetWorkTimeout"), current ? current->getTarvoSDKCurrentView() : nullptr);
        std::weak_ptr<TarvoSDK> weak = weak_from_this();
        // The delegate is read when the 3.5 s are over, not now, so one set during the pause still
        // gets the "-2" result.
        foundation::RunLoop::main().postAfter(kSelectionFailPause, [weak] {
            if (auto self = weak.lock(); self && self->m_delegate)
                self->m_delegate->initTarvoSDKFail(initResult("-2", tarvoSDKStr("TarvoSDKNetWorkTimeout"), "", ""));
        });
        return;
    }
    TarvoSDKInitController::instance().saveTarvoSDKInitInfo(*reply);

    // Held in a local because data points into it; a pointer taken from a temporary would dangle
    // on the next line.
    const nlohmann::json params = infoParams();
    const nlohmann::json* data = member(params, "TarvoSDKData");
    // A missing TarvoSDKData entry gives two empty texts and does not stop the sequence.
    TarvoSDKData::initTarvoSDKData(textOrEmpty(data ? member(*data, "TarvoSDKDataAppID") : nullptr),
        textOrEmpty(data ? member(*data, "TarvoSDKDataAppKey") : nullptr), "0");

    const nlohmann::json* cpChannel = tableMember(*reply, "TarvoSDKcpchannelinfo");
    const nlohmann::json* ageTips = tableMember(*reply, "TarvoSDKageapproprivatetips");
    const nlohmann::json* privacy = tableMember(*reply, "TarvoSDKprivacyinfo");
    // Both fields are overwritten even when the reply lacks the entries, so a second selection
    // leaves nothing of the first behind.
    TarvoSDKCpChannelInfo = cpChannel ? *cpChannel : nlohmann::json();
    ageFitTipsTarvoSDK = ageTips ? *ageTips : nlohmann::json();

    const nlohmann::json* cpData = tableMember(TarvoSDKCpChannelInfo, "TarvoSDKdata");
    TarvoSDKStatus& status = TarvoSDKStatus::statusTarvoSDK();
    status.channelIdTarvoSDK = textOrEmpty(cpData ? tableMember(*cpData, "TarvoSDKchannelid") : nullptr);
    TarvoSDKData::setTarvoSDKDataSuperProperty({ { tarvoSDKStr("TarvoSDKchannelid"), status.channelIdTarvoSDK },
        { tarvoSDKStr("TarvoSDKGameID"), textOrEmpty(member(params, "TarvoSDK_GameAppId")) } });

    std::weak_ptr<TarvoSDK> weak = weak_from_this();
    // The privacy entry is copied into the optional, since privacy only points into the caller's
    // reply; a reply without it passes nullopt. Acceptance continues the sequence, refusal ends
    // the process.
    TarvoSDKPrivacyModel::instance().checkTarvoSDKPrivacy(privacy ? std::optional<nlohmann::json>(*privacy) : std::nullopt,
        [weak](const nlohmann::json& outcome) {
            if (auto self = weak.lock())
                self->continueTarvoSDKInitAfterPrivacy(outcome);
        },
        [](const nlohmann::json&) {
            // The player refused the agreement: the app ends cleanly.
            ui::Application::shared().terminate(0);
        });
}

// Chains tracking permission, age icon and branch start, each begun from the completion of the one
// before. A completion that is not called halts the sequence at that step.
void TarvoSDK::continueTarvoSDKInitAfterPrivacy(const nlohmann::json& outcome)
{
    foundation::systemLog("TarvoSDK checkTarvoSDKPrivacy======== success");
    const nlohmann::json* version = tableMember(outcome, "TarvoSDKiosversion");
    std::optional<std::string> minimumVersion;
    // Only a text counts: "14.5" is passed on, while the number 14.5 leaves the optional empty.
    if (version && version->is_string())
        minimumVersion = version->get<std::string>();
    std::weak_ptr<TarvoSDK> weak = weak_from_this();
    // The answer is ignored, so the sequence goes on whatever the player chose about tracking.
    TarvoSDKUtils::getSharedInstance().initTarvoSDKIDFA(minimumVersion, [weak](const nlohmann::json&) {
        auto self = weak.lock();
        if (!self)
            return;
        // The inner block captures the weak pointer and not self, so a stored block does not keep
        // the facade alive.
        AgeTipsModelTarvoSDK::instance().showTarvoSDKSDKAgeTipsIcon(self->ageFitTipsTarvoSDK, [weak](const nlohmann::json&) {
            if (auto self = weak.lock())
                self->initTarvoSDKBranch();
        });
    });
}

// The activation report takes no completion here, so its outcome has no bearing on the start of
// the branch.
void TarvoSDK::initTarvoSDKBranch()
{
    TarvoSDKUtils::getSharedInstance().postTarvoSDKActiveData();
    std::weak_ptr<TarvoSDK> weak = weak_from_this();
    foundation::dispatchMainAsync([weak] {
        auto self = weak.lock();
        auto current = self ? self->branch() : nullptr;
        // Covers a facade that is gone as well as a missing branch, since both leave current null.
        if (!current)
            return;
        // Set before the start because the branch answers through its delegate; an answer given
        // from inside doTarvoSDKChannelInit would otherwise have no receiver.
        current->setDelegate(self);
        current->doTarvoSDKChannelInit();
    });
}

void TarvoSDK::TarvoSDK_FCM_LOGOUT()
{
    std::weak_ptr<TarvoSDK> weak = weak_from_this();
    // Posting lets the sender of the notification return before the branch begins its logout. If
    // facade or branch is gone by then, the request is dropped.
    foundation::dispatchMainAsync([weak] {
        auto self = weak.lock();
        if (auto current = self ? self->branch() : nullptr)
            current->doTarvoSDKChannelLogout();
    });
}

// The branch's own success is not enough: the channel info stored by the server selection must
// carry a success flag of 1. The values 1, true and "1" pass; 0, "0" and a missing flag give the
// delegate a "-2" failure with the server's message. The branch's result dictionary is not read.
void TarvoSDK::channel_initTarvoSDKSuccess(const nlohmann::json&)
{
    if (flagValue(tableMember(TarvoSDKCpChannelInfo, "TarvoSDKsuccess")) != 1) {
        const std::string message = textOrEmpty(tableMember(TarvoSDKCpChannelInfo, "TarvoSDKmessage"));
        reportTarvoSDKInitFail(initResult("-2", message, "", ""));
        TarvoSDKUtils::getSharedInstance().showTarvoSDKToastMsg(message, keyWindowRootView());
        return;
    }
    const nlohmann::json* cpData = tableMember(TarvoSDKCpChannelInfo, "TarvoSDKdata");
    // An empty object lets both ids be read in the same way when the data entry is missing; they
    // become empty texts. It is a named local because data may refer to it until the end of the
    // method.
    const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& data = cpData ? *cpData : empty;
    if (m_delegate) {
        m_delegate->initTarvoSDKSuccess(initResult("0", tarvoSDKStr("TarvoSDKinitsuccess"),
            textOrEmpty(tableMember(data, "TarvoSDKCpChannelId")), textOrEmpty(tableMember(data, "TarvoSDKchannelid"))));
    }
    std::weak_ptr<TarvoSDK> weak = weak_from_this();
    // Begun after the delegate has heard of the success, and also when there is no delegate, so
    // the update check cannot hold up or change the init result.
    TarvoSDKUtils::getSharedInstance().doTarvoSDKCheckUpdate([weak](const nlohmann::json& answer) {
        auto self = weak.lock();
        if (!self)
            return;
        const nlohmann::json* title = tableMember(answer, "TarvoSDKtitle");
        // The update view needs code 0 and a title that is a non-empty text. A missing code also
        // reads as 0, and then the title alone decides.
        if (flagValue(tableMember(answer, "TarvoSDKcode")) != 0 || !title || !title->is_string()
            || title->get<std::string>().empty())
            return;
        // Asked for when the answer arrives, as the screen may have changed since the check began.
        auto current = self->branch();
        TarvoSDKCheckUpdateView::initTarvoSDKCheckUpdateViewWithSize(answer)->showTarvoSDKUpdateView(
            current ? current->getTarvoSDKCurrentView() : nullptr);
    });
}

// The two receivers get different texts: the delegate a fixed "-1" with the table's message, the
// player a toast with the branch's own message, or an empty text when it sent none.
void TarvoSDK::channel_initTarvoSDKFail(const nlohmann::json& result)
{
    reportTarvoSDKInitFail(initResult("-1", tarvoSDKStr("TarvoSDKChannelInitFail"), "", ""));
    TarvoSDKUtils::getSharedInstance().showTarvoSDKToastMsg(textOrEmpty(tableMember(result, "TarvoSDKmsg")),
        keyWindowRootView());
}

// Without a delegate the failure is dropped, but the toast that both callers show afterwards still
// appears.
void TarvoSDK::reportTarvoSDKInitFail(const nlohmann::json& result)
{
    if (m_delegate)
        m_delegate->initTarvoSDKFail(result);
}
