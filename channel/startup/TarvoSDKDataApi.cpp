/*
 * Assembles event and user-property records and hands them to the web sender. The shared state
 * lives in TarvoSDKStatus: ids, presets, super properties and stored user properties. Events layer
 * presets, super properties, ids and times, then the caller's values, with later layers winning;
 * user records start from the super properties and carry no presets. Replacing a stored account or
 * role rebuilds the first two layers, so the next record does not carry the super properties of
 * the previous identity.
 */
#include "channel/startup/TarvoSDKDataApi.h"

#include "channel/core/TarvoSDKStatus.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKTime.h"
#include "channel/core/TarvoSDKUtils.h"
#include "channel/startup/TarvoSDKAppInfo.h"
#include "channel/startup/TarvoSDKDataWebApi.h"
#include "channel/startup/TarvoSDKDeviceInfo.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/SystemLog.h"

namespace {

constexpr int kReportTimeoutSeconds = 20;

TarvoSDKStatus& status()
{
    return TarvoSDKStatus::statusTarvoSDK();
}

// An absent value leaves the object as it is, so a key already there keeps its earlier value.
void setOptional(nlohmann::json& object, const char* tableKey, const std::optional<std::string>& value)
{
    if (value)
        object[tarvoSDKStr(tableKey)] = *value;
}

// Takes a snapshot: values such as the network type are read here once and stay as they are until
// the presets are rebuilt.
nlohmann::json buildPresets()
{
    nlohmann::json presets = nlohmann::json::object();
    TarvoSDKAppInfo& app = TarvoSDKAppInfo::appInfoTarvoSDK();
    presets[tarvoSDKStr("TarvoSDKZlOsVersion")] = TarvoSDKDeviceInfo::getTarvoSDKSystemVersion();
    presets[tarvoSDKStr("TarvoSDKZlManufacturer")] = tarvoSDKStr("TarvoSDKAppleStr");
    presets[tarvoSDKStr("TarvoSDKZlOs")] = tarvoSDKStr("TarvoSDKIOSStr");
    setOptional(presets, "TarvoSDKZlDeviceId", TarvoSDKDeviceInfo::getTarvoSDKDistinctId());
    presets[tarvoSDKStr("TarvoSDKZlScreenHeight")] = TarvoSDKDeviceInfo::getTarvoSDKScreenHeight();
    presets[tarvoSDKStr("TarvoSDKZlScreenWidth")] = TarvoSDKDeviceInfo::getTarvoSDKScreenWidth();
    presets[tarvoSDKStr("TarvoSDKZlDeviceModel")] = TarvoSDKDeviceInfo::getTarvoSDKDeviceModel();
    presets[tarvoSDKStr("TarvoSDKZlDeviceType")] = TarvoSDKDeviceInfo::getTarvoSDKDeviceType();
    setOptional(presets, "TarvoSDKZlAppVersion", app.getTarvoSDKAppVersion());
    setOptional(presets, "TarvoSDKZlBundleId", app.getTarvoSDKBundleId());
    presets[tarvoSDKStr("TarvoSDKZlLib")] = tarvoSDKStr("TarvoSDKIOSStr");
    presets[tarvoSDKStr("TarvoSDKZlLibVersion")] = tarvoSDKStr("TarvoSDKDataVersion");
    presets[tarvoSDKStr("TarvoSDKZlNetworkType")] = TarvoSDKDeviceInfo::getTarvoSDKNetworktype();
    presets[tarvoSDKStr("TarvoSDKZlCarrier")] = TarvoSDKDeviceInfo::getTarvoSDKNetIsp();
    presets[tarvoSDKStr("TarvoSDKZlOffset")] = TarvoSDKDeviceInfo::timeTarvoSDKZone();
    // Building the presets can be what fixes the install time, as this call stores it when none is
    // kept yet.
    presets[tarvoSDKStr("TarvoSDKZlInstallTime")] = app.getTarvoSDKAppInstallTime();
    presets[tarvoSDKStr("TarvoSDKZlSimulator")] = 0;
    presets[tarvoSDKStr("TarvoSDKZlSystemLanguage")] = TarvoSDKDeviceInfo::languageTarvoSDK();
    return presets;
}

// Sets the key to the text, or removes it when the text is empty.
void setOrRemove(nlohmann::json& object, const char* tableKey, const std::string& value)
{
    // Erasing matters because the object starts as a copy of shared properties, which may already
    // hold the key.
    if (value.empty())
        object.erase(tarvoSDKStr(tableKey));
    else
        object[tarvoSDKStr(tableKey)] = value;
}

// Copies top-level keys, the source winning: {a:1, b:2} with {b:3, c:4} gives {a:1, b:3, c:4}.
// Nested objects are replaced whole, a null value is stored as null, and a source that is not an
// object changes nothing.
void mergeInto(nlohmann::json& target, const nlohmann::json& source)
{
    if (source.is_object())
        for (const auto& [key, value] : source.items())
            target[key] = value;
}

} // namespace

