#include "engine/runtime/ScriptFileLocator.h"

#include "engine/files/FileUtils.h"
#include "engine/net/ResourceCache.h"

namespace ostrel {

std::optional<ScriptFileLocation> locateScriptFile(ResourceCache* cache, const std::string& url)
{
    if (!cache)
        return ScriptFileLocation { url, {} };
    ResourceCache::Entry entry;
    if (!cache->lookup(url, entry)) {
        // A mini-game has no page URL to resolve against: its scripts name
        // entries of the mounted packages ("game.js", "stage2/game.js").
        if (FileUtils::shared().hasPackageEntry(url))
            return ScriptFileLocation { url, {} };
        return std::nullopt;
    }
    return ScriptFileLocation { entry.path, cache->getContentType(url) };
}

} // namespace ostrel
