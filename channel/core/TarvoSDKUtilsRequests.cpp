// The notice, update, review-status and channel-id requests of
// TarvoSDKUtils.

#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKSecurityUtil.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/Transcript.h"

using tarvosdkreply::tableText;

// The request paths call this before they log a body, because masked() can only hide fields whose
// names were added by then. The names go through tarvoSDKStr, as the form keys do, so both spell a
// field alike. Adding a new secret field to a form means adding its key here too.
void TarvoSDKUtils::registerTarvoSDKSecretNames()
{
    foundation::Transcript& transcript = foundation::Transcript::shared();
    // The channel extension text carries the channel token inside it.
    for (const char* key : { "TarvoSDKsign", "TarvoSDKAccessToken", "TarvoSDKChannelToken", "TarvoSDKSdkToken",
             "TarvoSDKappletoken", "TarvoSDKAdSecret", "TarvoSDKChannelExtends" })
        transcript.addSecretName(tarvoSDKStr(key));
}

// The right side of the assignment is evaluated first, so the sign is computed before its own
// entry exists in params. It covers just the fields present at this call; whatever a caller adds
// afterwards travels unsigned.
void TarvoSDKUtils::signTarvoSDKParams(nlohmann::json& params)
{
    params[tarvoSDKStr("TarvoSDKsign")] = TarvoSDKSecurityUtil::getTarvoSDKSign(params);
}

// The notice and server status requests call this after signing, so these fields are not part of
// the sign there. Moving the call above signTarvoSDKParams would change the sign.
void TarvoSDKUtils::addTarvoSDKAppFields(nlohmann::json& form)
{
    tarvoSDKSetField(form, "TarvoSDKbundleid", getTarvoSDKBundleId());
    tarvoSDKSetField(form, "TarvoSDKappname", getTarvoSDKAppName());
    tarvoSDKSetField(form, "TarvoSDKappversion", getTarvoSDKAppVersion());
    tarvoSDKSetField(form, "TarvoSDKappbuildversion", getTarvoSDKAppBuildVersion());
    tarvoSDKSetField(form, "TarvoSDKSdkVersion", getTarvoSDKVersion());
    tarvoSDKSetField(form, "TarvoSDKChannelVersion", getTarvoSDKChannelSdkVersion());
}

// The caller's handler goes to the server client as it is, so it gets the raw response, reply and
// error rather than a prepared answer as in the other requests here.
void TarvoSDKUtils::requestTarvoSDKNotice(ResponseHandler handler)
{
    nlohmann::json params = nlohmann::json::object();
    params[tarvoSDKStr("TarvoSDKpackage_id")] = getTarvoSDKInfoPlist_PackageId();
    params[tarvoSDKStr("TarvoSDKVersion")] = getTarvoSDKSystemVersion();
    signTarvoSDKParams(params);
    addTarvoSDKAppFields(params);
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiGetNotice"), std::move(handler), false);
}

