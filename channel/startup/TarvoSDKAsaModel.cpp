/*
 * Obtains an attribution token from the device, posts it as plain text to a configured address and
 * passes token and answer to a stored block. getAsaTarvoSDKData keeps the block and starts the
 * work; every way out of adServicesTarvoSDK goes through finish, which calls it.
 */
#include "channel/startup/TarvoSDKAsaModel.h"

#include "channel/core/TarvoSDKStringUtil.h"

#include "os/foundation/Device.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/UrlDataTask.h"

#include <chrono>
#include <cstdlib>

TarvoSDKAsaModel& TarvoSDKAsaModel::instance()
{
    static TarvoSDKAsaModel model;
    return model;
}

void TarvoSDKAsaModel::getAsaTarvoSDKData(Result block)
{
    asaSuccessTarvoSDK = std::move(block);
    // The version is read as one number, so 14.3 qualifies and 14.2.1 not.
    if (std::strtof(foundation::Device::current().systemVersion().c_str(), nullptr) >= 14.3f)
        adServicesTarvoSDK();
}

// Reads the block at the time of the answer, so a block stored while a request runs receives that
// answer. It stays stored after the call.
void TarvoSDKAsaModel::finish(const std::string& token, const std::string& data)
{
    if (asaSuccessTarvoSDK)
        asaSuccessTarvoSDK({ { tarvoSDKStr("TarvoSDKappletoken"), token }, { tarvoSDKStr("TarvoSDKappledata"), data } });
}

void TarvoSDKAsaModel::adServicesTarvoSDK()
{
    const auto token = foundation::Device::current().searchAdsAttributionToken();
    // Without a token there is nothing to resolve, so the block gets two empty strings and no
    // request is made.
    if (!token || token->empty()) {
        foundation::systemLog("TarvoSDK adServicesSDK error");
        finish("", "");
        return;
    }
    foundation::systemLog("TarvoSDK token = " + *token);
    foundation::UrlRequest request;
    request.url = tarvoSDKStr("TarvoSDKAsaUrl");
    request.method = "POST";
    request.timeout = std::chrono::seconds(20);
    request.setValue(tarvoSDKStr("TarvoSDKContentType"), tarvoSDKStr("TarvoSDKContentTypeTextPlain"));
    request.body = *token;
    foundation::startDataTask(std::move(request), [this, token = *token](const foundation::UrlDataResult& result) {
        // An empty body counts as a failure even with status 200. The token is still reported,
        // with empty data.
        if (result.error || result.data.empty()) {
            foundation::systemLog("TarvoSDK adservices  1 -----");
            finish(token, "");
        } else if (result.response && result.response->statusCode == 200) {
            foundation::systemLog("TarvoSDK adservices res = " + result.data);
            finish(token, result.data);
        } else {
            foundation::systemLog("TarvoSDK adservices  3 -----");
            finish(token, "");
        }
    });
}
