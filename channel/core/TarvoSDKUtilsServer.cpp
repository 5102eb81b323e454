// The server client of TarvoSDKUtils: the server selection, the form-encoded
// POST with its progress HUD, the form encoding and the app secret.

#include "channel/core/TarvoSDKUtils.h"

#include "channel/core/LanguageTarvoSDK.h"
#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/YMModelTarvoSDK.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/UrlDataTask.h"
#include "os/ui/ProgressHUD.h"

#include <chrono>
#include <cstdio>

namespace {

// Error code of a body that is not JSON, as the platform's JSON reader gives.
constexpr int kJsonParseErrorCode = 3840;

// The result points into params, so the caller must keep that object alive while using it. A key
// that is present with a null value still gives a pointer, which differs from a missing key.
const nlohmann::json* infoParam(const nlohmann::json& params, const char* key)
{
    if (!params.is_object())
        return nullptr;
    auto found = params.find(key);
    return found == params.end() ? nullptr : &*found;
}

// The ranges are compared directly rather than with isalnum, so the locale cannot let other bytes
// through unescaped.
bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// Works byte by byte, so a space becomes "%20" rather than "+", and a two-byte UTF-8 letter
// becomes two escapes, such as "%C3%A9". Brackets can stay readable for keys such as "a[b]".
std::string percentEncode(std::string_view text, bool keepBrackets)
{
    std::string out;
    // The bytes must be unsigned: a negative char would be widened and print as more than two hex
    // digits.
    for (unsigned char c : text) {
        if (isUnreserved(c) || (keepBrackets && (c == '[' || c == ']'))) {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the closing zero.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

// Resolves a relative reference against a base URL; an absolute reference
// stays as it is.
std::string resolveReference(const std::string& base, const std::string& reference)
{
    const size_t colon = reference.find(':');
    // A colon marks a scheme only if it comes before the first slash, question mark or hash. In
    // "a/b:c" the slash is at 1 and the colon at 3, so the reference is relative. With no such
    // character the search gives npos, which is greater than any index.
    if (colon != std::string::npos && colon > 0 && reference.find_first_of("/?#") > colon)
        return reference;
    const size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos)
        return base + reference;
    const size_t pathStart = std::min(base.find_first_of("/?#", schemeEnd + 3), base.size());
    const std::string origin = base.substr(0, pathStart);
    // This must come before the single slash test, which would match too. Only the scheme and its
    // colon are kept from the base.
    if (reference.starts_with("//"))
        return base.substr(0, schemeEnd + 1) + reference;
    if (reference.starts_with("/"))
        return origin + reference;
    std::string path = base.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    if (reference.starts_with("?"))
        return origin + path + reference;
    const size_t slash = path.rfind('/');
    path = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
    return origin + path + reference;
}

// The encoded body is decoded into named fields again, because masking goes by field name. Bytes
// that are not valid UTF-8 are replaced, since dump would otherwise throw on them.
std::string fieldsForLog(const std::string& body)
{
    return foundation::Transcript::shared().masked(foundation::decodeFormBody(body)).dump(-1, ' ', false,
        nlohmann::json::error_handler_t::replace);
}

// Being a function static, the hook is created on first use and does not depend on the start-up
// order of other globals.
TarvoSDKUtils::RequestHook& requestHook()
{
    static TarvoSDKUtils::RequestHook hook;
    return hook;
}

std::shared_ptr<ui::View> currentBranchView()
{
    std::shared_ptr<TarvoSDKBranch> branch = TarvoSDKBranch::branchTarvoSDKInstance();
    return branch ? branch->getTarvoSDKCurrentView() : nullptr;
}

} // namespace

// An app id of 57, as number or text, gives prefixes ending in "57"; an id of 0 or a missing one
// adds nothing. The order counts, since the selection tries the first entry before the second.
std::vector<std::string> TarvoSDKUtils::tarvoSDKServerCandidates() const
{
    const nlohmann::json params = foundation::Bundle::mainBundle().objectForInfoDictionaryKey("TarvoSDKParams");
    const nlohmann::json* appIdValue = infoParam(params, "TarvoSDK_GameAppId");
    const std::string appId = appIdValue ? tarvoSDKTextForm(appIdValue) : "0";
    const std::string s1 = tarvoSDKStr("TarvoSDKServerUrl1");
    const std::string prefix = appId == "0" ? s1 : s1 + appId;
    return { prefix + tarvoSDKStr("TarvoSDKServerUrl2"), prefix + tarvoSDKStr("TarvoSDKServerUrl3") };
}

// Stores the chosen server in TarvoSDKDomain before the block runs, so requests sent from the
// block already resolve against it. When no candidate works, the domain falls back to the address
// without an app id and the block gets no reply.
void TarvoSDKUtils::initTarvoSDKRealYM(SelectionBlock block)
{
    const std::vector<std::string> candidates = tarvoSDKServerCandidates();
    std::weak_ptr<int> alive = m_alive;
    // The init requests go out one after the other and answer on the main
    // queue; an answer that comes after the pending ones were dropped is
    // ignored.
    auto finish = [this, alive, block = std::move(block)](std::optional<std::string> base,
                      std::optional<nlohmann::json> reply) {
        // An expired handle means that this object may be gone, so neither its fields nor the
        // block may be touched.
        if (alive.expired())
            return;
        if (base) {
            TarvoSDKDomain = *base;
            // Dereferencing is allowed because the two callbacks below pass either both values or
            // neither.
            ymResTarvoSDKDic = *reply;
            if (block)
                block(TarvoSDKDomain, reply);
            return;
        }
        TarvoSDKDomain = tarvoSDKStr("TarvoSDKServerUrl1") + tarvoSDKStr("TarvoSDKServerUrl2");
        if (block)
            block(tarvoSDKStr("TarvoSDKfailed"), std::nullopt);
    };
    YMModelTarvoSDK::instance().checkTarvoSDKYMEnable(
        candidates, [finish](const std::string& base, const nlohmann::json& reply) { finish(base, reply); },
        [finish](const std::string&) { finish(std::nullopt, std::nullopt); });
}

// Nested values are sent as their JSON text. {"a": true, "b": [1,2]} becomes "a=1&b=%5B1%2C2%5D",
// with the keys in the sorted order of the JSON object. Params that are no object give an empty
// body.
std::string TarvoSDKUtils::encodeTarvoSDKHttpParams(const nlohmann::json& params)
{
    std::string body;
    if (!params.is_object())
        return body;
    for (const auto& [key, value] : params.items()) {
        std::string text;
        if (value.is_object() || value.is_array())
            text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        else
            text = tarvoSDKTextForm(&value);
        if (!body.empty())
            body += '&';
        body += percentEncode(key, true) + "=" + percentEncode(text, false);
    }
    return body;
}

// The secret is read from the Info dictionary once and kept in AppSecretTarvoSDK. While it is
// still empty each call reads again, and a missing key also posts a toast each time.
std::optional<std::string> TarvoSDKUtils::getTarvoSDKSecret()
{
    if (AppSecretTarvoSDK.empty()) {
        const nlohmann::json params = foundation::Bundle::mainBundle().objectForInfoDictionaryKey("TarvoSDKParams");
        if (const nlohmann::json* secret = infoParam(params, "TarvoSDK_AppSecret")) {
            AppSecretTarvoSDK = tarvoSDKTextForm(secret);
        } else {
            // The toast waits for a later turn of the main queue, so the caller gets its result
            // first; the view is looked up in that turn.
            foundation::dispatchMainAsync([this, alive = std::weak_ptr<int>(m_alive)] {
                if (alive.expired())
                    return;
                showTarvoSDKToastMsg(LanguageTarvoSDK::getLanguageTarvoSDKString(tarvoSDKStr("TarvoSDKSecretError")),
                    currentBranchView());
            });
        }
    }
    // Covers both a missing key and one whose text is empty; the latter shows no toast.
    if (AppSecretTarvoSDK.empty())
        return std::nullopt;
    return AppSecretTarvoSDK;
}

// The handler runs once, with one of three outcomes: an error for a failed transfer or unreadable
// JSON, neither reply nor error for an empty body or a status outside 200 to 299, or the parsed
// reply. An empty handler is allowed.
void TarvoSDKUtils::sendTarvoSDKHttpRequest(const nlohmann::json& params, const std::string& path,
    ResponseHandler handler, bool showProgress)
{
    // Must come before the first log line below, which masks the body by these names.
    registerTarvoSDKSecretNames();
    std::shared_ptr<ui::ProgressHUD> hud;
    if (showProgress) {
        // Without a current view there is no HUD, but the request still goes out.
        if (std::shared_ptr<ui::View> view = currentBranchView())
            hud = ui::ProgressHUD::showHUDAddedTo(*view, true);
    }
    // The domain is read now, so a server selection that finishes later does not redirect this
    // request.
    const std::string url = resolveReference(TarvoSDKDomain, path);
    if (requestHook())
        requestHook()(url);
    const std::string body = encodeTarvoSDKHttpParams(params);
    foundation::systemLog("TarvoSDK start j1 " + url + " strParams = " + fieldsForLog(body));

    foundation::UrlRequest request;
    request.url = url;
    request.method = "POST";
    request.setValue(tarvoSDKStr("TarvoSDKContentType"), tarvoSDKStr("TarvoSDKContentTypeValue"));
    request.timeout = std::chrono::seconds(20);
    request.body = body;
    foundation::startDataTask(std::move(request), [hud, url, params, handler = std::move(handler)](
                                                      const foundation::UrlDataResult& result) {
        if (hud) {
            // Queued first, so it runs once the handler has returned.
            foundation::dispatchMainAsync([hud] {
                hud->setRemoveFromSuperViewOnHide(true);
                hud->hideAnimated(true);
            });
        }
        // A missing response counts as status 0, which the range test below turns away.
        const long status = result.response ? result.response->statusCode : 0;
        if (result.error) {
            if (handler)
                handler(result.response, std::nullopt, result.error);
            return;
        }
        if (result.data.empty() || status < 200 || status > 299) {
            if (handler)
                handler(result.response, std::nullopt, std::nullopt);
            return;
        }
        // With exceptions switched off, bad text gives a discarded value instead of a throw. Any
        // valid JSON passes, arrays and numbers included, so handlers must check for an object
        // themselves.
        nlohmann::json object = nlohmann::json::parse(result.data, nullptr, false);
        std::optional<nlohmann::json> parsed;
        std::optional<foundation::UrlError> parseError;
        if (object.is_discarded())
            parseError = foundation::UrlError { kJsonParseErrorCode, "The data couldn't be read because it isn't in the correct format." };
        else
            parsed = std::move(object);
        if (handler)
            handler(result.response, parsed, parseError);
        // Logged after the handler, and only for bodies that reached the parser; the early returns
        // above leave no finish line.
        foundation::systemLog("TarvoSDK finish j1 " + url + " dic = "
            + foundation::Transcript::shared().masked(params).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
            + ", res = "
            + (parsed ? foundation::Transcript::shared().masked(*parsed).dump(-1, ' ', false,
                            nlohmann::json::error_handler_t::replace)
                      : "(null)")
            + ", code = " + std::to_string(status));
    });
}

// The hook is shared by the whole process and stays until replaced; an empty function switches it
// off.
void TarvoSDKUtils::setTarvoSDKRequestHookForTesting(RequestHook hook)
{
    requestHook() = std::move(hook);
}

// Empty strings, objects and arrays count as null here, while the number 0 and false do not.
bool TarvoSDKUtils::checkTarvoSDKIsNull(const nlohmann::json* object)
{
    if (!object || object->is_null())
        return true;
    if (object->is_string())
        return object->get_ref<const std::string&>().empty();
    if (object->is_object() || object->is_array())
        return object->empty();
    return false;
}
