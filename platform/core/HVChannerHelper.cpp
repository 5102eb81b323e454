/*
 * Describes the device to the platform and stores the channel id from the reply, which
 * isChannelSaved then looks for. Sending does not look at what is saved, so callers test that
 * first.
 */
#include "platform/core/HVChannerHelper.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVDevice.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVUserDefault.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

bool HVChannerHelper::isChannelSaved()
{
    const nlohmann::json saved = HVUserDefault::hv_objectForKey(HVConfigure::channelSavedKey());
    // A value that is not a string, or is empty, counts as not saved.
    return saved.is_string() && !saved.get<std::string>().empty();
}

void HVChannerHelper::sendChannelCheckRequest()
{
    const HVParameters parameters {
        { "gameId", HVConfigure::gameId().value_or("") },
        { "deviceOS", deviceOS() },
        { "deviceModel", deviceModel() },
        { "resolution", resolution() },
    };
    HVNetworkHelper::requestCheckChannelWithParameters(parameters,
        [](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            // The key must be tested first, since operator[] on a const json object requires it to
            // exist. A failed reply leaves the saved value as it was.
            if (!success || !data.is_object() || !data.contains("cpsid"))
                return;
            const std::string channel = hv_descriptionOf(data["cpsid"]);
            if (!channel.empty())
                HVUserDefault::hv_setObject(channel, HVConfigure::channelSavedKey());
        });
}

std::string HVChannerHelper::deviceOS()
{
    std::string version = HVDevice::systemVersion();
    std::replace(version.begin(), version.end(), '.', '_');
    return "iPhone OS " + version;
}

std::string HVChannerHelper::deviceModel()
{
    return HVDevice::machine();
}

std::string HVChannerHelper::resolution()
{
    const HVDevice::PixelSize size = HVDevice::screenPixelSize();
    char text[64];
    // Sorting the sides makes the result independent of rotation: 1170 by 2532 and 2532 by 1170
    // both give "1170x2532".
    std::snprintf(text, sizeof text, "%.0fx%.0f", std::min(size.width, size.height), std::max(size.width, size.height));
    return text;
}
