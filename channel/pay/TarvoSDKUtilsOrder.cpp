// The order chain of TarvoSDKUtils: payment route, order creation with the
// purchase-limit alerts, product mapping, and the order query.

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStatus.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/AlertController.h"
#include "os/ui/ViewController.h"

#include <memory>

using namespace tarvosdkreply;

namespace {

// The answer shape of both chains. Order creation uses the default message key and the order query
// passes "TarvoSDKmessage", so a receiver has to read the key that belongs to its call.
nlohmann::json codeMessage(const std::string& code, const std::string& message, const char* messageKey = "TarvoSDKmsg")
{
    return { { tarvoSDKStr("TarvoSDKcode"), code }, { tarvoSDKStr(messageKey), message } };
}

void copyPurchaseField(nlohmann::json& form, const char* tableKey, const nlohmann::json& purchase, const char* key)
{
    // The field is set even when the purchase lacks the key, with the text form of a missing
    // value, so the form has the same fields for every purchase.
    form[tarvoSDKStr(tableKey)] = tarvoSDKTextForm(member(purchase, key));
}

// What runs step 3 of the chain once a limit lets the purchase go on.
using Continue = std::function<void()>;

// The real-name registration of the given type through the branch, posted to
// the main queue; type 4 goes on only when the branch answers success, any
// other type whatever it answers.
void realNameRegistration(int32_t type, Continue next)
{
    // Queued, so the alert's action handler returns before the registration starts.
    foundation::dispatchMainAsync([type, next = std::move(next)] {
        std::shared_ptr<TarvoSDKBranch> branch = TarvoSDKBranch::branchTarvoSDKInstance();
        // Without a branch `next` is dropped: the purchase stops here and its block is not called.
        if (!branch) {
            foundation::systemLog("TarvoSDK real-name registration: no branch");
            return;
        }
        branch->doTarvoSDKChannelRealNameRegister(type, [type, next](const nlohmann::json& result) {
            // For type 4 the answer must be a JSON string equal to the table's success text; an
            // object or another text ends the purchase unanswered. Type 2 reaches next() even
            // after a refusal.
            if (type == 4 && !(result.is_string() && result.get<std::string>() == tarvoSDKStr("TarvoSDKsuccess")))
                return;
            next();
        });
    });
}

// One button of a limit's alert and what a tap on it leads to.
struct LimitAction {
    const char* titleKey;
    // 0: go on; 2 or 4: real-name registration of that type first; -1: end.
    int registration;
};

// One row of the limit table: the order reply's code that raises the alert, the table key of its
// title, and its buttons in the order they are added. The alert's message is not kept here, as it
// comes from the reply.
struct Limit {
    long long code;
    const char* titleKey;
    std::vector<LimitAction> actions;
};

const std::vector<Limit>& limitTable()
{
    // For 500003 the first button registers with type 2 and then goes on, and the second goes on
    // directly. For 600004 the only button registers with type 4 and goes on only after success.
    // For 500006 the only button ends the purchase.
    static const std::vector<Limit> table = {
        { 500003, "TarvoSDKFcmtx", { { "TarvoSDKSmrz", 2 }, { "TarvoSDKCancel", 0 } } },
        { 500004, "TarvoSDKFcmtx", { { "TarvoSDKsure", 0 } } },
        { 500005, "TarvoSDKSmrztx", { { "TarvoSDKSmrz", 2 }, { "TarvoSDKCancel", 0 } } },
        { 600004, "TarvoSDKFcmtx", { { "TarvoSDKsure", 4 } } },
        { 500006, "TarvoSDKFcmtx", { { "TarvoSDKsure", -1 } } },
        { 500007, "TarvoSDKFcmtx", { { "TarvoSDKsure", -1 } } },
        { 500008, "TarvoSDKFcmtx", { { "TarvoSDKsure", -1 } } },
        { 600005, "TarvoSDKSmrztx", { { "TarvoSDKsure", 4 } } },
    };
    return table;
}

// Shows the limit's alert on the branch's current controller; its actions
// go on, register first, or end the purchase without an answer.
void showLimit(const Limit& limit, const std::string& message, Continue next)
{
    auto alert = ui::AlertController::alertControllerWithTitle(tarvoSDKStr(limit.titleKey), message);
    for (const LimitAction& action : limit.actions) {
        // The handler holds its own copies of this number and of `next`, because it runs on a tap,
        // after this function has returned.
        const int registration = action.registration;
        alert->addAction({ tarvoSDKStr(action.titleKey), ui::AlertActionStyle::Default,
            [registration, next](const ui::AlertAction&) {
                if (registration < 0)
                    return; // the purchase ends here, unanswered
                if (registration == 0)
                    next();
                else
                    realNameRegistration(registration, next);
            } });
    }
    std::shared_ptr<TarvoSDKBranch> branch = TarvoSDKBranch::branchTarvoSDKInstance();
    std::shared_ptr<ui::ViewController> controller = branch ? branch->getTarvoSDKCurrentViewController() : nullptr;
    // If the alert cannot be presented, the purchase stops with this log line; neither `next` nor
    // the purchase's block is called.
    if (!controller || !controller->presentViewController(alert, true))
        foundation::systemLog("TarvoSDK purchase limit " + std::to_string(limit.code) + ": no controller to show it");
}

} // namespace

