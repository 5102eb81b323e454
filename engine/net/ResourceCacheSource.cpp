/*
 * Holds one raw, process-wide pointer to the installed source; setCurrent replaces it without
 * freeing the old one, and null means no source.
 */
#include "engine/net/ResourceCacheSource.h"

namespace ostrel {
namespace {

ResourceCacheSource* g_source = nullptr;

} // namespace

ResourceCacheSource* ResourceCacheSource::current()
{
    return g_source;
}

void ResourceCacheSource::setCurrent(ResourceCacheSource* source)
{
    g_source = source;
}

ResourceCache* currentResourceCache()
{
    return g_source ? g_source->getResourceCache() : nullptr;
}

} // namespace ostrel
