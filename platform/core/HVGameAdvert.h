#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// The advert shown after a login.
struct HVGameAdvert {
    std::string id;
    std::string image; // the advert image's URL
    std::string url;   // the page opened when the advert is tapped
    std::string close; // the close button image's URL
};

void from_json(const nlohmann::json& json, HVGameAdvert& advert);
