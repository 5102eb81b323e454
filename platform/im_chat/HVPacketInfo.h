#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The records of a red packet's receivers list ("v1/ChatTools/packets").
// Keys equal the field names; texts and integers are read into each other
// when the server sends the other kind.

// One member who took a share: one row of the list.
struct HVPacketInfoLog {
    std::string avatar;
    // Unix seconds, as text.
    std::string create_time;
    int64_t id = 0;
    // The coins taken, as text.
    std::string money;
    std::string username;
};

// The player's own take ("myReceive").
struct HVPacketReceivedInfo {
    std::string username;
    std::string create_time;
    int64_t money = 0;
    int64_t status = 0;
};

// The packet with one page of its receivers.
struct HVPacketInfo {
    std::string avatar;
    std::string bless_text;
    int64_t create_time = 0;
    int64_t isReceive = 0;
    int64_t method = 0;
    // Total coins and shares, and what is left of them.
    int64_t money = 0;
    int64_t num = 0;
    int64_t receive_num = 0;
    int64_t rest_money = 0;
    std::string username;
    std::vector<std::shared_ptr<HVPacketInfoLog>> logList;
    // Missing when the reply has none.
    std::shared_ptr<HVPacketReceivedInfo> myReceive;

    // "已领取%lu/%lu个，共%lu/%lu平台币": the shares and coins taken out of
    // the totals. A count that would go below 0 (a server that sends more
    // left than there was) stays at 0.
    std::string takenSummary() const;
};

void from_json(const nlohmann::json& json, HVPacketInfoLog& log);
void from_json(const nlohmann::json& json, HVPacketReceivedInfo& info);
void from_json(const nlohmann::json& json, HVPacketInfo& info);
