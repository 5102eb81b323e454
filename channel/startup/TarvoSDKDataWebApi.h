#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

// Sends one event-reporting record per request: "[" + the record's JSON +
// "]" in Base64 as a plain-text POST body, to the reporting address followed
// by the app id, the app key, the mode and the CRC-32 of the body. Reports
// are fire-and-forget: no retry and no queue. Main thread.
class TarvoSDKDataWebApi {
public:
    using Success = std::function<void(const nlohmann::json& reply)>;
    // The error text, or none for an HTTP refusal.
    using Failure = std::function<void(const std::optional<std::string>& error)>;

    static TarvoSDKDataWebApi& webApiTarvoSDKData();

    // Either block may be empty; both run on the main queue.
    void doTarvoSDKDataPostAction(const nlohmann::json& record, Success success, Failure failure, int timeoutSeconds);
    static std::string dictionaryToJsonTarvoSDKData(const nlohmann::json& record);
    static std::string getTarvoSDKDataUrl(const std::string& body);

private:
    TarvoSDKDataWebApi() = default;
};
