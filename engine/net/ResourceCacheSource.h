#pragma once

namespace ostrel {

class ResourceCache;

// Where code that is not handed a resource cache (a font path a canvas names,
// the entry page's charset) finds the running runtime's. The runtime context
// installs itself when it is made and removes itself when it goes.
//
// Thread: main thread only.
class ResourceCacheSource {
public:
    // The cache, or null while the runtime has no network. Not owned.
    [[nodiscard]] virtual ResourceCache* getResourceCache() = 0;

    // The installed source, or null.
    [[nodiscard]] static ResourceCacheSource* current();
    static void setCurrent(ResourceCacheSource* source);

protected:
    ~ResourceCacheSource() = default;
};

// The current source's cache, or null without a source or a cache.
[[nodiscard]] ResourceCache* currentResourceCache();

} // namespace ostrel
