// The facade's purchase, role-data, age-tips, game-box and reward-ad
// operations.

#include "channel/TarvoSDK.h"

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"
#include "channel/dialogs/AgeTipsModelTarvoSDK.h"
#include "channel/pay/GoToTarvoSDKLoopUp.h"
#include "channel/pay/TarvoSDKAdParams.h"
#include "channel/pay/TarvoSDKBoxCtrl.h"
#include "channel/pay/TarvoSDKRewardAdDelegate.h"
#include "channel/pay/TarvoSDKRewardAdModel.h"
#include "channel/pay/TarvoSDKRewardAdProxy.h"
#include "channel/startup/TarvoSDKData.h"
#include "channel/startup/TarvoSDKReviewModel.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/Application.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

using namespace tarvosdkreply;

namespace {

// Where the purchase toasts go: the root view of the key window.
std::shared_ptr<ui::View> keyRootView()
{
    const std::shared_ptr<ui::Window> window = ui::Application::shared().keyWindow();
    // Both checks are needed before view() can be called: there may be no key window, or one
    // without a root controller. The toast call then receives a null view.
    if (!window || !window->rootViewController())
        return nullptr;
    return window->rootViewController()->view();
}

void toastOnKeyWindow(const nlohmann::json& result)
{
    TarvoSDKUtils::getSharedInstance().showTarvoSDKToastMsg(tableText(result, "TarvoSDKmsg"), keyRootView());
}

} // namespace

// Creates an order first, then pays for it. A refused order ends in the failure callback and a
// toast; an accepted one is merged with the purchase data and goes either to the web page or to
// the branch.
void TarvoSDK::startTarvoSDKRegcharg(const nlohmann::json& purchase)
{
    TarvoSDKRegcharg = purchase;
    // The callback holds the facade strongly, so unlike the login callbacks it can still report
    // the outcome when the app has let go of the facade.
    auto self = shared_from_this();
    // The purchase is captured by value. A second purchase overwrites the TarvoSDKRegcharg member,
    // but the first callback still works on its own data.
    TarvoSDKUtils::getSharedInstance().doTarvoSDKCreateOder(purchase, [self, purchase](const nlohmann::json& order) {
        if (integerValue(tableMember(order, "TarvoSDKcode")) != 0) {
            // The app receives the fixed "-1" answer; the text from the order reply is shown only
            // in the toast.
            if (self->m_delegate)
                self->m_delegate->RegchargTarvoSDKFail(shortResult("-1", tarvoSDKStr("TarvoSDKCreateOrderFailed")));
            toastOnKeyWindow(order);
            return;
        }
        // Starts from a copy of the purchase so that extra fields the app supplied travel along.
        // Anything that is not an object is replaced by an empty one, which can take the keys set
        // below.
        nlohmann::json payment = purchase.is_object() ? purchase : nlohmann::json::object();
        // The order id and product id come from the order reply, not from the app's purchase,
        // while price and name below are taken from the purchase.
        setOrRemove(payment, "TarvoSDK_IOS_ORDERID", tableMember(order, "TarvoSDKoderid"));
        setOrRemove(payment, "TarvoSDK_IOS_PRODUCT_ID", tableMember(order, "TarvoSDKProductId"));
        setOrRemove(payment, "TarvoSDK_IOS_PRODUCT_PRICE", member(purchase, "TarvoSDK_IOS_PRODUCT_PRICE"));
        setOrRemove(payment, "TarvoSDK_IOS_PRODUCT_NAME", member(purchase, "TarvoSDK_IOS_PRODUCT_NAME"));
        setOrRemove(payment, tarvoSDKStr("TarvoSDKPath"), member(order, "BusForTarvoSDKMiss"));
        // The order reply picks the road: a value of 2 opens the web page and returns, while any
        // other value, such as 1, falls through to the channel's own payment.
        if (integerValue(member(order, "AibbeTarvoSDKCar")) == 2) {
            self->payOnWebPage(payment, tarvoSDKTextForm(member(payment, "TarvoSDK_IOS_ORDERID")));
            return;
        }
        // Here the branch is looked up when the task runs on the main thread, unlike postToBranch,
        // which takes it beforehand. The payment is copied into the task because the local ends
        // with the callback.
        foundation::dispatchMainAsync([self, payment] {
            if (auto current = self->branch())
                current->doTarvoSDKChannelRegcharg(payment);
        });
    });
}

