#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class AgeTipsIconTarvoSDK;

// Keeps the age-rating icon (made once per process, from the first reply that
// asks for it) and handles the first start: once per installation the tips
// page may be shown by itself before the caller goes on. Main thread.
class AgeTipsModelTarvoSDK {
public:
    using Block = std::function<void(const nlohmann::json& unused)>;

    static AgeTipsModelTarvoSDK& instance();

    // Shows the icon for the age-rating reply and calls block with null once
    // the caller may go on: at once for an unsuccessful reply, else from the
    // main queue, after the first-start page was closed when one is shown.
    void showTarvoSDKSDKAgeTipsIcon(const nlohmann::json& reply, Block block);
    // Hides the icon; nothing without one.
    void hideTarvoSDKSDKAgeTipsIcon();

    // The first-start store, a property-list file in Documents.
    void saveTarvoSDKValueByKey(const std::string& key, const std::string& value);
    std::optional<std::string> getTarvoSDKValueByKey(const std::string& key) const;

    std::shared_ptr<AgeTipsIconTarvoSDK> ageTipsIconTarvoSDK;

private:
    std::string storePath() const;
};
