#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

// Decides at each initialisation whether the player must consent (again) to
// the user agreement and the privacy policy, shows the consent panel when so,
// and keeps the outcome in a property-list file in Documents. Each check
// answers through exactly one of its blocks with {iosversion: the version
// from which tracking permission is asked}: success when the player may go
// on, failed only after a confirmed refusal. The answers that need no panel
// come before the check returns; the panel is made on the main queue. Main
// thread.
class TarvoSDKPrivacyModel {
public:
    using Block = std::function<void(const nlohmann::json& outcome)>;

    static TarvoSDKPrivacyModel& instance();

    // reply: the privacy block of the init reply, or none.
    void checkTarvoSDKPrivacy(const std::optional<nlohmann::json>& reply, Block success, Block failed);

    // The consent store: reads the file's dictionary (empty when missing or
    // unreadable), sets the key (removes it for none) and writes it back
    // atomically.
    void saveTarvoSDKValueByKey(const std::string& key, const std::optional<std::string>& value);
    // The stored text; none when the file or the key is missing.
    std::optional<std::string> getTarvoSDKValueByKey(const std::string& key) const;

    int enableStatusTarvoSDK = 0;
    std::string privacyVersionTarvoSDK;
    Block successTarvoSDK;
    Block failedTarvoSDK;

private:
    std::string storePath() const;
    void answer(const Block& block, const std::string& version) const;
    void showPanel(const nlohmann::json& data, const std::string& version);
};
