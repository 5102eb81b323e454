#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

// What the platform says about one red packet for the player
// ("v1/ChatTools/takePacketsInfo"): isReceive 1 when the player already took
// a share, isLog 1 when the receivers list may be shown from the open card,
// isAllReceive 1 when no share is left.
struct HVPacketStatus {
    int64_t isReceive = 0;
    int64_t isLog = 0;
    int64_t isAllReceive = 0;

    // What a tap on the packet card leads to.
    enum class Next { ReceiversPage, OpenCard, Nothing };
    // Used up or already taken: the receivers page; neither: the open card;
    // any other combination of values: nothing.
    Next next() const;
};

void from_json(const nlohmann::json& json, HVPacketStatus& status);
