/*
 * Maps the reply about a red packet to records and words its progress line. The overload for
 * HVPacketInfo fills the flat fields first, then builds the receivers' rows and the player's own
 * take through the two smaller overloads. Each overload resets its record before reading.
 */
#include "platform/im_chat/HVPacketInfo.h"

#include "platform/core/HVListReply.h"
#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

#include <algorithm>

std::string HVPacketInfo::takenSummary() const
{
    // The counts are shown unsigned; a difference below 0 would wrap to a
    // huge number, so it stops at 0.
    const auto taken = [](int64_t total, int64_t left) { return std::to_string(std::max<int64_t>(0, total - left)); };
    const auto whole = [](int64_t total) { return std::to_string(std::max<int64_t>(0, total)); };
    // receive_num and rest_money count what is left, so they are subtracted. With num 10,
    // receive_num 4, money 100 and rest_money 30 the text is "已领取6/10个，共70/100平台币".
    return "已领取" + taken(num, receive_num) + "/" + whole(num) + "个，共" + taken(money, rest_money) + "/"
        + whole(money) + "平台币";
}

void from_json(const nlohmann::json& json, HVPacketInfoLog& log)
{
    log = {};
    hvMapText(json, "avatar", log.avatar);
    hvMapText(json, "create_time", log.create_time);
    hvMapInteger(json, "id", log.id);
    hvMapText(json, "money", log.money);
    hvMapText(json, "username", log.username);
}

void from_json(const nlohmann::json& json, HVPacketReceivedInfo& info)
{
    info = {};
    hvMapText(json, "username", info.username);
    hvMapText(json, "create_time", info.create_time);
    hvMapInteger(json, "money", info.money);
    hvMapInteger(json, "status", info.status);
}

void from_json(const nlohmann::json& json, HVPacketInfo& info)
{
    // This clears logList too: parsing a second page into the same record replaces the earlier
    // rows, so a caller that pages must keep them elsewhere.
    info = {};
    hvMapText(json, "avatar", info.avatar);
    hvMapText(json, "bless_text", info.bless_text);
    hvMapInteger(json, "create_time", info.create_time);
    hvMapInteger(json, "isReceive", info.isReceive);
    hvMapInteger(json, "method", info.method);
    hvMapInteger(json, "money", info.money);
    hvMapInteger(json, "num", info.num);
    hvMapInteger(json, "receive_num", info.receive_num);
    hvMapInteger(json, "rest_money", info.rest_money);
    hvMapText(json, "username", info.username);
    if (!json.is_object())
        return;
    if (const auto logs = json.find("logList"); logs != json.end())
        info.logList = hv_recordsOfList<HVPacketInfoLog>(*logs);
    // A null or a non-object under "myReceive" leaves the pointer null, the same as a missing key,
    // so test it before use.
    if (const auto mine = json.find("myReceive"); mine != json.end() && mine->is_object())
        info.myReceive = std::make_shared<HVPacketReceivedInfo>(mine->get<HVPacketReceivedInfo>());
}
