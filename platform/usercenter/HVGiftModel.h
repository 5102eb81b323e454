#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

// One gift pack of the game as the platform's gift list sends it. The gift
// lists show it as a cell and claim it; the detail page shows it in full.
// The reply's "id" is giftId; every other field takes the key of its name.
// Main thread.
struct HVGiftModel {
    std::string giftId;
    int64_t gid = 0;
    int64_t card_receive = 0;
    std::string name;
    std::string card_image;
    std::string excerpt;      // the pack's contents
    std::string card_context;
    bool card_general = false; // valid on every server of the game
    int64_t card_num = 0;      // codes of the pack in all
    int64_t part_num = 0;
    int64_t remain_num = 0;    // codes still to claim; never below 0
    double start_time = 0;
    double end_time = 0;       // expiry, Unix seconds
    bool is_vip = false;       // reserved for month-card members
    std::string card_info;     // the user's code of a claimed pack
    std::string game_img;
    // Which list shows the record: set by the list each time it hands the
    // record to a cell or a detail page, whatever the reply said.
    bool received = false;

    bool isReceived() const { return received; }
    // floor(remain_num / card_num × 100): the quotient in double precision,
    // the product rounded to single precision before the floor, so that 29
    // of 100 gives 29. A pack without a positive card_num has 0.
    int64_t remainingPercentage() const;
    // "剩余：33%".
    std::string remainingText() const;
    // end_time as "yyyy/MM/dd过期" in the device's time zone.
    std::string expiryText() const;
};

void from_json(const nlohmann::json& json, HVGiftModel& model);
