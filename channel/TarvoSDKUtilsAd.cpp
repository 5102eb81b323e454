// The ad-attribution reports of TarvoSDKUtils: register, role login and
// level-up queries, their Base64 form and SHA-256 sign, and the transport.

#include "channel/TarvoSDKUtils.h"

#include "channel/TarvoSDKIdfbTools.h"
#include "channel/TarvoSDKSecurityUtil.h"
#include "channel/TarvoSDKStringUtil.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/SystemLog.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

// Joins "name=value" pairs with "&"; the values are escaped, the names are
// fixed texts of the query.
std::string query(std::initializer_list<std::pair<const char*, std::string>> fields)
{
    std::string text;
    for (const auto& [name, value] : fields) {
        // The names are non-empty, so the text is empty only before the first pair and no leading
        // "&" appears. An empty value still leaves its name, as in "mac=".
        if (!text.empty())
            text += '&';
        text += name;
        text += '=';
        text += value;
    }
    return text;
}

} // namespace

// Escapes just the characters that would break the "name=value&" layout or its decoding, so
// "a&b=1" becomes "a%26b%3D1". "%" must be among them, or a value that already holds "%26" would
// read back as "&". Other bytes, spaces and UTF-8 sequences included, pass unchanged.
std::string TarvoSDKUtils::escapeTarvoSDKAdValue(std::string_view value)
{
    std::string text;
    for (char c : value) {
        if (c == '%' || c == '&' || c == '=' || c == '+' || c == '#') {
            // Room for "%", two hex digits and the terminating zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            text += escaped;
        } else {
            text += c;
        }
    }
    return text;
}

// The id is the package id of the Info dictionary plus 2000, so both 15 and "15" give "2015". A
// missing entry, another type or text without leading digits counts as 0 and gives "2000".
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

void TarvoSDKUtils::doTarvoSDKSendAdInfo(const std::string& data, const std::string& sign)
{
    const nlohmann::json form = { { tarvoSDKStr("TarvoSDKdata"), data }, { tarvoSDKStr("TarvoSDKsign"), sign } };
    // The attribution service's answer changes nothing here.
    sendTarvoSDKAdHttpRequestToUrl(form, tarvoSDKStr("TarvoSDKAdURL"), nullptr, false);
}

// The sign is taken over the Base64 text followed by the secret, not over the plain query. The
// form must therefore carry exactly this data string; encoding it again or changing it after this
// point would no longer match the sign. The secret goes into the hash only and is not a field of
// the form.
void TarvoSDKUtils::sendTarvoSDKAdQuery(const std::string& text)
{
    const std::string data = TarvoSDKSecurityUtil::encodeBase64TarvoSDKString(text);
    const std::string sign = TarvoSDKSecurityUtil::getSha256TarvoSDKString(data + tarvoSDKStr("TarvoSDKAdSecret"));
    doTarvoSDKSendAdInfo(data, sign);
}

// Reports a registration, before any role exists: there is no role id and the server id is a fixed
// "0". The pairs are joined in the order written here, so reordering them changes the Base64 text
// and the sign.
void TarvoSDKUtils::doTarvoSDKNewAdRegister(const std::string& userId)
{
    // This is a plain function pointer, which works only while escapeTarvoSDKAdValue is a static
    // member. Values found at run time go through it; the literal ones contain nothing to escape.
    const auto e = escapeTarvoSDKAdValue;
    sendTarvoSDKAdQuery(query({ { "do", "reg" }, { "is_crack", "0" }, { "gid", e(getTarvoSDKADGid()) },
        { "machine_info", e(TarvoSDKIdfbTools::instance().getTarvoSDKIdfbInfo()) }, { "user_name", e(userId) },
        { "server_id", "0" }, { "net_isp", e(getTarvoSDKNetIsp()) }, { "os_ver", e(getTarvoSDKSystemVersion()) },
        { "netconn_type", e(getTarvoSDKNetworktype()) }, { "machine_version", e(getTarvoSDKDeviceModel()) },
        { "mac", "" }, { "idfa", e(getTarvoSDKIdfa()) }, { "idfv", e(getTarvoSDKIdfv().value_or("")) }, { "os", "ios" },
        { "adid", "0" }, { "platform", "jh" } }));
}

// Differs from the registration report in carrying the role id and the real server id, and in
// leaving out machine_info. An unknown idfv is sent as an empty value, so the field itself stays
// in the query.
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

// The shortest of the three reports: it adds the new level and leaves out the network, system,
// device model, idfv and adid fields.
void TarvoSDKUtils::doTarvoSDKNewAdRoleLevelUp(const std::string& userId, const std::string& roleId,
    const std::string& serverId, const std::string& level)
{
    const auto e = escapeTarvoSDKAdValue;
    // The level-up report sends "0" for the advertising id, whatever is known.
    sendTarvoSDKAdQuery(query({ { "do", "update_level" }, { "is_crack", "0" }, { "gid", e(getTarvoSDKADGid()) },
        { "user_name", e(userId) }, { "server_id", e(serverId) }, { "role_id", e(roleId) }, { "level", e(level) },
        { "mac", "" }, { "idfa", "0" }, { "os", "ios" }, { "platform", "jh" } }));
}
