/*
 * Posts one reporting record to the report address and sorts the answer into success or failure.
 * The record becomes JSON text in a one-element array, then Base64; the address is built from the
 * shared status and a checksum of that encoded body. The masked form of the address goes to the
 * log and the transcript entry, the real one to the request.
 */
#include "channel/startup/TarvoSDKDataWebApi.h"

#include "channel/core/TarvoSDKSecurityUtil.h"
#include "channel/core/TarvoSDKStatus.h"
#include "channel/core/TarvoSDKStringUtil.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/UrlDataTask.h"

#include <chrono>

namespace {

// The report URL with the app key masked, for logs and the transcript: the
// key is a credential of the reporting service.
std::string maskedUrl(std::string url)
{
    const std::string& key = TarvoSDKStatus::statusTarvoSDK().biAppKeyTarvoSDK;
    // An empty key would match at every position and the loop would never end.
    if (key.empty())
        return url;
    for (size_t at = url.find(key); at != std::string::npos; at = url.find(key, at + 3))
        url.replace(at, key.size(), "***");
    return url;
}

// Checks transport, status and JSON in that order and calls at most one callback, either of which
// may be null.
void complete(const foundation::UrlDataResult& result, const TarvoSDKDataWebApi::Success& success,
    const TarvoSDKDataWebApi::Failure& failure)
{
    if (result.error || result.data.empty()) {
        foundation::systemLog("TarvoSDKDataDataFromServerIsNull");
        if (failure)
            failure(result.error ? std::optional<std::string>(result.error->message) : std::nullopt);
        return;
    }
    // A missing response counts as status 0 and therefore fails the 2xx test.
    const long status = result.response ? result.response->statusCode : 0;
    if (status < 200 || status > 299) {
        foundation::systemLog("TarvoSDKDataHttpResponseError " + std::to_string(status));
        if (failure)
            failure(std::nullopt);
        return;
    }
    // The false turns off exceptions: malformed text comes back as a discarded value.
    nlohmann::json reply = nlohmann::json::parse(result.data, nullptr, false);
    if (reply.is_discarded()) {
        foundation::systemLog("TarvoSDKDataJsonError");
        if (failure)
            failure(std::string("the reply is not JSON"));
        return;
    }
    foundation::systemLog("TarvoSDKData res:" + reply.dump() + ", code = " + std::to_string(status));
    if (success)
        success(reply);
}

} // namespace

TarvoSDKDataWebApi& TarvoSDKDataWebApi::webApiTarvoSDKData()
{
    static TarvoSDKDataWebApi api;
    return api;
}

std::string TarvoSDKDataWebApi::dictionaryToJsonTarvoSDKData(const nlohmann::json& record)
{
    // The replace handler substitutes invalid UTF-8 bytes here, where the default dump would
    // throw.
    return record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TarvoSDKDataWebApi::getTarvoSDKDataUrl(const std::string& body)
{
    const TarvoSDKStatus& status = TarvoSDKStatus::statusTarvoSDK();
    // Covers the encoded body byte for byte, so the request must carry exactly the string passed
    // in. It ends the address as a decimal number.
    const uint32_t crc = foundation::crc32(body.data(), body.size());
    return tarvoSDKStr("TarvoSDKBiUrl") + status.biAppIdTarvoSDK + "/" + status.biAppKeyTarvoSDK + "/"
        + status.biModeTarvoSDK + "/" + std::to_string(crc);
}

void TarvoSDKDataWebApi::doTarvoSDKDataPostAction(const nlohmann::json& record, Success success, Failure failure,
    int timeoutSeconds)
{
    // The brackets wrap the single record in an array, so the text sent is a list of one.
    const std::string text = "[" + dictionaryToJsonTarvoSDKData(record) + "]";
    foundation::systemLog("TarvoSDKDatajson = " + text);
    const std::string body = TarvoSDKSecurityUtil::encodeBase64TarvoSDKString(text);
    foundation::systemLog("TarvoSDKDatajsonEncode = " + body);

    foundation::UrlRequest request;
    request.url = getTarvoSDKDataUrl(body);
    request.method = "POST";
    request.timeout = std::chrono::seconds(timeoutSeconds);
    request.setValue(tarvoSDKStr("TarvoSDKContentType"), "text/plain;charset=UTF-8");
    request.body = body;
    const std::string shownUrl = maskedUrl(request.url);
    foundation::systemLog("TarvoSDKData " + shownUrl + ", dic = " + record.dump() + ", str = " + body);

    foundation::UrlDataTaskOptions options;
    options.transcriptEntry = nlohmann::json { { "method", "POST" }, { "url", shownUrl }, { "record", record } };
    foundation::startDataTask(std::move(request), [success = std::move(success), failure = std::move(failure)](
        const foundation::UrlDataResult& result) { complete(result, success, failure); }, std::move(options));
}
