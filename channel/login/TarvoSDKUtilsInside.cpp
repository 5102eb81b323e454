// The inside login of TarvoSDKUtils: a user who passed the login
// verification exchanges the stored login result for an access token under
// the package id in force, without going through the platform again.

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"
#include "channel/dialogs/TarvoSDKNoticeView.h"
#include "channel/startup/TarvoSDKReviewModel.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/SystemLog.h"

namespace {

// Tells a missing value from an empty one: an absent entry and a JSON null both give nullopt,
// while a value that is there, even an empty text, goes on to tarvoSDKTextForm.
std::optional<std::string> storedText(const nlohmann::json& login, const char* tableKey)
{
    const nlohmann::json* value = tarvoSDKMember(login, tableKey);
    if (!value || value->is_null())
        return std::nullopt;
    return tarvoSDKTextForm(value);
}

// The game package of the Info dictionary, whatever package id is in force.
std::optional<std::string> infoPackageId()
{
    // The type and the key are checked before the lookup at the end, because operator[] on a const
    // JSON object has no defined result for a key that is not there.
    const nlohmann::json params = foundation::Bundle::mainBundle().objectForInfoDictionaryKey("TarvoSDKParams");
    if (!params.is_object() || !params.contains("TarvoSDK_GamePackageId"))
        return std::nullopt;
    return tarvoSDKTextForm(&params["TarvoSDK_GamePackageId"]);
}

// The inside result: the new user id and token, the rest of the stored login
// result. Values missing on either side are left out.
nlohmann::json insideResult(const nlohmann::json& data, const nlohmann::json& stored)
{
    nlohmann::json login = tarvoSDKCodeAnswer("0", tarvoSDKStr("TarvoSDKLoginSuccess"));
    tarvoSDKCopyEntry(login, "TarvoSDKSdkUserid", &data, "TarvoSDKuserid");
    tarvoSDKCopyEntry(login, "TarvoSDKSdkToken", &data, "TarvoSDKAccessToken");
    // The stored result already carries these names, so one key serves as target and source. The
    // two entries above are renamed instead: the reply's TarvoSDKuserid becomes TarvoSDKSdkUserid.
    for (const char* key : { "TarvoSDKSdkUserName", "TarvoSDKSdkNickName", "TarvoSDKChannelUserid", "TarvoSDKchannelid",
             "TarvoSDKChannelName" })
        tarvoSDKCopyEntry(login, key, &stored, key);
    return login;
}

} // namespace

