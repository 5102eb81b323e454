/*
 * Runs the consent decision as one pass: remember the caller's blocks, read the stored consent,
 * then either answer at once or queue a panel. The panel's two callbacks write the outcome to the
 * store before they answer, and the next check starts from what they wrote. The blocks are members
 * of a single shared instance, so a panel answers through the pair set by the latest check.
 */
#include "channel/dialogs/TarvoSDKPrivacyModel.h"

#include "channel/core/TarvoSDKSecurityUtil.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"
#include "channel/dialogs/TarvoSDKPanel.h"
#include "channel/dialogs/TarvoSDKPrivacyView.h"

#include "os/foundation/PropertyList.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"

#include <cstdlib>
#include <filesystem>

namespace {

// The version from which tracking permission is asked when the server names
// none.
constexpr const char* kDefaultTrackingVersion = "14.5";

// Accepts the forms a server may use for a number: 1, 1.9, true and "1" all give 1. A missing key,
// null or text without leading digits gives 0, which leaves the panel off.
int integerValue(const nlohmann::json& data, const std::string& key)
{
    if (!data.is_object() || !data.contains(key))
        return 0;
    const nlohmann::json& value = data[key];
    if (value.is_number())
        return value.get<int>();
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_string())
        return std::atoi(value.get<std::string>().c_str());
    return 0;
}

} // namespace

TarvoSDKPrivacyModel& TarvoSDKPrivacyModel::instance()
{
    // The instance lives until the program ends, which is why the queued lambdas below can capture
    // this without a lifetime check.
    static TarvoSDKPrivacyModel model;
    return model;
}

void TarvoSDKPrivacyModel::checkTarvoSDKPrivacy(const std::optional<nlohmann::json>& reply, Block success, Block failed)
{
    successTarvoSDK = std::move(success);
    failedTarvoSDK = std::move(failed);
    const std::string versionKey = tarvoSDKStr("TarvoSDKPrivacyVersion");
    privacyVersionTarvoSDK = getTarvoSDKValueByKey(versionKey).value_or("");

    const std::string successKey = tarvoSDKStr("TarvoSDKsuccess");
    // Only the JSON boolean true passes; a missing key, 1 or "true" does not. Without an accepted
    // reply the player goes on with the default version.
    if (!reply || !reply->is_object() || reply->value(successKey, nlohmann::json()) != true) {
        answer(successTarvoSDK, kDefaultTrackingVersion);
        return;
    }
    // The member may exist and still be null or no object; the helpers used on it check for that,
    // and so does the lookup below.
    const nlohmann::json data = reply->value(tarvoSDKStr("TarvoSDKdata"), nlohmann::json::object());
    enableStatusTarvoSDK = integerValue(data, tarvoSDKStr("TarvoSDKenablestatus"));
    const std::string iosKey = tarvoSDKStr("TarvoSDKiosversion");
    const nlohmann::json* ios = data.is_object() && data.contains(iosKey) ? &data[iosKey] : nullptr;
    // describe also takes a version sent as a number, so 15 becomes "15".
    const std::string version = TarvoSDKUtils::checkTarvoSDKIsNull(ios) ? kDefaultTrackingVersion
                                                                         : tarvosdkpanel::describe(data, iosKey);

    // An empty optional never equals a string, so a missing file or key counts as not agreed.
    if (getTarvoSDKValueByKey(tarvoSDKStr("TarvoSDKPrivacyStatus")) != tarvoSDKStr("TarvoSDKAgree2")) {
        // Nothing agreed yet, or refused before: a refusal is asked again.
        if (enableStatusTarvoSDK == 1)
            showPanel(data, version);
        else
            answer(successTarvoSDK, version);
        return;
    }
    // An agreement stored without a version text counts as 1.0.0.
    const std::string agreed = privacyVersionTarvoSDK.empty() ? "1.0.0" : privacyVersionTarvoSDK;
    const std::string current = tarvosdkpanel::describe(data, tarvoSDKStr("TarvoSDK2privacyversion"));
    // With 1.0.0 agreed, a current 1.1.0 asks again, but only while the status is 1; otherwise the
    // old consent stands.
    if (tarvoSDKNumericCompare(current, agreed) > 0 && enableStatusTarvoSDK == 1)
        showPanel(data, version);
    else
        answer(successTarvoSDK, version);
}

void TarvoSDKPrivacyModel::answer(const Block& block, const std::string& version) const
{
    if (block)
        block({ { tarvoSDKStr("TarvoSDKiosversion"), version } });
}

void TarvoSDKPrivacyModel::showPanel(const nlohmann::json& data, const std::string& version)
{
    // data and version are captured by copy because the check has returned, and its locals are
    // gone, when this runs.
    foundation::dispatchMainAsync([this, data, version] {
        auto agree = [this, data, version](const nlohmann::json&) {
            saveTarvoSDKValueByKey(tarvoSDKStr("TarvoSDKPrivacyStatus"), tarvoSDKStr("TarvoSDKAgree2"));
            // When the data has no version string this removes the stored key, so an older version
            // does not stay behind beside the new consent.
            saveTarvoSDKValueByKey(tarvoSDKStr("TarvoSDKPrivacyVersion"),
                tarvosdkpanel::stringValue(data, tarvoSDKStr("TarvoSDK2privacyversion")));
            answer(successTarvoSDK, version);
        };
        // The agreed version is left untouched; the changed status alone makes the next check ask
        // again.
        auto refuse = [this, version](const nlohmann::json&) {
            saveTarvoSDKValueByKey(tarvoSDKStr("TarvoSDKPrivacyStatus"), tarvoSDKStr("TarvoSDKRefuse"));
            answer(failedTarvoSDK, version);
        };
        auto view = TarvoSDKPrivacyView::initTarvoSDKPrivacyViewWithParams(data, agree, refuse);
        view->showTarvoSDKPrivacyView(tarvosdkpanel::currentView());
    });
}

std::string TarvoSDKPrivacyModel::storePath() const
{
    return (std::filesystem::path(foundation::documentsDirectory()) / tarvoSDKStr("TarvoSDKprivacyplist")).string();
}

void TarvoSDKPrivacyModel::saveTarvoSDKValueByKey(const std::string& key, const std::optional<std::string>& value)
{
    nlohmann::json store = foundation::readPropertyList(storePath()).value_or(nlohmann::json::object());
    if (value)
        store[key] = *value;
    else
        store.erase(key);
    if (!foundation::writePropertyList(storePath(), store))
        return; // The property-list layer has logged why.
}

std::optional<std::string> TarvoSDKPrivacyModel::getTarvoSDKValueByKey(const std::string& key) const
{
    // The file is read on each call and nothing is cached, so a value just saved is seen by the
    // next read.
    const std::optional<nlohmann::json> store = foundation::readPropertyList(storePath());
    if (!store)
        return std::nullopt;
    return tarvosdkpanel::stringValue(*store, key);
}