void TarvoSDK::payOnWebPage(const nlohmann::json& purchase, const std::string& orderId)
{
    auto self = shared_from_this();
    // The result block owns a reference to the facade, so the facade lives at least as long as the
    // page keeps the block.
    auto page = GoToTarvoSDKLoopUp::initTarvoSDKLoopUpWithSize(purchase, orderId, [self](const nlohmann::json& result) {
        // The code is compared as text, so only "0" is a paid result. For example, "-1" or an
        // empty text goes to RegchargTarvoSDKFail and skips the review.
        const bool paid = tableText(result, "TarvoSDKcode") == "0";
        if (self->m_delegate) {
            if (paid)
                self->m_delegate->RegchargTarvoSDKSuccess(result);
            else
                self->m_delegate->RegchargTarvoSDKFail(result);
        }
        // The toast appears for paid and unpaid results alike, with or without a delegate.
        toastOnKeyWindow(result);
        if (paid)
            TarvoSDKReviewModel::instance().showTarvoSDKReview("2");
    });
    auto current = branch();
    // Without a branch the page is given a null view to show itself on.
    page->showTarvoSDKLoopUp(current ? current->getTarvoSDKCurrentView() : nullptr);
}

// Hands the role data to the branch, then to the channel server, and last passes the role id to
// TarvoSDKData. The branch is called directly on the caller's thread, not posted to the main
// thread like the login calls. A missing branch does not stop the later steps.
void TarvoSDK::sendTarvoSDKData(const std::string& kind, const nlohmann::json& role)
{
    if (auto current = branch())
        current->doTarvoSDKChannelSendGameData(kind, role);
    TarvoSDKUtils::getSharedInstance().postTarvoSDKGameData(kind, role);
    // Entering a server is the one kind that hides the age-tips icon; a confirmed logout shows it
    // again.
    if (kind == "TarvoSDK_SUBMIT_ROLE_ENTERSERVER")
        AgeTipsModelTarvoSDK::instance().hideTarvoSDKSDKAgeTipsIcon();
    const nlohmann::json* roleId = member(role, "TarvoSDK_ROLE_ID");
    // When the role has no id, an empty string is passed instead of skipping the call.
    TarvoSDKData::setTarvoSDKDataRoleId(roleId ? tarvoSDKTextForm(roleId) : std::string());
}

void TarvoSDK::sendTarvoSDKHFiveData(const std::string& clickId, const std::string& beginTime,
    const std::string& jumpTime, const std::string& endTime)
{
    TarvoSDKUtils::getSharedInstance().postTarvoSDKHFiveData(clickId, beginTime, jumpTime, endTime);
}

void TarvoSDK::showTarvoSDKAgeFitView()
{
    // Capturing the facade keeps it alive for the task, which reads ageFitTipsTarvoSDK only when
    // it runs on the main thread.
    auto self = shared_from_this();
    foundation::dispatchMainAsync([self] {
        // The public show has nothing to continue, so its block does nothing.
        AgeTipsModelTarvoSDK::instance().showTarvoSDKSDKAgeTipsIcon(self->ageFitTipsTarvoSDK, [](const nlohmann::json&) {});
    });
}

void TarvoSDK::hideTarvoSDKAgeFitView()
{
    foundation::dispatchMainAsync([] { AgeTipsModelTarvoSDK::instance().hideTarvoSDKSDKAgeTipsIcon(); });
}

void TarvoSDK::setTarvoSDKOpenFromBoxListener(std::function<void()> listener)
{
    TarvoSDKBoxCtrl::instance().setTarvoSDKOpenFromBoxListener(std::move(listener));
}

void TarvoSDK::setTarvoSDKFromOpenOtherGameListener(std::function<void()> listener)
{
    TarvoSDKBoxCtrl::instance().setTarvoSDKOpenFromBoxListener(std::move(listener));
}