// Device fields and version are set before the sign and client fields after it. The reply is then
// reduced to a small answer object whose code is the text "0", "-1" or "-1000".
void TarvoSDKUtils::doTarvoSDKCheckUpdate(AnswerBlock block)
{
    nlohmann::json params = nlohmann::json::object();
    addTarvoSDKSignedDeviceFields(params);
    // A missing version is sent, and signed, as the text "(null)", so the field is present in each
    // form.
    params[tarvoSDKStr("TarvoSDKVersion")] = tarvoSDKTextOrNull(getTarvoSDKAppVersion());
    signTarvoSDKParams(params);
    addTarvoSDKClientFields(params);
    // The response itself is ignored because the server client has already judged the status. A
    // status of 500, for example, arrives with neither reply nor error and so ends as "-1000".
    auto handler = [block = std::move(block)](const std::optional<foundation::UrlResponse>&,
                       const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
        const std::string code = tarvoSDKStr("TarvoSDKcode");
        const std::string message = tarvoSDKStr("TarvoSDKmessage");
        nlohmann::json answer;
        // The error is tested first because a failed request has no reply either and would
        // otherwise be reported as "-1000". A body that could not be parsed also arrives as an
        // error and lands here.
        if (error) {
            answer = { { code, "-1" }, { message, tarvoSDKStr("TarvoSDKNetTimeout2") } };
        } else if (!reply || !reply->is_object()) {
            answer = { { code, "-1000" }, { message, tarvoSDKStr("TarvoSDKDataIsNull") } };
        } else if (!tarvoSDKIsAccepted(*reply)) {
            // A refusal shares the code "-1" with the error case, but its message is the server's
            // own.
            answer = { { code, "-1" }, { message, tableText(*reply, "TarvoSDKmessage") } };
        } else {
            // The data entry may be missing, so it stays a pointer and is passed on as one. The
            // copies below also rename: the update content, title and type get the shorter keys of
            // the answer.
            const nlohmann::json* data = tarvoSDKMember(*reply, "TarvoSDKdata");
            answer = { { code, "0" }, { message, tableText(*reply, "TarvoSDKmessage") } };
            tarvoSDKCopyEntry(answer, "TarvoSDKcontent", data, "TarvoSDKUpdateContent");
            tarvoSDKCopyEntry(answer, "TarvoSDKtitle", data, "TarvoSDKUpdateTitle");
            tarvoSDKCopyEntry(answer, "TarvoSDKupdateurl", data, "TarvoSDKupdateurl");
            tarvoSDKCopyEntry(answer, "TarvoSDKtype", data, "TarvoSDKUpdateType");
        }
        if (block)
            block(answer);
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiForceUpdate"), std::move(handler), false);
}

// All fields are set before the sign and none is added later. The block gets the server's reply
// object unchanged, whether it accepts or refuses, so the caller must read its success entry
// itself.
void TarvoSDKUtils::doTarvoSDKGetReviewStatus(const std::string& type, const std::string& loginNum,
    const std::string& activeTime, AnswerBlock block)
{
    nlohmann::json params = nlohmann::json::object();
    params[tarvoSDKStr("TarvoSDKUid")] = getTarvoSDKUserId();
    params[tarvoSDKStr("TarvoSDKpackage_id")] = getTarvoSDKInfoPlist_PackageId();
    params[tarvoSDKStr("TarvoSDKLoginNum")] = loginNum;
    params[tarvoSDKStr("TarvoSDKFirstActiveTime")] = activeTime;
    params[tarvoSDKStr("TarvoSDKtype")] = type;
    signTarvoSDKParams(params);
    auto handler = [block = std::move(block)](const std::optional<foundation::UrlResponse>&,
                       const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
        nlohmann::json answer;
        if (!error && reply && reply->is_object()) {
            answer = *reply;
        } else {
            answer = { { tarvoSDKStr("TarvoSDKsuccess"), false },
                { tarvoSDKStr("TarvoSDKmessage"), tarvoSDKStr(error ? "TarvoSDKNetTimeout2" : "TarvoSDKDataIsNull") } };
        }
        if (block)
            block(answer);
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiIosPraiseQuery"), std::move(handler), false);
}

// Unlike the update check, this uses "-2" for errors and refusals, and "-1000" for a missing or
// non-object reply.
void TarvoSDKUtils::requestTarvoSDKServerStatus(AnswerBlock block)
{
    nlohmann::json params = nlohmann::json::object();
    params[tarvoSDKStr("TarvoSDKpackage_id")] = getTarvoSDKInfoPlist_PackageId();
    params[tarvoSDKStr("TarvoSDKVersion")] = tarvoSDKTextOrNull(getTarvoSDKAppVersion());
    params[tarvoSDKStr("TarvoSDKplatform")] = "1";
    signTarvoSDKParams(params);
    addTarvoSDKAppFields(params);
    auto handler = [block = std::move(block)](const std::optional<foundation::UrlResponse>&,
                       const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
        // Building each answer here gives it the same four text entries, with empty ids on
        // failure, so a caller can read them without testing for their presence.
        auto make = [](std::string code, std::string msg, std::string serverId, std::string channelId) {
            return nlohmann::json { { tarvoSDKStr("TarvoSDKcode"), std::move(code) },
                { tarvoSDKStr("TarvoSDKmsg"), std::move(msg) }, { tarvoSDKStr("TarvoSDKserverid2"), std::move(serverId) },
                { tarvoSDKStr("TarvoSDKchannelid"), std::move(channelId) } };
        };
        nlohmann::json answer;
        if (error) {
            answer = make("-2", tarvoSDKStr("TarvoSDKNetTimeout2"), "", "");
        } else if (!reply || !reply->is_object()) {
            answer = make("-1000", tarvoSDKStr("TarvoSDKDataIsNull"), "", "");
        } else if (!tarvoSDKIsAccepted(*reply)) {
            answer = make("-2", tableText(*reply, "TarvoSDKmessage"), "", "");
        } else {
            const nlohmann::json* data = tarvoSDKMember(*reply, "TarvoSDKdata");
            // tableText needs an object to read from, so an empty one takes the place of a missing
            // data entry.
            const nlohmann::json empty = nlohmann::json::object();
            // The server id of the answer is filled from the TarvoSDKCpChannelId entry, not from
            // an entry of its own name.
            answer = make("0", tarvoSDKStr("TarvoSDKinitsuccess"), tableText(data ? *data : empty, "TarvoSDKCpChannelId"),
                tableText(data ? *data : empty, "TarvoSDKchannelid"));
        }
        if (block)
            block(answer);
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiGetCpChannel"), std::move(handler), false);
}