TarvoSDKDataApi& TarvoSDKDataApi::apiTarvoSDKData()
{
    static TarvoSDKDataApi api;
    return api;
}

void TarvoSDKDataApi::initTarvoSDKDataApi(const std::string& appId, const std::string& appKey, const std::string& mode)
{
    status().biAppIdTarvoSDK = appId;
    status().biAppKeyTarvoSDK = appKey;
    status().biModeTarvoSDK = mode;
    if (status().hasReportAppId())
        getPreSetProperty();
}

nlohmann::json TarvoSDKDataApi::getPreSetProperty()
{
    // True for JSON null as well as for an empty object, so either state triggers a build.
    if (status().biPreSetParamsTarvoSDK.empty())
        status().biPreSetParamsTarvoSDK = buildPresets();
    return status().biPreSetParamsTarvoSDK;
}

nlohmann::json TarvoSDKDataApi::getUserPreSetProperty() const
{
    return status().biSuperParamsTarvoSDK.is_object() ? status().biSuperParamsTarvoSDK : nlohmann::json::object();
}

void TarvoSDKDataApi::resetToChannelSuperProperties()
{
    // Emptied first, since the setter below merges into what is stored and would otherwise keep
    // the old keys.
    status().biSuperParamsTarvoSDK = nlohmann::json::object();
    const nlohmann::json params = foundation::Bundle::mainBundle().objectForInfoDictionaryKey("TarvoSDKParams");
    // A missing table or a missing entry yields null, and the game id key is then stored as null
    // rather than left out.
    const nlohmann::json gameAppId = params.is_object() ? params.value("TarvoSDK_GameAppId", nlohmann::json()) : nullptr;
    setTarvoSDKDataSuperPropertyApi({ { tarvoSDKStr("TarvoSDKchannelid"), status().channelIdTarvoSDK },
        { tarvoSDKStr("TarvoSDKGameID"), gameAppId } });
    // getPreSetProperty builds only when the presets are empty, so clearing them forces fresh
    // values.
    status().biPreSetParamsTarvoSDK = nlohmann::json::object();
    getPreSetProperty();
}

void TarvoSDKDataApi::setTarvoSDKDataAccountIdApi(const std::string& accountId)
{
    if (!status().hasReportAppId())
        return;
    // Tests only whether an id is stored, not whether it differs. Storing an empty id makes the
    // next one count as the first again.
    if (!status().biAccountIdTarvoSDK.empty()) {
        resetToChannelSuperProperties();
        status().biRoleIdTarvoSDK.clear();
    }
    status().biAccountIdTarvoSDK = accountId;
}

void TarvoSDKDataApi::setTarvoSDKDataRoleIdApi(const std::string& roleId)
{
    if (!status().hasReportAppId())
        return;
    // From "7", another "7" keeps everything while "8" or an empty id resets; from no role, "7" is
    // only stored.
    if (!status().biRoleIdTarvoSDK.empty() && status().biRoleIdTarvoSDK != roleId)
        resetToChannelSuperProperties();
    status().biRoleIdTarvoSDK = roleId;
}

void TarvoSDKDataApi::setTarvoSDKDataSuperPropertyApi(const nlohmann::json& properties)
{
    if (!status().hasReportAppId())
        return;
    nlohmann::json& stored = status().biSuperParamsTarvoSDK;
    foundation::systemLog("TarvoSDK before set, superParams = " + stored.dump());
    foundation::systemLog("TarvoSDK setting, superParams = " + properties.dump());
    // With keys stored, new ones are merged and a non-object changes nothing; with none stored, a
    // non-object leaves an empty object.
    if (stored.is_object() && !stored.empty())
        mergeInto(stored, properties);
    else
        stored = properties.is_object() ? properties : nlohmann::json::object();
    foundation::systemLog("TarvoSDK after set, superParams = " + stored.dump());
}