// Fetches the ad configuration and starts the proxy with it. A reply without a true success flag
// ends the setup quietly.
void TarvoSDK::doTarvoSDKRewardAdInit()
{
    auto self = shared_from_this();
    TarvoSDKRewardAdModel::instance().getTarvoSDKAdConfigs("", [self](const nlohmann::json& reply) {
        if (!boolValue(tableMember(reply, "TarvoSDKsuccess")))
            return;
        std::shared_ptr<TarvoSDKRewardAdProxy> proxy = TarvoSDKRewardAdProxy::instance();
        if (!proxy)
            return; // no adapter in this build: the ads stop here
        // The facade is made the delegate before the init call, so events raised during
        // initialisation already have a receiver.
        proxy->setDelegateTarvoSDKRewardAdProxy(self);
        const nlohmann::json* config = tableMember(reply, "TarvoSDKconfig");
        // A successful reply without a configuration still starts the proxy, with a JSON null.
        proxy->doTarvoSDKRewardAdProxyInit(config ? *config : nlohmann::json());
    });
}

// Showing an ad takes two requests in sequence: one creates the ad order, the next fetches the
// configuration for the zone. Both results are written into one shared parameter object, which is
// then given to the proxy on the main thread. A failure at either request ends the chain without a
// call to the reward delegate from here.
void TarvoSDK::showTarvoSDKRewardAdVideo(const std::string& cpOid, const std::string& zoneId,
    const std::string& extInfo, const std::string& rewardCount, const std::string& rewardId,
    const std::string& rewardName, const std::string& roleId, const std::string& roleName,
    const std::string& serverId, const std::string& serverName)
{
    auto params = std::make_shared<TarvoSDKAdParams>();
    // The facade and the callbacks share this one object. That is how reportRewardAdAction sees
    // the order id that is filled in later; a copy here would leave it without one.
    adTarvoSDKParams = params;
    params->cpOidTarvoSDK = cpOid;
    params->ivZoneIdTarvoSDK = zoneId;
    params->extInfoTarvoSDK1 = extInfo;
    params->rewardCountTarvoSDK = rewardCount;
    params->rewardIdTarvoSDK = rewardId;
    params->rewardNameTarvoSDK = rewardName;
    params->roleIdTarvoSDK = roleId;
    params->roleNameTarvoSDK = roleName;
    params->serverIdTarvoSDK = serverId;
    params->serverNameTarvoSDK = serverName;
    // The user id is the one value not supplied by the caller; it is read when the show is
    // requested.
    params->userIdTarvoSDK = TarvoSDKUtils::getSharedInstance().getTarvoSDKUserId();

    TarvoSDKRewardAdModel& model = TarvoSDKRewardAdModel::instance();
    // The callback's own reference to params keeps them alive if a later show replaces
    // adTarvoSDKParams. The model is captured by reference, so it must outlive the request.
    model.createTarvoSDKAdOid(params, [params, &model](const nlohmann::json& reply) {
        if (!boolValue(tableMember(reply, "TarvoSDKsuccess"))) {
            foundation::systemLog("TarvoSDK failed ------");
            return;
        }
        foundation::systemLog("TarvoSDK success ------");
        const nlohmann::json* data = tableMember(reply, "TarvoSDKdata");
        // The order id sits one level down, inside the data member. The null check keeps a reply
        // without data from being dereferenced.
        params->adOidTarvoSDK = tarvoSDKTextForm(data ? tableMember(*data, "TarvoSDKoderid") : nullptr);
        // Requested only after the order id is stored, so the proxy never gets parameters whose
        // order step has not finished.
        model.getTarvoSDKAdConfigs(params->ivZoneIdTarvoSDK, [params](const nlohmann::json& configReply) {
            if (!boolValue(tableMember(configReply, "TarvoSDKsuccess")))
                return;
            const nlohmann::json* config = tableMember(configReply, "TarvoSDKconfig");
            nlohmann::json configuration = config ? *config : nlohmann::json();
            // The configuration is copied out of the reply because the task runs later, when the
            // reply reference may no longer be valid.
            foundation::dispatchMainAsync([params, configuration] {
                params->adconfigsTarvoSDK = configuration;
                // With no proxy available nothing is shown.
                if (auto proxy = TarvoSDKRewardAdProxy::instance())
                    proxy->showTarvoSDKProxyAdVideo(params);
            });
        });
    });
}

// Turns the table key into its text and reports it with the order id and zone of the latest
// requested show. Before the first show there are no parameters, and both values are sent as empty
// strings.
void TarvoSDK::reportRewardAdAction(const char* typeKey)
{
    const std::string oid = adTarvoSDKParams ? adTarvoSDKParams->adOidTarvoSDK : std::string();
    const std::string zone = adTarvoSDKParams ? adTarvoSDKParams->ivZoneIdTarvoSDK : std::string();
    TarvoSDKRewardAdModel::instance().postTarvoSDKActions(tarvoSDKStr(typeKey), oid, zone);
}

