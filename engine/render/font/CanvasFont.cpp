/*
 * Turns the font value a script gives into a usable name or path and answers text measurements
 * with it. The value is resolved once, in setFontPath(); each measurement then builds a key from
 * m_font and asks FontCache for the face.
 */
#include "engine/render/font/CanvasFont.h"

#include "engine/files/FileUtils.h"
#include "engine/net/ResourceCache.h"
#include "engine/net/ResourceCacheSource.h"
#include "engine/render/font/FontCache.h"
#include "engine/render/font/FontFace.h"
#include "engine/render/font/FontKey.h"

#include <cfloat>
#include <cmath>

namespace ostrel {

void CanvasFont::setFontPath(const std::string& value)
{
    if (value == m_requestedFont)
        return;
    m_requestedFont = value;
    // A file that enters the cache later is not picked up by giving the same value again, since
    // the check above returns first.
    m_font = resolveFontPath(value);
}

std::string CanvasFont::resolveFontPath(const std::string& value)
{
    ResourceCache* cache = currentResourceCache();
    ResourceCache::Entry entry;
    // A cache entry alone is not enough: its file may be gone, and then the value is used
    // unchanged.
    if (cache && cache->lookup(value, entry) && FileUtils::shared().isFileExist(entry.path))
        return entry.path;
    return value;
}

float CanvasFont::measureTextWidth(std::string_view text, bool bold, bool italic, float size) const
{
    if (std::fabs(size) <= FLT_EPSILON || text.empty())
        return 0;
    return FontCache::get(FontKey(m_font, bold, italic, size, 0))->textWidth(text);
}

float CanvasFont::measureTextHeight(std::string_view /*text*/, bool bold, bool italic, float size) const
{
    return FontCache::get(FontKey(m_font, bold, italic, size, 0))->lineHeight();
}

int32_t CanvasFont::cutTextWithWidth(std::string_view text, float width, bool bold, bool italic, float size) const
{
    if (std::fabs(size) < FLT_EPSILON || text.empty())
        return -1;
    return FontCache::get(FontKey(m_font, bold, italic, size, 0))->fitTextToWidth(text, width);
}

} // namespace ostrel
