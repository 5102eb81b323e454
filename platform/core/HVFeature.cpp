/*
 * Fetches the switches of the panel entries and keeps the set in force in one process-wide helper.
 * A successful reply with an "open" key is mapped into a fresh HVFeature; a failed request or a
 * reply without that key installs the defaults instead. Either way m_feature is replaced before
 * the completion runs, so the completion can read feature() at once.
 */
#include "platform/core/HVFeature.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVNetworkHelper.h"

#include <nlohmann/json.hpp>

std::shared_ptr<HVFeature> HVFeature::feature()
{
    return std::make_shared<HVFeature>();
}

void from_json(const nlohmann::json& json, HVFeature& feature)
{
    feature = HVFeature {};
    // Ties each JSON key to its field's address. A new switch needs a row here besides its struct
    // member, or it keeps the struct's default whatever the server sends.
    const std::pair<const char*, bool*> switches[] = {
        { "service", &feature.service },
        { "bindMobile", &feature.bindMobile },
        { "changePassword", &feature.changePassword },
        { "moreGame", &feature.moreGame },
        { "openApp", &feature.openApp },
        { "RealName", &feature.RealName },
        { "activityNotice", &feature.activityNotice },
        { "altAccountManage", &feature.altAccountManage },
        { "continuousClick", &feature.continuousClick },
        { "altAccountRecovery", &feature.altAccountRecovery },
        { "altAccountSell", &feature.altAccountSell },
    };
    // Most fields start true in the struct, so each is turned off before its key is read.
    for (const auto& [key, field] : switches) {
        *field = false;
        hvMapBool(json, key, *field);
    }
}

HVFeatureSettingHelper& HVFeatureSettingHelper::defaultFeature()
{
    static HVFeatureSettingHelper helper;
    return helper;
}

void HVFeatureSettingHelper::startRequestServerFeatureSettingsWithCompletion(std::function<void(bool fromServer)> completion)
{
    const HVParameters parameters { { "gameId", HVConfigure::gameId().value_or("") } };
    auto useDefaults = [this, completion] {
        m_feature = HVFeature::feature();
        if (completion)
            completion(false);
    };
    HVNetworkHelper::requestFeatureSettingWithParameters(
        parameters,
        [this, completion, useDefaults](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            // data is const, and operator[] on a const object with a missing key is undefined, so
            // contains must be tested before data["open"] is read.
            if (!success || !data.is_object() || !data.contains("open")) {
                useDefaults();
                return;
            }
            // Filling a new object and swapping the pointer leaves a set that a caller still holds
            // unchanged.
            auto feature = std::make_shared<HVFeature>();
            from_json(data["open"], *feature);
            m_feature = std::move(feature);
            if (completion)
                completion(true);
        },
        [useDefaults](const HVError&) { useDefaults(); });
}
