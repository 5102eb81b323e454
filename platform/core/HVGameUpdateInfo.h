#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

// The update check's reply.
struct HVGameUpdateInfo {
    // 1 forced update, 2 optional update, anything else no update page.
    int64_t status = 0;
    std::string version;
    std::string downUrl; // where the new version is downloaded
    std::string updateInfo; // release notes
};

void from_json(const nlohmann::json& json, HVGameUpdateInfo& info);