void TarvoSDKDataApi::eventTarvoSDKDataApi(const std::string& eventName, const nlohmann::json& params)
{
    if (!status().hasReportAppId())
        return;
    // Each event starts from a copy of the presets, so that one event's
    // values never reach a later record.
    nlohmann::json properties = getPreSetProperty();
    mergeInto(properties, status().biSuperParamsTarvoSDK);
    setOptional(properties, "TarvoSDKDistinctId", TarvoSDKDeviceInfo::getTarvoSDKDistinctId());
    const std::string now = TarvoSDKTime::getTarvoSDKFormatTime();
    properties[tarvoSDKStr("TarvoSDKZlUpdateTime")] = now;
    properties[tarvoSDKStr("TarvoSDKZlClientTime")] = now;
    // An empty role adds no key but removes none either, so a role id in the super properties
    // would remain, unlike the account id below.
    if (!status().biRoleIdTarvoSDK.empty())
        properties[tarvoSDKStr("TarvoSDKroleid")] = status().biRoleIdTarvoSDK;
    setOrRemove(properties, "TarvoSDKAccountId", status().biAccountIdTarvoSDK);
    setOrRemove(properties, "TarvoSDKChannelUserid", status().channelUserIdTarvoSDK);
    // Merged last so the caller's values win, even over the times and ids set above: a level of 1
    // in the super properties and 2 in params sends 2.
    mergeInto(properties, params);

    const nlohmann::json record = { { tarvoSDKStr("TarvoSDKtype"), tarvoSDKStr("TarvoSDKReportEvent") },
        { tarvoSDKStr("TarvoSDKEventName"), eventName }, { tarvoSDKStr("TarvoSDKdata"), properties } };
    foundation::systemLog("TarvoSDKEventProperty = " + properties.dump());
    send(record);
}

void TarvoSDKDataApi::setTarvoSDKDataUserPropertyApi(const nlohmann::json& properties)
{
    if (!status().hasReportAppId())
        return;
    nlohmann::json user = getUserPreSetProperty();
    if (!status().biRoleIdTarvoSDK.empty())
        user[tarvoSDKStr("TarvoSDKroleid")] = status().biRoleIdTarvoSDK;
    setOrRemove(user, "TarvoSDKAccountId", status().biAccountIdTarvoSDK);
    setOrRemove(user, "TarvoSDKChannelUserid", status().channelUserIdTarvoSDK);
    if (properties.is_object()) {
        // Accumulates across calls: after {a:1}, a call with {b:2} sends both a and b.
        mergeInto(status().biUserParamsTarvoSDK, properties);
        mergeInto(user, status().biUserParamsTarvoSDK);
    }
    const std::string now = TarvoSDKTime::getTarvoSDKFormatTime();
    // The times and the distinct id sit beside the user properties, so unlike in an event the
    // caller's values cannot replace them.
    nlohmann::json data = { { tarvoSDKStr("TarvoSDKActionType"), tarvoSDKStr("TarvoSDKUserSet") },
        { tarvoSDKStr("TarvoSDKZlUpdateTime"), now }, { tarvoSDKStr("TarvoSDKZlClientTime"), now },
        { tarvoSDKStr("TarvoSDKProperties"), user } };
    setOptional(data, "TarvoSDKDistinctId", TarvoSDKDeviceInfo::getTarvoSDKDistinctId());
    const nlohmann::json record = { { tarvoSDKStr("TarvoSDKtype"), tarvoSDKStr("TarvoSDKReportUser") },
        { tarvoSDKStr("TarvoSDKEventName"), tarvoSDKStr("TarvoSDKUserProperty") }, { tarvoSDKStr("TarvoSDKdata"), data } };
    foundation::systemLog("TarvoSDKUserProperty = " + user.dump());
    send(record);
}

void TarvoSDKDataApi::send(const nlohmann::json& record)
{
    // Reports are fire-and-forget: the outcome is logged by the sender only.
    TarvoSDKDataWebApi::webApiTarvoSDKData().doTarvoSDKDataPostAction(record, nullptr, nullptr, kReportTimeoutSeconds);
}