// Defines a whole facade method that passes a proxy event to the app's reward delegate, or does
// nothing when none is set. For example, the pair TarvoSDKRewardProxyWillLoad,
// TarvoSDKRewardWillLoad produces a method of the first name that calls the second on the
// delegate.
#define TARVOSDK_RELAY(facadeMethod, appMethod)                                                                        \
    void TarvoSDK::facadeMethod()                                                                                      \
    {                                                                                                                  \
        if (rewardAdTarvoSDKDelegate)                                                                                  \
            rewardAdTarvoSDKDelegate->appMethod();                                                                     \
    }
// The same relay for events with a JSON argument, which is passed on unchanged.
#define TARVOSDK_RELAY_ARG(facadeMethod, appMethod)                                                                    \
    void TarvoSDK::facadeMethod(const nlohmann::json& argument)                                                        \
    {                                                                                                                  \
        if (rewardAdTarvoSDKDelegate)                                                                                  \
            rewardAdTarvoSDKDelegate->appMethod(argument);                                                             \
    }

// The name pairs are written out in full, since each method must match its interface's exact
// spelling, including the capital AD in the WillClose pair. No semicolons follow because each
// expansion ends with a function body. Did-load, did-show and click are not in this list, as they
// have a report to make as well.
TARVOSDK_RELAY(TarvoSDKRewardProxyWillLoad, TarvoSDKRewardWillLoad)
TARVOSDK_RELAY_ARG(TarvoSDKRewardAdProxyDidLoadFail, TarvoSDKRewardAdDidLoadFail)
TARVOSDK_RELAY(TarvoSDKRewardAdProxyWillShow, TarvoSDKRewardAdWillShow)
TARVOSDK_RELAY_ARG(TarvoSDKRewardAdProxyshowFail, TarvoSDKRewardAdshowFail)
TARVOSDK_RELAY(TarvoSDKRewardAdProxyStartPlay, TarvoSDKRewardAdStartPlay)
TARVOSDK_RELAY(TarvoSDKRewardAdProxyWillLeaveApp, TarvoSDKRewardAdWillLeaveApp)
TARVOSDK_RELAY(TarvoSDKRewardAdProxySkip, TarvoSDKRewardAdSkip)
TARVOSDK_RELAY(TarvoSDKRewardAdProxyDidEndPlay, TarvoSDKRewardAdDidEndPlay)
TARVOSDK_RELAY(TarvoSDKRewardADProxyWillClose, TarvoSDKRewardADWillClose)
TARVOSDK_RELAY(TarvoSDKRewardAdProxyDidClose, TarvoSDKRewardAdDidClose)
TARVOSDK_RELAY_ARG(TarvoSDKRewardAdProxyDidRewardUserWithReward, TarvoSDKRewardAdDidRewardUserWithReward)
TARVOSDK_RELAY_ARG(TarvoSDKRewardAdProxyDontReward, TarvoSDKRewardAdDontReward)

#undef TARVOSDK_RELAY
#undef TARVOSDK_RELAY_ARG

// Load, show and click are also reported to the channel server, after the
// app has heard them.
void TarvoSDK::TarvoSDKRewardAdProxyDidLoad()
{
    if (rewardAdTarvoSDKDelegate)
        rewardAdTarvoSDKDelegate->TarvoSDKRewardAdDidLoad();
    // The report stands outside the delegate check, so the server is told even when the app has
    // set no delegate.
    reportRewardAdAction("TarvoSDKRequestSucc");
}

void TarvoSDK::TarvoSDKRewardAdProxyDidShow()
{
    if (rewardAdTarvoSDKDelegate)
        rewardAdTarvoSDKDelegate->TarvoSDKRewardAdDidShow();
    // Sent from the proxy's did-show event, not from showTarvoSDKRewardAdVideo, so requesting a
    // show does not by itself count as one.
    reportRewardAdAction("TarvoSDKShowSucc");
}

void TarvoSDK::TarvoSDKRewardAdProxyDidCilck()
{
    if (rewardAdTarvoSDKDelegate)
        rewardAdTarvoSDKDelegate->TarvoSDKRewardAdDidCilck();
    // Uses the same order id and zone lookup as the load and show reports, so the three can be
    // matched for one ad.
    reportRewardAdAction("TarvoSDKClick");
}
