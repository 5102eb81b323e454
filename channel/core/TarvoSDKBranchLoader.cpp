/*
 * Builds the configured channel's branch object at run time. The channel name from the Info
 * dictionary is joined to a fixed prefix, the class list given to the constructor is searched for
 * that name, and the matching factory is called. A made branch is kept in m_branch, so the
 * dictionary is not read again after that.
 */
#include "channel/core/TarvoSDKBranchLoader.h"

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKStringUtil.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/SystemLog.h"

namespace {

// The channel name of the Info dictionary, as text ("(null)" when absent, as
// the class name has always been formed).
std::string configuredChannelName()
{
    const nlohmann::json params = foundation::Bundle::mainBundle().objectForInfoDictionaryKey("TarvoSDKParams");
    const std::string key = tarvoSDKStr("TarvoSDKChannelName");
    // The const operator[] of the JSON type requires the key to exist, so contains must come
    // before it.
    if (!params.is_object() || !params.contains("ChannelParams") || !params["ChannelParams"].is_object())
        return "(null)";
    const nlohmann::json& channelParams = params["ChannelParams"];
    auto found = channelParams.find(key);
    if (found == channelParams.end() || found->is_null())
        return "(null)";
    // A name that is not text is used as its JSON form: the number 12 leads to TarvoSDKBranch_12.
    return found->is_string() ? found->get<std::string>() : found->dump();
}

} // namespace

TarvoSDKBranchLoader::TarvoSDKBranchLoader(std::vector<TarvoSDKBranchClass> classes)
    : m_classes(std::move(classes))
{
}

std::shared_ptr<TarvoSDKBranch> TarvoSDKBranchLoader::branch()
{
    if (m_branch)
        return m_branch;
    const std::string className = "TarvoSDKBranch_" + configuredChannelName();
    foundation::systemLog("TarvoSDK channelClassName  " + className);
    for (const TarvoSDKBranchClass& entry : m_classes) {
        // An entry with an empty factory is skipped, since calling one would throw.
        if (entry.name == className && entry.create) {
            foundation::systemLog("TarvoSDK 1");
            m_branch = entry.create();
            return m_branch;
        }
    }
    foundation::systemLog("TarvoSDK 2");
    return nullptr;
}
