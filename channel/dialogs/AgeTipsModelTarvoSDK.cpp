/*
 * Turns an age-rating reply into an icon on screen and, on the first start of an installation,
 * optionally a tips page before the caller goes on. showTarvoSDKSDKAgeTipsIcon reads the reply on
 * the calling thread, then queues one block on the main queue that makes or reuses the icon,
 * checks the first-start mark and may open the page. The mark lives in a property-list file
 * reached through the save and get methods, so it survives restarts. Each path ends by calling the
 * caller's block or by handing that call to the page.
 */
#include "channel/dialogs/AgeTipsModelTarvoSDK.h"

#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/dialogs/AgeTipsIconTarvoSDK.h"
#include "channel/dialogs/AgeTipsPageTarvoSDK.h"
#include "channel/dialogs/TarvoSDKPanel.h"

#include "os/foundation/PropertyList.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Accepts a number or numeric text and gives 0 for a missing key or another type. strtof reads the
// leading number, so "0.25" gives 0.25 and "abc" gives 0.
float floatValue(const nlohmann::json& data, const std::string& key)
{
    // The json library's const operator[] must not be used with an absent key, so contains has to
    // come first.
    if (!data.contains(key))
        return 0;
    const nlohmann::json& value = data[key];
    if (value.is_number())
        return value.get<float>();
    if (value.is_string())
        return std::strtof(value.get<std::string>().c_str(), nullptr);
    return 0;
}

bool boolValue(const nlohmann::json& data, const std::string& key)
{
    if (!data.contains(key))
        return false;
    const nlohmann::json& value = data[key];
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        // Only these four spellings count as words; other text goes through atoi, so "1" is true
        // while "0" and "True" are false.
        return text == "true" || text == "TRUE" || text == "yes" || text == "YES" || std::atoi(text.c_str()) != 0;
    }
    return false;
}

} // namespace

AgeTipsModelTarvoSDK& AgeTipsModelTarvoSDK::instance()
{
    static AgeTipsModelTarvoSDK model;
    return model;
}

void AgeTipsModelTarvoSDK::showTarvoSDKSDKAgeTipsIcon(const nlohmann::json& reply, Block block)
{
    // The flag must be the JSON boolean true: the number 1 or the text "true" compares unequal and
    // ends here.
    if (!reply.is_object() || reply.value(tarvoSDKStr("TarvoSDKsuccess"), nlohmann::json()) != true) {
        if (block)
            block(nullptr);
        return;
    }
    nlohmann::json data = reply.value(tarvoSDKStr("TarvoSDKdata"), nlohmann::json::object());
    // A data member of another type is swapped for an empty object, so the position and the flag
    // fall back to 0 and false.
    if (!data.is_object())
        data = nlohmann::json::object();
    const std::string iconUrl = tarvosdkpanel::stringValue(data, tarvoSDKStr("TarvoSDKicon")).value_or("");
    const std::string contentUrl = tarvosdkpanel::describe(data, tarvoSDKStr("TarvoSDKcontent_url"));
    const float x = floatValue(data, tarvoSDKStr("TarvoSDKpos_x"));
    const float y = floatValue(data, tarvoSDKStr("TarvoSDKpos_y"));
    const bool firstStartPage = boolValue(data, tarvoSDKStr("TarvoSDKenable_aat_first"));

    // The raw this is enough for the object from instance(), a static that lives until the process
    // ends.
    foundation::dispatchMainAsync([this, iconUrl, contentUrl, x, y, firstStartPage, block = std::move(block)] {
        // The first icon is kept as it was made; later replies do not move it.
        if (!ageTipsIconTarvoSDK)
            ageTipsIconTarvoSDK = AgeTipsIconTarvoSDK::initTarvoSDKSDKAgeTipsIcon(x, y, iconUrl, contentUrl);
        ageTipsIconTarvoSDK->showTarvoSDKAgeTipsIcon();
        const std::string statusKey = tarvoSDKStr("TarvoSDKInstallStatus");
        const std::string installed = tarvoSDKStr("TarvoSDKInstalled");
        // With no store or no such key the optional is empty, which never equals the text, so this
        // counts as a first start.
        if (getTarvoSDKValueByKey(statusKey) == installed) {
            if (block)
                block(nullptr);
            return;
        }
        // Marked before firstStartPage is looked at: a first reply without the page uses up the
        // first start, and a later reply with the flag set does not open it.
        saveTarvoSDKValueByKey(statusKey, installed);
        if (!firstStartPage) {
            if (block)
                block(nullptr);
            return;
        }
        auto page = AgeTipsPageTarvoSDK::initAgeTipsPageTarvoSDKWithParams(contentUrl, [block](const nlohmann::json&) {
            if (block)
                block(nullptr);
        });
        page->showAgeTipsPageTarvoSDK(tarvosdkpanel::currentView());
    });
}

void AgeTipsModelTarvoSDK::hideTarvoSDKSDKAgeTipsIcon()
{
    if (ageTipsIconTarvoSDK)
        ageTipsIconTarvoSDK->hideTarvoSDKAgeTipsIcon();
}

std::string AgeTipsModelTarvoSDK::storePath() const
{
    return (std::filesystem::path(foundation::documentsDirectory()) / tarvoSDKStr("TarvoSDKagetips.plist")).string();
}

void AgeTipsModelTarvoSDK::saveTarvoSDKValueByKey(const std::string& key, const std::string& value)
{
    // The whole file is read, changed and written back so that other keys survive; with no store
    // to read, it starts from an empty object.
    nlohmann::json store = foundation::readPropertyList(storePath()).value_or(nlohmann::json::object());
    store[key] = value;
    if (!foundation::writePropertyList(storePath(), store))
        return; // The property-list layer has logged why.
}

std::optional<std::string> AgeTipsModelTarvoSDK::getTarvoSDKValueByKey(const std::string& key) const
{
    const std::optional<nlohmann::json> store = foundation::readPropertyList(storePath());
    if (!store)
        return std::nullopt;
    return tarvosdkpanel::stringValue(*store, key);
}
