/*
 * Keeps one face per distinct key, made at its first request and held until clearFontCache().
 * Callers share ownership, so a face they hold outlives the clearing.
 */
#include "engine/render/font/FontCache.h"

#include "engine/render/font/CanvasTextDrawer.h"
#include "engine/render/font/FontFace.h"
#include "engine/render/font/FontFileCache.h"
#include "engine/render/font/FontKey.h"

#include <unordered_map>

namespace ostrel {

namespace {

using FaceMap = std::unordered_map<FontKey, std::shared_ptr<const FontFace>, FontKeyHash>;

FaceMap& faces()
{
    static FaceMap cache = [] {
        FaceMap made;
        made.max_load_factor(1.0f);
        return made;
    }();
    return cache;
}

} // namespace

std::shared_ptr<const FontFace> FontCache::get(const FontKey& key)
{
    auto found = faces().find(key);
    if (found != faces().end())
        return found->second;
    auto face = std::make_shared<const FontFace>(key);
    faces().emplace(key, face);
    return face;
}

size_t FontCache::size()
{
    return faces().size();
}

void clearFontCache()
{
    // This drops only the map's references. Kept text lines hold their faces too, so those faces
    // can go only once releaseTextures() has dropped the lines.
    faces().clear();
    if (CanvasTextDrawer::holdsTextures()) {
        CanvasTextDrawer::releaseTextures();
        FontFileCache::clear();
    }
}

} // namespace ostrel
