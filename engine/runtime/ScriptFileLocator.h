#pragma once

#include "engine/script/ScriptEngineHost.h"

#include <optional>
#include <string>

namespace ostrel {

class ResourceCache;

// The runtime's answer to ScriptEngineHost::locateScriptFile: the cached
// download of `url` and the charset of its response, or nullopt when the cache
// has none; a URL the cache cannot resolve that names an entry of a mounted
// package gives that entry. Without a cache (a runtime with no network) the URL names the file
// itself. Main thread.
[[nodiscard]] std::optional<ScriptFileLocation> locateScriptFile(ResourceCache* cache, const std::string& url);

} // namespace ostrel
