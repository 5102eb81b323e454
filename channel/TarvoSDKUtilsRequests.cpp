// The notice, update, review-status and channel-id requests of
// TarvoSDKUtils.

#include "channel/TarvoSDKSecurityUtil.h"
#include "channel/TarvoSDKStringUtil.h"
#include "channel/TarvoSDKUtils.h"

#include "os/foundation/Transcript.h"

#include <cstdlib>

namespace {

// Looks up the entry whose name is the table value of tableKey, not tableKey itself. The pointer
// refers into the given object, so it must not outlive that object or a change to it. Null means
// no object or no such entry; an entry holding JSON null still gives a pointer.
const nlohmann::json* tableMember(const nlohmann::json& object, const char* tableKey)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(tarvoSDKStr(tableKey));
    return found == object.end() ? nullptr : &*found;
}

// A reply is accepted when its success flag has the integer value 1.
bool isAccepted(const nlohmann::json& reply)
{
    const nlohmann::json* flag = tableMember(reply, "TarvoSDKsuccess");
    if (!flag)
        return false;
    // Comparing as double keeps fractions from being cut down to 1: 1 and 1.0 are accepted, 1.5 is
    // not.
    if (flag->is_number())
        return flag->get<double>() == 1;
    if (flag->is_boolean())
        return flag->get<bool>();
    // atoi reads leading digits, so "1" is accepted, while "true" reads as 0 and is refused.
    return flag->is_string() && std::atoi(flag->get_ref<const std::string&>().c_str()) == 1;
}

std::string textOf(const nlohmann::json& object, const char* tableKey)
{
    return tarvoSDKTextForm(tableMember(object, tableKey));
}

// Copies D's entry under one table key to the answer under another; a missing
// entry stays missing.
void copyEntry(nlohmann::json& answer, const char* answerKey, const nlohmann::json* data, const char* dataKey)
{
    // A JSON null counts as missing too, so the answer has no key for it. A null data pointer,
    // from a reply without a data entry, copies nothing.
    if (const nlohmann::json* value = data ? tableMember(*data, dataKey) : nullptr; value && !value->is_null())
        answer[tarvoSDKStr(answerKey)] = tarvoSDKTextForm(value);
}

// An absent value leaves the key out of the form instead of sending a null; an empty text that is
// present is still sent.
void setField(nlohmann::json& form, const char* tableKey, const std::optional<std::string>& value)
{
    if (value)
        form[tarvoSDKStr(tableKey)] = *value;
}

} // namespace

// Passes the looked-up texts, not the table keys, because the forms use the looked-up texts as
// their field names, as signTarvoSDKParams does for the sign.
void TarvoSDKUtils::registerTarvoSDKSecretNames()
{
    foundation::Transcript& transcript = foundation::Transcript::shared();
    for (const char* key : { "TarvoSDKsign", "TarvoSDKAccessToken", "TarvoSDKChannelToken", "TarvoSDKSdkToken",
             "TarvoSDKappletoken", "TarvoSDKAdSecret" })
        transcript.addSecretName(tarvoSDKStr(key));
}

// The right side is evaluated first, so the sign is computed before its own entry is added. Fields
// that go into the form after this call are not covered by it, so callers must add every field to
// be signed beforehand.
void TarvoSDKUtils::signTarvoSDKParams(nlohmann::json& params)
{
    params[tarvoSDKStr("TarvoSDKsign")] = TarvoSDKSecurityUtil::getTarvoSDKSign(params);
}

// The requests here call this after signTarvoSDKParams, which keeps these fields outside the sign.
// Moving the call ahead of the signing would change the signed content.
void TarvoSDKUtils::addTarvoSDKAppFields(nlohmann::json& form)
{
    setField(form, "TarvoSDKbundleid", getTarvoSDKBundleId());
    setField(form, "TarvoSDKappname", getTarvoSDKAppName());
    setField(form, "TarvoSDKappversion", getTarvoSDKAppVersion());
    setField(form, "TarvoSDKappbuildversion", getTarvoSDKAppBuildVersion());
    setField(form, "TarvoSDKSdkVersion", getTarvoSDKVersion());
    setField(form, "TarvoSDKChannelVersion", getTarvoSDKChannelSdkVersion());
}

