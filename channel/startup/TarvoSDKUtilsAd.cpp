// The ad-attribution reports of TarvoSDKUtils: register, role login and
// level-up queries, their Base64 form and SHA-256 sign, and the transport.

#include "channel/core/TarvoSDKUtils.h"

#include "channel/core/TarvoSDKSecurityUtil.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/startup/TarvoSDKAsaModel.h"
#include "channel/startup/TarvoSDKIdfbTools.h"
#include "channel/startup/TarvoSDKReviewModel.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/SystemLog.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>

namespace {

// Joins "name=value" pairs with "&"; the values are escaped, the names are
// fixed texts of the query.
std::string query(std::initializer_list<std::pair<const char*, std::string>> fields)
{
    std::string text;
    for (const auto& [name, value] : fields) {
        // The separator goes before each pair but the first, so there is none at either end:
        // "do=reg&is_crack=0". An empty value keeps its name, as in "mac=".
        if (!text.empty())
            text += '&';
        text += name;
        text += '=';
        text += value;
    }
    return text;
}

// The integer value of a reply entry: a number, a boolean or a text's
// leading integer; 0 otherwise.
long replyInteger(const nlohmann::json& reply, const std::string& key)
{
    // Checked first because at() throws when the key is missing or the reply is not an object.
    if (!reply.is_object() || !reply.contains(key))
        return 0;
    const nlohmann::json& value = reply.at(key);
    // The cast drops the fraction, so 1.0 and 1.9 both give 1.
    if (value.is_number())
        return static_cast<long>(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    // strtol reads up to the first character that is no digit: "1" and "1x" give 1, "ok" gives 0.
    if (value.is_string())
        return std::strtol(value.get<std::string>().c_str(), nullptr, 10);
    return 0;
}

} // namespace

// Escapes just the characters that would change how the query is split or decoded; other bytes,
// spaces and UTF-8 included, pass unchanged. '%' is among them so that a literal "%26" in a value
// does not decode to '&'. For example "a&b=50%" becomes "a%26b%3D50%25".
std::string TarvoSDKUtils::escapeTarvoSDKAdValue(std::string_view value)
{
    std::string text;
    for (char c : value) {
        if (c == '%' || c == '&' || c == '=' || c == '+' || c == '#') {
            // Room for '%', two hex digits and the terminating zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            text += escaped;
        } else {
            text += c;
        }
    }
    return text;
}

// Reads the package id from the Info dictionary, as a number or as text, and adds 2000: 15 gives
// "2015". A missing, malformed or otherwise typed entry counts as 0 and gives "2000".
std::string TarvoSDKUtils::getTarvoSDKADGid()
{
    const nlohmann::json params = foundation::Bundle::mainBundle().objectForInfoDictionaryKey("TarvoSDKParams");
    long packageId = 0;
    if (params.is_object() && params.contains("TarvoSDK_GamePackageId")) {
        const nlohmann::json& value = params["TarvoSDK_GamePackageId"];
        if (value.is_number())
            packageId = value.get<long>();
        else if (value.is_string())
            packageId = std::strtol(value.get<std::string>().c_str(), nullptr, 10);
    }
    return std::to_string(packageId + 2000);
}

void TarvoSDKUtils::sendTarvoSDKAdHttpRequestToUrl(const nlohmann::json& params, const std::string& url,
    ResponseHandler handler, bool showProgress)
{
    // The request operation keeps an absolute URL whole.
    sendTarvoSDKHttpRequest(params, url, std::move(handler), showProgress);
}

// Last step of each ad report: posts the encoded query and its sign as a two-field form. Without a
// handler, a failed request is not reported back to the caller.
void TarvoSDKUtils::doTarvoSDKSendAdInfo(const std::string& data, const std::string& sign)
{
    const nlohmann::json form = { { tarvoSDKStr("TarvoSDKdata"), data }, { tarvoSDKStr("TarvoSDKsign"), sign } };
    // The attribution service's answer changes nothing here.
    sendTarvoSDKAdHttpRequestToUrl(form, tarvoSDKStr("TarvoSDKAdURL"), nullptr, false);
}

// Shared path of the ad reports: Base64, then sign, then send. The sign is taken over the Base64
// text followed by the table's secret, not over the plain query, so data must be sent exactly as
// it was signed.
void TarvoSDKUtils::sendTarvoSDKAdQuery(const std::string& text)
{
    const std::string data = TarvoSDKSecurityUtil::encodeBase64TarvoSDKString(text);
    const std::string sign = TarvoSDKSecurityUtil::getSha256TarvoSDKString(data + tarvoSDKStr("TarvoSDKAdSecret"));
    doTarvoSDKSendAdInfo(data, sign);
}

// Reports a new registration. This is one of the two ad queries that carry the fingerprint, so the
// call can block for the carrier wait of TarvoSDKIdfbTools.
void TarvoSDKUtils::doTarvoSDKNewAdRegister(const std::string& userId)
{
    const auto e = escapeTarvoSDKAdValue;
    // The fingerprint is JSON and can hold '&' or '=' inside a value, for instance in a carrier
    // name; without escaping, it would break the query into wrong fields.
    sendTarvoSDKAdQuery(query({ { "do", "reg" }, { "is_crack", "0" }, { "gid", e(getTarvoSDKADGid()) },
        { "machine_info", e(TarvoSDKIdfbTools::instance().getTarvoSDKIdfbInfo()) }, { "user_name", e(userId) },
        { "server_id", "0" }, { "net_isp", e(getTarvoSDKNetIsp()) }, { "os_ver", e(getTarvoSDKSystemVersion()) },
        { "netconn_type", e(getTarvoSDKNetworktype()) }, { "machine_version", e(getTarvoSDKDeviceModel()) },
        { "mac", "" }, { "idfa", e(getTarvoSDKIdfa()) }, { "idfv", e(getTarvoSDKIdfv().value_or("")) }, { "os", "ios" },
        { "adid", "0" }, { "platform", "jh" } }));
}

// Reports a role's login with its server and role ids. It builds no fingerprint, so unlike the
// register report it does not wait for the carrier lookup.
void TarvoSDKUtils::doTarvoSDKNewAdRoleLogin(const std::string& userId, const std::string& roleId,
    const std::string& serverId)
{
    const auto e = escapeTarvoSDKAdValue;
    sendTarvoSDKAdQuery(query({ { "do", "login" }, { "is_crack", "0" }, { "gid", e(getTarvoSDKADGid()) },
        { "user_name", e(userId) }, { "server_id", e(serverId) }, { "role_id", e(roleId) },
        { "net_isp", e(getTarvoSDKNetIsp()) }, { "os_ver", e(getTarvoSDKSystemVersion()) },
        { "netconn_type", e(getTarvoSDKNetworktype()) }, { "machine_version", e(getTarvoSDKDeviceModel()) },
        { "mac", "" }, { "idfa", e(getTarvoSDKIdfa()) }, { "idfv", e(getTarvoSDKIdfv().value_or("")) }, { "os", "ios" },
        { "adid", "0" }, { "platform", "jh" } }));
}

// Reports a role's new level. The query is shorter than the login one: network, system and device
// model fields, the vendor id and adid are left out.
void TarvoSDKUtils::doTarvoSDKNewAdRoleLevelUp(const std::string& userId, const std::string& roleId,
    const std::string& serverId, const std::string& level)
{
    const auto e = escapeTarvoSDKAdValue;
    // The level-up report sends "0" for the advertising id, whatever is known.
    sendTarvoSDKAdQuery(query({ { "do", "update_level" }, { "is_crack", "0" }, { "gid", e(getTarvoSDKADGid()) },
        { "user_name", e(userId) }, { "server_id", e(serverId) }, { "role_id", e(roleId) }, { "level", e(level) },
        { "mac", "" }, { "idfa", "0" }, { "os", "ios" }, { "platform", "jh" } }));
}

// Reports the installation once the attribution data has arrived. The query is built inside the
// callback because the token and data are part of it, so nothing is sent until then.
void TarvoSDKUtils::doTarvoSDKNewAdInstall()
{
    TarvoSDKAsaModel::instance().getAsaTarvoSDKData([](const nlohmann::json& asa) {
        // The callback captures nothing and fetches the shared instance again, so it holds no
        // pointer to the object that started it.
        TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
        const auto e = escapeTarvoSDKAdValue;
        // A missing entry gives an empty text, and the query then still carries the name with no
        // value.
        const std::string token = asa.value(tarvoSDKStr("TarvoSDKappletoken"), "");
        const std::string data = asa.value(tarvoSDKStr("TarvoSDKappledata"), "");
        utils.sendTarvoSDKAdQuery(query({ { "do", "active" }, { "is_crack", "0" }, { "gid", e(utils.getTarvoSDKADGid()) },
            { "machine_info", e(TarvoSDKIdfbTools::instance().getTarvoSDKIdfbInfo()) },
            { "net_isp", e(utils.getTarvoSDKNetIsp()) }, { "os_ver", e(utils.getTarvoSDKSystemVersion()) },
            { "netconn_type", e(utils.getTarvoSDKNetworktype()) }, { "machine_version", e(utils.getTarvoSDKDeviceModel()) },
            { "mac", "" }, { "idfa", e(utils.getTarvoSDKIdfa()) }, { "idfv", e(utils.getTarvoSDKIdfv().value_or("")) },
            { "os", "ios" }, { "adid", "0" }, { "apple_token", e(token) }, { "apple_data", e(data) } }));
    });
}

// Reports the first start to the ad service and to the channel server. The installed flag is saved
// only on the server's confirmation, so until then a further call goes through all the steps
// again.
void TarvoSDKUtils::postTarvoSDKActiveData()
{
    if (checkTarvoSDKInstalled()) {
        foundation::systemLog("TarvoSDK already postTarvoSDKActiveData");
        return;
    }
    foundation::systemLog("TarvoSDK not postTarvoSDKActiveData");
    doTarvoSDKNewAdInstall();
    TarvoSDKReviewModel::instance().setTarvoSDKAppFirstOpenTime();

    nlohmann::json form = nlohmann::json::object();
    addTarvoSDKSignedDeviceFields(form);
    // The sign covers the device fields only; the client fields follow it.
    signTarvoSDKParams(form);
    addTarvoSDKClientFields(form);
    // The reply may arrive after this object has gone. The weak pointer lets the handler notice
    // that without keeping the object alive.
    std::weak_ptr<int> alive = m_alive;
    sendTarvoSDKHttpRequest(form, tarvoSDKStr("TarvoSDKApiActive"),
        [this, alive](const std::optional<foundation::UrlResponse>&, const std::optional<nlohmann::json>& reply,
            const std::optional<foundation::UrlError>& error) {
            // A transport error leaves the flag unset. This branch logs without touching any
            // member, so it needs no check of alive.
            if (error) {
                foundation::systemLog("TarvoSDK postTarvoSDKActiveData Error: " + error->message);
                return;
            }
            // alive is tested before the member call that uses this. The success entry may be 1,
            // true or "1", as replyInteger treats them alike; another value leaves the
            // installation unconfirmed.
            if (!alive.expired() && reply && replyInteger(*reply, tarvoSDKStr("TarvoSDKsuccess")) == 1)
                saveTarvoSDKInstalledFlag();
        },
        false);
}

// Reports the times of a web page visit together with the device's identifiers. The caller's texts
// go into the form unescaped, since this is not an ad query.
void TarvoSDKUtils::postTarvoSDKHFiveData(const std::string& clickId, const std::string& beginTime,
    const std::string& jumpTime, const std::string& endTime)
{
    nlohmann::json form = { { tarvoSDKStr("TarvoSDKpackage_id"), getTarvoSDKInfoPlist_PackageId() },
        { tarvoSDKStr("TarvoSDKClickId"), clickId }, { tarvoSDKStr("TarvoSDKBeginTime"), beginTime },
        { tarvoSDKStr("TarvoSDKJumpTime"), jumpTime }, { tarvoSDKStr("TarvoSDKEndTime"), endTime },
        { tarvoSDKStr("TarvoSDKidfa"), getTarvoSDKIdfa() }, { tarvoSDKStr("TarvoSDKimei"), "" },
        { tarvoSDKStr("TarvoSDKip"), "" }, { tarvoSDKStr("TarvoSDKmac"), "" }, { tarvoSDKStr("TarvoSDKplatform"), "1" },
        { tarvoSDKStr("TarvoSDKVersion"), getTarvoSDKSystemVersion() },
        { tarvoSDKStr("TarvoSDKdevicename"), getTarvoSDKDeviceModel() } };
    // An absent identifier is left out instead of being sent empty. Both must be added before the
    // signing below, or the sign would not cover them.
    if (auto vendorId = getTarvoSDKIdfv())
        form[tarvoSDKStr("TarvoSDKidfv")] = *vendorId;
    if (auto uuid = getTarvoSDKUUID())
        form[tarvoSDKStr("TarvoSDKuuid")] = *uuid;
    // The sign covers the fields above; the client fields, without the bundle
    // id, follow it.
    signTarvoSDKParams(form);
    addTarvoSDKClientFields(form);
    // The bundle id is taken out after the client fields have been added, as erasing it earlier
    // would let it come back. Erasing a key that is not there does nothing.
    form.erase(tarvoSDKStr("TarvoSDKbundleid"));
    sendTarvoSDKHttpRequest(form, tarvoSDKStr("TarvoSDKApiH5exetime"), nullptr, false);
}
