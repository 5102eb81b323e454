/*
 * Packs an event with the configured device, game and channel values and sends it as one request
 * to the ad monitor.
 */
#include "platform/core/HVAdEventHelper.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVNetworkHelper.h"

#include <nlohmann/json.hpp>

void HVAdEventHelper::sendEventWithType(const std::string& type, const std::optional<std::string>& amount)
{
    // Each key is present in every request: a missing idfa, gameId or amount goes out as an empty
    // string.
    const HVParameters parameters {
        { "idfa", HVConfigure::imei().value_or("") },
        { "gameId", HVConfigure::gameId().value_or("") },
        { "cpsName", HVConfigure::chanelName() },
        { "deviceType", HVConfigure::deviceType() },
        { "caid", "" },
        { "money", amount.value_or("") },
        { "event", type },
    };
    // The reply is not read; the client's own toasts still tell of failures.
    (void)HVNetworkHelper::requestADMonitorWithParameters(parameters);
}