// Step 1 of the chain: asks for the payment route of the signed-in user. The raw reply goes to the
// handler, which judges it.
void TarvoSDKUtils::getTarvoSDKAibbeTarvoSDKCar(ResponseHandler handler)
{
    nlohmann::json params = nlohmann::json::object();
    params[tarvoSDKStr("TarvoSDKuserid")] = getTarvoSDKUserId();
    params[tarvoSDKStr("TarvoSDKChannelUserid")] = TarvoSDKStatus::statusTarvoSDK().channelUserIdTarvoSDK;
    addTarvoSDKSignedDeviceFields(params);
    params[tarvoSDKStr("TarvoSDKVersion")] = tarvoSDKTextOrNull(getTarvoSDKAppVersion());
    // The signature covers the fields set so far; the client fields follow it and stay outside.
    // Moving a field across this line changes what is signed.
    signTarvoSDKParams(params);
    addTarvoSDKClientFields(params);
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiGetWwlhxh"), std::move(handler), false);
}

// Starts the chain of route, order and product mapping, in which each reply starts the next
// request. The block is called once, at the first failure or with the final result, but not at all
// when a purchase limit ends the purchase. The handlers hold `this` without owning it, so the
// object must outlive the requests.
void TarvoSDKUtils::doTarvoSDKCreateOder(const nlohmann::json& purchase, AnswerBlock block)
{
    getTarvoSDKAibbeTarvoSDKCar([this, purchase, block](const std::optional<foundation::UrlResponse>&,
                                    const std::optional<nlohmann::json>& reply,
                                    const std::optional<foundation::UrlError>& error) {
        // The order of the tests matters: the reply may be dereferenced only once it is known to
        // exist. In this step -1 means either a transport error or a refused route, and only the
        // message tells them apart.
        if (error) {
            foundation::systemLog("TarvoSDK apidataget Error: " + error->message);
            block(codeMessage("-1", tarvoSDKStr("TarvoSDKNetTimeout2")));
        } else if (!reply || !reply->is_object()) {
            block(codeMessage("-1000", tarvoSDKStr("TarvoSDKDataIsNull")));
        } else if (!isAccepted(*reply)) {
            block(codeMessage("-1", tableText(*reply, "TarvoSDKmessage")));
        } else {
            // A route reply without data does not stop the chain; the empty object just leaves the
            // route values out of the final result.
            const nlohmann::json* data = tableMember(*reply, "TarvoSDKdata");
            createTarvoSDKOrder(purchase, data ? *data : nlohmann::json::object(), block);
        }
    });
}

