#pragma once

#include "engine/base/Installed.h"

namespace ostrel {

class ResourceCache;

// Where code that is not handed a resource cache (a font path a canvas names,
// the entry page's charset) finds the running runtime's. The runtime context
// installs itself when it is made and removes itself when it goes.
//
// Thread: main thread only.
class ResourceCacheSource : public Installed<ResourceCacheSource> {
public:
    // The cache, or null while the runtime has no network. Not owned.
    [[nodiscard]] virtual ResourceCache* getResourceCache() = 0;

protected:
    ~ResourceCacheSource() = default;
};

// The installed source's cache, or null without a source or a cache.
[[nodiscard]] inline ResourceCache* currentResourceCache()
{
    ResourceCacheSource* source = ResourceCacheSource::current();
    return source ? source->getResourceCache() : nullptr;
}

} // namespace ostrel
