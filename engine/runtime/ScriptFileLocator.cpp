#include "engine/runtime/ScriptFileLocator.h"

#include "engine/net/ResourceCache.h"

namespace ostrel {

std::optional<ScriptFileLocation> locateScriptFile(ResourceCache* cache, const std::string& url)
{
    if (!cache)
        return ScriptFileLocation { url, {} };
    ResourceCache::Entry entry;
    if (!cache->lookup(url, entry))
        return std::nullopt;
    return ScriptFileLocation { entry.path, cache->getContentType(url) };
}

} // namespace ostrel