// Builds the request from the result that checkTarvoSDKUserAccess stored in TarvoSDKUserInfoDic,
// so a verified login has to come first. An accepted reply goes to finishInsideLogin, a failed or
// refused one calls the block with a failure code, and the reply of a superseded login is dropped.
void TarvoSDKUtils::doInsideTarvoSDKLoginUtils(AnswerBlock block)
{
    postTarvoSDKActiveData();
    const nlohmann::json& stored = TarvoSDKUserInfoDic;
    const std::optional<std::string> channelUserId = storedText(stored, "TarvoSDKChannelUserid");
    nlohmann::json params = nlohmann::json::object();
    tarvoSDKSetField(params, "TarvoSDKpackage_id", infoPackageId());
    tarvoSDKSetField(params, "TarvoSDKAccessToken", storedText(stored, "TarvoSDKSdkToken"));
    // The request names two packages: the one from the Info dictionary above and, as the target,
    // the one getTarvoSDKInfoPlist_PackageId returns.
    params[tarvoSDKStr("TarvoSDKTargetPackageId")] = getTarvoSDKInfoPlist_PackageId();
    tarvoSDKSetField(params, "TarvoSDKChannelUserid", channelUserId);
    // The server takes the channel user id as the name too.
    tarvoSDKSetField(params, "TarvoSDKChannelUsername", channelUserId);
    tarvoSDKSetField(params, "TarvoSDKSdkUserid", storedText(stored, "TarvoSDKSdkUserid"));
    tarvoSDKSetField(params, "TarvoSDKidfa", getTarvoSDKIdfa());
    tarvoSDKSetField(params, "TarvoSDKidfv", getTarvoSDKIdfv());
    tarvoSDKSetField(params, "TarvoSDKuuid", getTarvoSDKUUID());
    params[tarvoSDKStr("TarvoSDKimei")] = "";
    params[tarvoSDKStr("TarvoSDKmac")] = getTarvoSDKMac();
    params[tarvoSDKStr("TarvoSDKplatform")] = "1";
    tarvoSDKSetField(params, "TarvoSDKVersion", getTarvoSDKAppVersion());
    params[tarvoSDKStr("TarvoSDKdevicename")] = getTarvoSDKDeviceModel();
    // Signing sees the fields set so far. The client fields and the channel extends join
    // afterwards, so moving a field across this call changes what is signed.
    signTarvoSDKParams(params);
    addTarvoSDKClientFields(params);
    params[tarvoSDKStr("TarvoSDKChannelExtends")] = "";

    // From here the replies of an earlier login, inside or not, find their weak pointer expired
    // and are dropped.
    std::weak_ptr<int> alive = beginTarvoSDKLoginGeneration();
    auto handler = [this, alive, block = std::move(block)](const std::optional<foundation::UrlResponse>&,
                       const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
        if (alive.expired())
            return;
        if (error) {
            foundation::systemLog("TarvoSDK apioauthreal_access_token Error: " + error->message);
            return block(tarvoSDKCodeAnswer("-2", tarvoSDKStr("TarvoSDKNetTimeout2")));
        }
        if (!reply || !reply->is_object())
            return block(tarvoSDKCodeAnswer("-1000", tarvoSDKStr("TarvoSDKDataIsNull")));
        if (!tarvoSDKIsAccepted(*reply)) {
            return block(tarvoSDKCodeAnswer(tarvoSDKTextOrEmpty(*reply, "TarvoSDKcode"),
                tarvoSDKTextOrEmpty(*reply, "TarvoSDKmessage")));
        }
        const nlohmann::json* data = tarvoSDKMember(*reply, "TarvoSDKdata");
        finishInsideLogin(data && data->is_object() ? *data : nlohmann::json::object(), block);
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiRealAccessToken"), std::move(handler), false);
}

// Records the new user and token before anything is answered, so the block runs after the user
// information has been set.
void TarvoSDKUtils::finishInsideLogin(const nlohmann::json& data, AnswerBlock block)
{
    const std::optional<std::string> userId = storedText(data, "TarvoSDKuserid");
    setTarvoSDKUserInfo(storedText(TarvoSDKUserInfoDic, "TarvoSDKSdkNickName"), userId, std::nullopt,
        storedText(data, "TarvoSDKAccessToken"));
    if (tarvoSDKIntegerValue(tarvoSDKMember(data, "TarvoSDKIsInsert")) == 1)
        doTarvoSDKNewAdRegister(userId.value_or(""));
    TarvoSDKReviewModel::instance().addTarvoSDKLoginTimes();
    TarvoSDKReviewModel::instance().showTarvoSDKReview("1");

    const nlohmann::json result = insideResult(data, TarvoSDKUserInfoDic);
    // Only a verified minor has to wait. With isTarvoSDKChengNian false and isTarvoSDKShiMing true
    // the play-time query runs first; with the first true or the second false the block gets its
    // result right away.
    if (isTarvoSDKChengNian || !isTarvoSDKShiMing) {
        block(result);
        sendTarvoSDKHeartData();
    } else {
        // Joins the login already running; beginning a new generation here would serve no second
        // login and only expire this one.
        std::weak_ptr<int> alive = m_loginGeneration;
        sendTarvoSDKPlayTimeQuery(userId.value_or(""), [this, alive, result, block](const std::optional<foundation::UrlResponse>&,
                                                           const std::optional<nlohmann::json>& reply,
                                                           const std::optional<foundation::UrlError>& error) {
            if (alive.expired())
                return;
            if (error)
                foundation::systemLog("TarvoSDK apir Error: " + error->message);
            else
                answerTarvoSDKPlayTimeGate(reply, result, block);
        });
    }

    // Sent whatever the gate decides. The handler captures nothing of this object, so it needs no
    // generation check, and an error or a reply that is no JSON simply shows no notice.
    requestTarvoSDKNotice([](const std::optional<foundation::UrlResponse>&, const std::optional<nlohmann::json>& reply,
                              const std::optional<foundation::UrlError>& error) {
        if (!error && reply)
            TarvoSDKNoticeView::showTarvoSDKNoticeForReply(*reply);
    });
}
