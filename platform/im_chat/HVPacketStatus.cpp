/*
 * Reads the platform's answer about a packet and turns it into the one step a tap leads to; isLog
 * plays no part in that choice.
 */
#include "platform/im_chat/HVPacketStatus.h"

#include "platform/core/HVModelMapper.h"

HVPacketStatus::Next HVPacketStatus::next() const
{
    if (isAllReceive == 1 || isReceive == 1)
        return Next::ReceiversPage;
    // Both must be exactly 0: isReceive 2 with isAllReceive 0 leads to nothing.
    if (isAllReceive == 0 && isReceive == 0)
        return Next::OpenCard;
    return Next::Nothing;
}

void from_json(const nlohmann::json& json, HVPacketStatus& status)
{
    // Nothing of a reused status survives into the new one.
    status = {};
    hvMapInteger(json, "isReceive", status.isReceive);
    hvMapInteger(json, "isLog", status.isLog);
    hvMapInteger(json, "isAllReceive", status.isAllReceive);
}