// Step 2: creates the order from the purchase, then either goes on to step 3 or first shows a
// purchase limit. The route data is only carried through for the final result.
void TarvoSDKUtils::createTarvoSDKOrder(const nlohmann::json& purchase, const nlohmann::json& routeData, AnswerBlock block)
{
    nlohmann::json params = nlohmann::json::object();
    addTarvoSDKSignedDeviceFields(params);
    copyPurchaseField(params, "TarvoSDKCpOrderId", purchase, "TarvoSDK_IOS_CP_ORDERID");
    copyPurchaseField(params, "TarvoSDKMoney", purchase, "TarvoSDK_IOS_PRODUCT_PRICE");
    copyPurchaseField(params, "TarvoSDKUnixName", purchase, "TarvoSDK_IOS_PRODUCT_NAME");
    copyPurchaseField(params, "TarvoSDKProductId", purchase, "TarvoSDK_IOS_PRODUCT_ID");
    copyPurchaseField(params, "TarvoSDKProductNum", purchase, "TarvoSDK_IOS_GOODS_NUM");
    copyPurchaseField(params, "TarvoSDKProductDesc", purchase, "TarvoSDK_IOS_PRODUCT_DESC");
    // Unlike the fields copied by copyPurchaseField, a missing extra is sent as empty text.
    const nlohmann::json* extra = member(purchase, "TarvoSDK_IOS_EXTRA");
    params[tarvoSDKStr("TarvoSDKExtends")] = extra ? tarvoSDKTextForm(extra) : std::string();
    copyPurchaseField(params, "TarvoSDKroleid", purchase, "TarvoSDK_IOS_ROLE_ID");
    copyPurchaseField(params, "TarvoSDKrolename", purchase, "TarvoSDK_IOS_ROLE_NAME");
    copyPurchaseField(params, "TarvoSDKRoleLevel", purchase, "TarvoSDK_IOS_ROLE_LEVEL");
    copyPurchaseField(params, "TarvoSDKserverid", purchase, "TarvoSDK_IOS_SERVER_ID");
    copyPurchaseField(params, "TarvoSDKservername", purchase, "TarvoSDK_IOS_SERVER_NAME");
    params[tarvoSDKStr("TarvoSDKuserid")] = getTarvoSDKUserId();
    params[tarvoSDKStr("TarvoSDKChannelUserid")] = TarvoSDKStatus::statusTarvoSDK().channelUserIdTarvoSDK;
    // Both user ids are set above this line so that the signature covers them.
    signTarvoSDKParams(params);
    addTarvoSDKClientFields(params);
    // purchase and routeData are captured as copies, since the references may be gone when the
    // reply arrives.
    auto handler = [this, purchase, routeData, block](const std::optional<foundation::UrlResponse>&,
                       const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
        // -2 marks a transport error in this step, where step 3 uses -3. A refusal passes on the
        // server's own code and message instead.
        if (error)
            return block(codeMessage("-2", tarvoSDKStr("TarvoSDKNetTimeout2")));
        if (!reply || !reply->is_object())
            return block(codeMessage("-1000", tarvoSDKStr("TarvoSDKDataIsNull")));
        if (!isAccepted(*reply))
            return block(codeMessage(tableText(*reply, "TarvoSDKcode"), tableText(*reply, "TarvoSDKmessage")));
        const nlohmann::json orderReply = *reply;
        // Holds everything step 3 needs by value, because with a limit it may wait for the
        // player's tap long after this reply is gone.
        Continue next = [this, orderReply, purchase, routeData, block] {
            TarvoSDKContinueRegcharg(orderReply, purchase, routeData, block);
        };
        // Only accepted replies get this far, so a limit code has to pass isAccepted to raise its
        // alert. Code 500005, for example, matches the third row and hands `next` to its buttons,
        // while code 1 matches no row and goes on at once.
        const long long code = integerValue(tableMember(orderReply, "TarvoSDKcode"));
        for (const Limit& limit : limitTable()) {
            // `next` is moved away only on the path that returns, so it is still valid for the
            // call after the loop.
            if (limit.code == code)
                return showLimit(limit, tableText(orderReply, "TarvoSDKmessage"), std::move(next));
        }
        // A code outside the limit table goes on, whatever it is.
        next();
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiOrderCreate"), std::move(handler), false);
}

// Step 3: asks the server for the product id mapped to the purchase's product, then joins values
// from all three replies into the answer with code "0".
void TarvoSDKUtils::TarvoSDKContinueRegcharg(const nlohmann::json& orderReply, const nlohmann::json& purchase,
    const nlohmann::json& routeData, AnswerBlock block)
{
    nlohmann::json params = nlohmann::json::object();
    params[tarvoSDKStr("TarvoSDKpackage_id")] = getTarvoSDKInfoPlist_PackageId();
    copyPurchaseField(params, "TarvoSDKzgipakm", purchase, "TarvoSDK_IOS_PRODUCT_ID");
    // The bundle id and SDK version are added after signing and so are not part of the signature.
    signTarvoSDKParams(params);
    params[tarvoSDKStr("TarvoSDKbundleid")] = tarvoSDKTextOrNull(getTarvoSDKBundleId());
    params[tarvoSDKStr("TarvoSDKSdkVersion")] = getTarvoSDKVersion();
    const nlohmann::json* data = tableMember(orderReply, "TarvoSDKdata");
    const nlohmann::json order = data ? *data : nlohmann::json::object();
    auto handler = [order, routeData, block](const std::optional<foundation::UrlResponse>&,
                       const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
        if (error)
            return block(codeMessage("-3", tarvoSDKStr("TarvoSDKNetTimeout2")));
        if (!reply || !reply->is_object())
            return block(codeMessage("-1000", tarvoSDKStr("TarvoSDKDataIsNull")));
        // A refusal gets the same -3 as a transport error here; the server's message is passed on,
        // but not its code.
        if (!isAccepted(*reply))
            return block(codeMessage("-3", tableText(*reply, "TarvoSDKmessage")));
        // Values the replies lack are left out of the result.
        nlohmann::json result = codeMessage("0", tarvoSDKStr("TarvoSDKCreateOrderSuccess"));
        setOrRemove(result, tarvoSDKStr("TarvoSDKoderid"), tableMember(order, "TarvoSDKoderid"));
        // This value and the next come from step 1's route data, while the order id above and the
        // last value below come from step 2's order.
        setOrRemove(result, "AibbeTarvoSDKCar", tableMember(routeData, "TarvoSDKwwlhxh"));
        setOrRemove(result, "AibbeTarvoSDKBBS", tableMember(routeData, "TarvoSDKwwlhxhName"));
        // The whole data value of the mapping reply becomes the product id, in place of the id the
        // purchase came with.
        setOrRemove(result, tarvoSDKStr("TarvoSDKProductId"), tableMember(*reply, "TarvoSDKdata"));
        setOrRemove(result, "BusForTarvoSDKMiss", tableMember(order, "TarvoSDKXiaoMiMi"));
        block(result);
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApizgipakm"), std::move(handler), false);
}

// Asks whether an order is paid, independently of the creation chain. The block is called once for
// each reply or error.
void TarvoSDKUtils::doTarvoSDKCheckFunctionSuccess(const std::string& orderId, AnswerBlock block)
{
    const std::string packageId = getTarvoSDKInfoPlist_PackageId();
    // With package id 12, order id A7 and secret s, the text is the package key, "=12&", the order
    // key, then "=A7s". The secret has no separator, and swapping the two pairs would change the
    // digest.
    const std::string signText = tarvoSDKStr("TarvoSDKpackage_id") + "=" + packageId + "&" + tarvoSDKStr("TarvoSDKoderid")
        + "=" + orderId + getTarvoSDKSecret().value_or("");
    nlohmann::json params = nlohmann::json::object();
    params[tarvoSDKStr("TarvoSDKpackage_id")] = packageId;
    params[tarvoSDKStr("TarvoSDKoderid")] = orderId;
    params[tarvoSDKStr("TarvoSDKsign")] = TarvoSDKMd5(signText);
    auto handler = [block](const std::optional<foundation::UrlResponse>&, const std::optional<nlohmann::json>& reply,
                       const std::optional<foundation::UrlError>& error) {
        const char* messageKey = "TarvoSDKmessage";
        // The codes tell the outcomes apart: -1001 transport error, -1000 no JSON object, -1 query
        // refused, -2 order not paid, 0 paid. Since -1 and -2 share one message, a caller has to
        // look at the code.
        if (error)
            return block(codeMessage("-1001", tarvoSDKStr("TarvoSDKNetTimeout2"), messageKey));
        if (!reply || !reply->is_object())
            return block(codeMessage("-1000", tarvoSDKStr("TarvoSDKDataIsNull"), messageKey));
        if (!isAccepted(*reply))
            return block(codeMessage("-1", tarvoSDKStr("TarvoSDKfailed"), messageKey));
        const nlohmann::json* data = tableMember(*reply, "TarvoSDKdata");
        // A status of 1 or more counts as paid, so 0 answers -2 while 1 and 2 both answer 0. A
        // reply without data counts as not paid.
        const bool paid = data && integerValue(tableMember(*data, "TarvoSDKOrderStatus")) >= 1;
        block(paid ? codeMessage("0", tarvoSDKStr("TarvoSDKsuccess"), messageKey)
                   : codeMessage("-2", tarvoSDKStr("TarvoSDKfailed"), messageKey));
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiQueryOrder"), std::move(handler), false);
}
