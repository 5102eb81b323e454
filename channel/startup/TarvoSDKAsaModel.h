#pragma once

#include <nlohmann/json.hpp>

#include <functional>

// The search-ads attribution token and its resolved data, for the install
// report. Main thread.
class TarvoSDKAsaModel {
public:
    // Takes {appletoken, appledata}, each "" when not obtained.
    using Result = std::function<void(const nlohmann::json& result)>;

    static TarvoSDKAsaModel& instance();

    // Stores the block and, from system 14.3, fetches the token; on older
    // systems the block is never called.
    void getAsaTarvoSDKData(Result block);
    // Fetches the token and its data and calls the stored block once.
    void adServicesTarvoSDK();

    Result asaSuccessTarvoSDK;

private:
    TarvoSDKAsaModel() = default;
    void finish(const std::string& token, const std::string& data);
};