// The caller's handler receives the raw response, reply and error; unlike the requests below,
// nothing is turned into an answer dictionary.
void TarvoSDKUtils::requestTarvoSDKNotice(ResponseHandler handler)
{
    nlohmann::json params = nlohmann::json::object();
    params[tarvoSDKStr("TarvoSDKpackage_id")] = getTarvoSDKInfoPlist_PackageId();
    params[tarvoSDKStr("TarvoSDKVersion")] = getTarvoSDKSystemVersion();
    signTarvoSDKParams(params);
    addTarvoSDKAppFields(params);
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiGetNotice"), std::move(handler), false);
}

// Reduces every outcome to an answer with a code and a message: "0" for an accepted reply, "-1"
// for a transport error or a refused reply, "-1000" when the reply is missing or is not an object.
// The update entries are added only with code "0".
void TarvoSDKUtils::doTarvoSDKCheckUpdate(AnswerBlock block)
{
    nlohmann::json params = nlohmann::json::object();
    // The order matters: device fields and version are signed, while the client fields follow the
    // sign and stay outside it.
    addTarvoSDKSignedDeviceFields(params);
    params[tarvoSDKStr("TarvoSDKVersion")] = tarvoSDKTextOrNull(getTarvoSDKAppVersion());
    signTarvoSDKParams(params);
    addTarvoSDKClientFields(params);
    // The handler owns the block and does not capture this object, so it can run after the call
    // has returned.
    auto handler = [block = std::move(block)](const std::optional<foundation::UrlResponse>&,
                       const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
        const std::string code = tarvoSDKStr("TarvoSDKcode");
        const std::string message = tarvoSDKStr("TarvoSDKmessage");
        nlohmann::json answer;
        // The error is tested first, so a reply that comes along with an error is ignored.
        if (error) {
            answer = { { code, "-1" }, { message, tarvoSDKStr("TarvoSDKNetTimeout2") } };
        } else if (!reply || !reply->is_object()) {
            answer = { { code, "-1000" }, { message, tarvoSDKStr("TarvoSDKDataIsNull") } };
        } else if (!isAccepted(*reply)) {
            answer = { { code, "-1" }, { message, textOf(*reply, "TarvoSDKmessage") } };
        } else {
            // Data may be null here; the answer then holds just the code and the message.
            const nlohmann::json* data = tableMember(*reply, "TarvoSDKdata");
            answer = { { code, "0" }, { message, textOf(*reply, "TarvoSDKmessage") } };
            copyEntry(answer, "TarvoSDKcontent", data, "TarvoSDKUpdateContent");
            copyEntry(answer, "TarvoSDKtitle", data, "TarvoSDKUpdateTitle");
            copyEntry(answer, "TarvoSDKupdateurl", data, "TarvoSDKupdateurl");
            copyEntry(answer, "TarvoSDKtype", data, "TarvoSDKUpdateType");
        }
        if (block)
            block(answer);
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiForceUpdate"), std::move(handler), false);
}

// Passes an object reply on whole, without testing its success flag, so the block has to read that
// flag itself. An answer is built here only when there is no usable reply, with success set to
// false.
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
            // An error selects the timeout text; a reply that is missing or is, say, an array
            // selects the no-data text.
            answer = { { tarvoSDKStr("TarvoSDKsuccess"), false },
                { tarvoSDKStr("TarvoSDKmessage"), tarvoSDKStr(error ? "TarvoSDKNetTimeout2" : "TarvoSDKDataIsNull") } };
        }
        if (block)
            block(answer);
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiIosPraiseQuery"), std::move(handler), false);
}

// Asks for the channel ids of this package and app version. The codes are "0" for an accepted
// reply, "-2" for a transport error or a refusal, and "-1000" for a reply that is missing or not
// an object.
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
        // Building every answer here gives all outcomes the same four keys, so the block can read
        // both ids without checking for them; on failure they are empty texts.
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
        } else if (!isAccepted(*reply)) {
            answer = make("-2", textOf(*reply, "TarvoSDKmessage"), "", "");
        } else {
            const nlohmann::json* data = tableMember(*reply, "TarvoSDKdata");
            // Stands in for a missing data entry, so that both ids take textOf's path for an
            // absent member instead of dereferencing null.
            const nlohmann::json empty = nlohmann::json::object();
            // The success message is the fixed table text; the server's own message is passed on
            // only with a refusal.
            answer = make("0", tarvoSDKStr("TarvoSDKinitsuccess"), textOf(data ? *data : empty, "TarvoSDKCpChannelId"),
                textOf(data ? *data : empty, "TarvoSDKchannelid"));
        }
        if (block)
            block(answer);
    };
    sendTarvoSDKHttpRequest(params, tarvoSDKStr("TarvoSDKApiGetCpChannel"), std::move(handler), false);
}
