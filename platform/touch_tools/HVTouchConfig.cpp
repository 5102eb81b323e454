/*
 * Fetches, holds and saves the touch tools' settings record. A successful fetch builds a fresh
 * record from the reply and puts it in the process-wide holder, which then tells its observers.
 * Size observers belong to a single record, so whoever follows the size has to move to the new
 * record when the holder changes. Saving sends only the two chosen values of the current record.
 */
#include "platform/touch_tools/HVTouchConfig.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVUserInfo.h"
#include "platform/touch_tools/HVTouchJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace {

// The user and game every touch-tool setting request names.
HVParameters touchSettingParameters()
{
    // With nobody signed in, or no game id, the field is sent as an empty string rather than left
    // out.
    const auto& user = HVGlobal::global().userInfo();
    return { { "userId", user ? user->userId : std::string() }, { "gameId", HVConfigure::gameId().value_or("") } };
}

// A display mode or size the tools know; a server value outside them would
// index past the three choices.
int64_t clampedTouchChoice(int64_t value)
{
    return std::clamp<int64_t>(value, 0, 2);
}

} // namespace

void HVTouchConfig::setTouchSize(int64_t size)
{
    // Stored before the observers run, so one that reads touchSize() already gets the new value.
    // Setting the same value again notifies too.
    m_touchSize = size;
    m_touchSizeObservers.notify(size);
}

std::shared_ptr<HVTouchConfig> HVTouchConfig::configFromData(const nlohmann::json& data)
{
    auto config = std::make_shared<HVTouchConfig>();
    if (!data.is_object())
        return config;
    // Out-of-range values go to the nearest choice: 7 becomes 2 and -1 becomes 0. A missing key
    // reads as 0.
    config->touch = clampedTouchChoice(hvTouchJsonSigned(data, "touch"));
    config->m_touchSize = clampedTouchChoice(hvTouchJsonSigned(data, "touchSize"));
    if (const auto video = data.find("video"); video != data.end() && video->is_object()) {
        config->video = std::make_shared<HVTouchVideo>();
        hvMapText(*video, "url", config->video->url);
        hvMapText(*video, "cover", config->video->cover);
    }
    return config;
}

std::string HVTouchConfig::saveContent() const
{
    return nlohmann::json { { "touch", touch }, { "touchSize", m_touchSize } }.dump();
}

HVTouchGlobalConfig& HVTouchGlobalConfig::shared()
{
    static HVTouchGlobalConfig holder;
    return holder;
}

void HVTouchGlobalConfig::setConfig(std::shared_ptr<HVTouchConfig> config)
{
    // The holder already has the new record when the observers are called; they may receive null.
    m_config = std::move(config);
    m_configObservers.notify(m_config);
}

void HVTouchGlobalConfig::requestTouchSettingConfigWithCompletion(std::function<void(bool success)> completion)
{
    HVNetworkHelper::requestTocuhPlanSettingCheckWithParameters(
        touchSettingParameters(),
        [completion](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            if (success)
                shared().setConfig(HVTouchConfig::configFromData(data));
            if (completion)
                completion(success);
        },
        [completion](const HVError&) {
            if (completion)
                completion(false);
        });
}

void HVTouchGlobalConfig::requestTouchSettingSave()
{
    const auto& config = shared().config();
    // Without a record there is nothing the player chose; sending zeros
    // would overwrite the server's values.
    if (!config)
        return;
    HVParameters parameters = touchSettingParameters();
    parameters["content"] = config->saveContent();
    HVNetworkHelper::requestTocuhPlanSettingUpdateWithParameters(parameters);
}

bool HVTouchVideo::hasPlayableUrl() const
{
    const size_t colon = url.find("://");
    if (colon == std::string::npos)
        return false;
    std::string scheme;
    for (char c : url.substr(0, colon))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string rest = url.substr(colon + 3);
    const std::string host = rest.substr(0, rest.find_first_of("/?#"));
    const bool clean = url.find_first_of(" \t\r\n") == std::string::npos;
    return (scheme == "http" || scheme == "https") && !host.empty() && host.front() != ':' && clean;
}
