#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>

// The server's switches of the SDK's panel entries. The JSON key of each
// switch inside the reply's "open" object is its name.
struct HVFeature {
    bool service = true;
    bool bindMobile = true;
    bool changePassword = true;
    bool moreGame = true;
    bool openApp = true;
    bool RealName = true;
    bool activityNotice = true;
    bool altAccountManage = true;
    bool continuousClick = false;
    bool altAccountRecovery = true;
    bool altAccountSell = true;

    // The defaults: everything on but the auto-clicker.
    static std::shared_ptr<HVFeature> feature();
};

// The switches as the server sent them: a switch missing from "open" is off.
void from_json(const nlohmann::json& json, HVFeature& feature);

// The switches in force for the process. Main thread.
class HVFeatureSettingHelper {
public:
    static HVFeatureSettingHelper& defaultFeature();

    // Fetches the switches and replaces feature(); the block, when given,
    // hears true when the server's switches were taken, false when the
    // defaults were.
    void startRequestServerFeatureSettingsWithCompletion(std::function<void(bool fromServer)> completion);

    // Null until the first fetch has ended.
    const std::shared_ptr<HVFeature>& feature() const { return m_feature; }
    void setFeature(std::shared_ptr<HVFeature> feature) { m_feature = std::move(feature); }

private:
    HVFeatureSettingHelper() = default;

    std::shared_ptr<HVFeature> m_feature;
};
