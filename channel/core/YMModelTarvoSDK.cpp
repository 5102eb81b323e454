/*
 * Sends a signed init request to candidate servers one after another and keeps a small property
 * list on disk. checkTarvoSDKYMEnable copies the list and callbacks into a shared selection, which
 * tryTarvoSDKBase and answerTarvoSDKBase pass between them with a rising index until one callback
 * runs. Each attempt builds its body anew and thereby takes the first-open flag from the store, so
 * a second server asked after a first "1" is sent "0". The store has no copy in memory: each
 * access reads the file.
 */
#include "channel/core/YMModelTarvoSDK.h"

#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/PropertyList.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/UrlDataTask.h"

#include <chrono>

YMModelTarvoSDK& YMModelTarvoSDK::instance()
{
    static YMModelTarvoSDK model;
    return model;
}

std::string YMModelTarvoSDK::storePath() const
{
    return foundation::documentsDirectory() + "/" + tarvoSDKStr("TarvoSDKprivacyplist");
}

// Reads the whole list, changes one entry and writes the whole list back, so two overlapping calls
// could lose an entry. A list that cannot be read is treated as empty.
void YMModelTarvoSDK::saveTarvoSDKValueByKey(const std::string& key, const nlohmann::json& value)
{
    const std::string path = storePath();
    nlohmann::json store = foundation::readPropertyList(path).value_or(nlohmann::json::object());
    if (!store.is_object())
        store = nlohmann::json::object();
    if (value.is_null())
        store.erase(key);
    else
        store[key] = value;
    if (!foundation::writePropertyList(path, store))
        foundation::systemLog("TarvoSDK the value store was not saved");
}

// A missing file, a list that is no dictionary and an unknown key all give the same empty result.
std::optional<nlohmann::json> YMModelTarvoSDK::getTarvoSDKValueByKey(const std::string& key)
{
    auto store = foundation::readPropertyList(storePath());
    if (!store || !store->is_object())
        return std::nullopt;
    auto found = store->find(key);
    if (found == store->end())
        return std::nullopt;
    return *found;
}

std::string YMModelTarvoSDK::takeFirstOpenFlag()
{
    const std::string statusKey = tarvoSDKStr("TarvoSDKInstallStatus");
    const std::string installed = tarvoSDKStr("TarvoSDKInstalled");
    auto status = getTarvoSDKValueByKey(statusKey);
    // A status of another type or text counts as not installed, and the flag is then "1".
    if (status && status->is_string() && status->get<std::string>() == installed)
        return "0";
    saveTarvoSDKValueByKey(statusKey, installed);
    return "1";
}

// The sign is the MD5 of the joined fields followed directly by the secret, so the order and
// spelling of the pairs are part of it. A missing secret adds nothing to the signed text.
std::string YMModelTarvoSDK::signedInitBody()
{
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    // tryTarvoSDKBase logs the body as soon as it is built, so the names to mask must be known by
    // then.
    TarvoSDKUtils::registerTarvoSDKSecretNames();
    const std::string firstOpen = takeFirstOpenFlag();
    const std::string packageId = utils.getTarvoSDKInfoPlist_PackageId();
    const std::string sdkVersion = utils.getTarvoSDKVersion();
    const std::string appVersion = tarvoSDKTextOrNull(utils.getTarvoSDKAppVersion());
    const std::string fields = tarvoSDKPair("TarvoSDKIsFirstOpen", firstOpen) + "&" + tarvoSDKPair("TarvoSDKpackage_id", packageId)
        + "&" + tarvoSDKPair("TarvoSDKSdkVersion", sdkVersion) + "&" + tarvoSDKPair("TarvoSDKVersion", appVersion);
    const std::string sign = TarvoSDKUtils::TarvoSDKMd5(fields + utils.getTarvoSDKSecret().value_or(""));
    return fields + "&" + tarvoSDKPair("TarvoSDKsign", sign);
}

void YMModelTarvoSDK::checkTarvoSDKYMEnable(const std::vector<std::string>& bases, const SuccessBlock& success,
    const FailureBlock& failed)
{
    if (bases.empty())
        return;
    // The requests outlive this call, so the selection owns copies and is shared with each pending
    // answer.
    auto selection = std::make_shared<Selection>(Selection { bases, success, failed });
    tryTarvoSDKBase(std::move(selection), 0);
}

void YMModelTarvoSDK::tryTarvoSDKBase(std::shared_ptr<Selection> selection, size_t index)
{
    // The index must be within the list: the empty list was turned away earlier, and
    // answerTarvoSDKBase checks before moving on.
    const std::string& base = selection->bases[index];
    const std::string body = signedInitBody();
    foundation::systemLog("TarvoSDK " + base + "  , "
        + foundation::Transcript::shared().masked(foundation::decodeFormBody(body)).dump());

    foundation::UrlRequest request;
    // The path is simply appended, so each base must end in a way that fits it.
    request.url = base + tarvoSDKStr("TarvoSDKApiDataSdkinit");
    request.method = "POST";
    request.body = body;
    request.timeout = std::chrono::seconds(20);
    request.setValue("Content-Type", "application/x-www-form-urlencoded");
    // The answer comes back on the main queue; the selection holds nothing
    // but its own copies, so no thread is left working on it at exit.
    foundation::startDataTask(std::move(request), [this, selection, index](const foundation::UrlDataResult& result) {
        answerTarvoSDKBase(selection, index, result);
    });
}

void YMModelTarvoSDK::answerTarvoSDKBase(const std::shared_ptr<Selection>& selection, size_t index,
    const foundation::UrlDataResult& result)
{
    const std::string& base = selection->bases[index];
    // Only an exact 200 counts here; another success status such as 204 moves on to the next base.
    if (result.error || !result.response || result.response->statusCode != 200) {
        // With two bases, a failure at index 0 tries index 1; a failure there finds 2 < 2 false
        // and reports the last base.
        if (index + 1 < selection->bases.size())
            tryTarvoSDKBase(selection, index + 1);
        else
            selection->failed(base);
        return;
    }
    // The server did answer with 200, so the search ends here without asking the remaining bases.
    if (result.data.empty()) {
        selection->failed(base);
        return;
    }
    nlohmann::json reply = nlohmann::json::parse(result.data, nullptr, false);
    foundation::systemLog("TarvoSDK " + base + "   /sdk_init, "
        + (reply.is_discarded() ? result.data : foundation::Transcript::shared().masked(reply).dump()));
    // The answer is read as a dictionary later on, so JSON of another kind
    // fails like text that is not JSON.
    if (reply.is_discarded() || !reply.is_object()) {
        foundation::systemLog("TarvoSDK sdk_init Error: the answer is not a JSON object");
        selection->failed(base);
        return;
    }
    selection->success(base, reply);
}
