/*
 * Builds the forms of the three requests and posts them through TarvoSDKUtils. What links them is
 * ivZoneIdTarvoSDK: a configuration reply sets it and createTarvoSDKAdOid copies it into the
 * order, so the configuration has to be answered before an order can carry its zone. The
 * configuration and report requests build their sign text by hand, while the order leaves this to
 * signTarvoSDKParams.
 */
#include "channel/pay/TarvoSDKRewardAdModel.h"

#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"
#include "channel/pay/TarvoSDKAdParams.h"

#include "os/foundation/SystemLog.h"

using namespace tarvosdkreply;

TarvoSDKRewardAdModel& TarvoSDKRewardAdModel::instance()
{
    // Not freed, because the configuration reply writes to the model through a plain `this`.
    static auto* model = new TarvoSDKRewardAdModel();
    return *model;
}

void TarvoSDKRewardAdModel::getTarvoSDKAdConfigs(const std::string& zoneId, ReplyBlock adConfigCb)
{
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    const std::string packageId = utils.getTarvoSDKInfoPlist_PackageId();
    nlohmann::json params = nlohmann::json::object();
    params[tarvoSDKStr("TarvoSDKpackage_id")] = packageId;
    params[tarvoSDKStr("TarvoSDKzone_id")] = zoneId;
    // The digest depends on the order of the pairs. For package id 12, zone id 7 and secret s, the
    // text is the pair for 12, "&", the pair for 7, then s with no "&" before it. A missing secret
    // adds nothing.
    params[tarvoSDKStr("TarvoSDKsign")] = TarvoSDKUtils::TarvoSDKMd5(
        tarvoSDKPair("TarvoSDKpackage_id", packageId) + "&" + tarvoSDKPair("TarvoSDKzone_id", zoneId) + utils.getTarvoSDKSecret().value_or(""));
    utils.doTarvoSDKPostAction(params, tarvoSDKStr("TarvoSDKIvZoneConfig"),
        [this, adConfigCb = std::move(adConfigCb)](const std::optional<foundation::UrlResponse>&,
            const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
            if (error || !reply)
                return;
            // The completion gets refused replies too, so it must check for success itself. It
            // runs while ivZoneIdTarvoSDK still holds the previous zone.
            if (adConfigCb)
                adConfigCb(*reply);
            if (boolValue(tableMember(*reply, "TarvoSDKsuccess"))) {
                // A successful reply without the configuration or its zone id still sets the zone,
                // to the text form of a missing value.
                const nlohmann::json* config = tableMember(*reply, "TarvoSDKconfig");
                ivZoneIdTarvoSDK = tarvoSDKTextForm(config ? tableMember(*config, "TarvoSDKjuhezoneid") : nullptr);
            }
        },
        false);
}

// Changes the caller's request object in place, so the caller sees the replaced zone id
// afterwards. params must not be null.
void TarvoSDKRewardAdModel::createTarvoSDKAdOid(const std::shared_ptr<TarvoSDKAdParams>& params, ReplyBlock adOidCb)
{
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    // The zone in force replaces the one the game asked for.
    params->ivZoneIdTarvoSDK = tarvoSDKTextOrNull(ivZoneIdTarvoSDK);
    nlohmann::json form = nlohmann::json::object();
    auto set = [&form](const char* tableKey, const std::string& value) { form[tarvoSDKStr(tableKey)] = value; };
    set("TarvoSDKCpOrderId", params->cpOidTarvoSDK);
    set("TarvoSDKdevice", utils.getTarvoSDKIdfa());
    set("TarvoSDKdevicename", utils.getTarvoSDKDeviceName());
    set("TarvoSDKpackage_id", utils.getTarvoSDKInfoPlist_PackageId());
    set("TarvoSDKextinfo1", params->extInfoTarvoSDK1);
    set("TarvoSDKivzoneid", params->ivZoneIdTarvoSDK);
    set("TarvoSDKrewardcount", params->rewardCountTarvoSDK);
    set("TarvoSDKrewardid", params->rewardIdTarvoSDK);
    set("TarvoSDKrewardname", params->rewardNameTarvoSDK);
    set("TarvoSDKroleid", params->roleIdTarvoSDK);
    set("TarvoSDKrolename", params->roleNameTarvoSDK);
    set("TarvoSDKserverid", params->serverIdTarvoSDK);
    set("TarvoSDKservername", params->serverNameTarvoSDK);
    set("TarvoSDKuserid", params->userIdTarvoSDK);
    // Signing comes last, when the whole form is filled; a field added below this line would not
    // be covered by the signature.
    TarvoSDKUtils::signTarvoSDKParams(form);
    const std::string path = tarvoSDKStr("TarvoSDKIvOrdercreate");
    utils.doTarvoSDKPostAction(form, path,
        [path, adOidCb = std::move(adOidCb)](const std::optional<foundation::UrlResponse>&,
            const std::optional<nlohmann::json>& reply, const std::optional<foundation::UrlError>& error) {
            if (error) {
                foundation::systemLog("TarvoSDK " + path + ": " + error->message);
                return;
            }
            // The reply is passed on whatever success it states, so the completion has to judge
            // it.
            if (reply && adOidCb)
                adOidCb(*reply);
        },
        false);
}

void TarvoSDKRewardAdModel::postTarvoSDKActions(const std::string& type, const std::string& oid, const std::string& zoneId)
{
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    const std::string packageId = utils.getTarvoSDKInfoPlist_PackageId();
    nlohmann::json form = nlohmann::json::object();
    form[tarvoSDKStr("TarvoSDKpackage_id")] = packageId;
    form[tarvoSDKStr("TarvoSDKtype")] = type;
    form[tarvoSDKStr("TarvoSDKjuheorderid")] = oid;
    form[tarvoSDKStr("TarvoSDKzone_id")] = zoneId;
    // The sign text takes order id, package id, type and zone id in this order, which differs from
    // the order in which the form is filled above. As in the configuration request, the secret
    // follows the last value directly.
    form[tarvoSDKStr("TarvoSDKsign")] = TarvoSDKUtils::TarvoSDKMd5(tarvoSDKPair("TarvoSDKjuheorderid", oid) + "&"
        + tarvoSDKPair("TarvoSDKpackage_id", packageId) + "&" + tarvoSDKPair("TarvoSDKtype", type) + "&" + tarvoSDKPair("TarvoSDKzone_id", zoneId)
        + utils.getTarvoSDKSecret().value_or(""));
    utils.doTarvoSDKPostAction(form, tarvoSDKStr("TarvoSDKIvReportindex"), nullptr, false);
}
