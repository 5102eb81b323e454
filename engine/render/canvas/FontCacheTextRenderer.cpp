/*
 * Connects the 2D context's text hooks to the font cache. Measuring and cutting look up a face and
 * ask it directly, while drawing hands the request to CanvasTextDrawCommand, which finds its own
 * face. Installing the renderer replaces the one that all contexts share.
 */
#include "engine/render/canvas/FontCacheTextRenderer.h"

#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/canvas/CanvasTextDrawCommand.h"
#include "engine/render/font/CanvasFont.h"
#include "engine/render/font/FontCache.h"
#include "engine/render/font/FontFace.h"
#include "engine/render/font/FontKey.h"

namespace ostrel {

namespace {

// The context has checked the size and the text already.
float measureWidth(const std::string& font, bool bold, bool italic, float size, const std::string& text)
{
    // Uses the plain size and no stroke, so the width is in canvas units whatever the transform;
    // drawing may use a different, scaled face.
    return FontCache::get(FontKey(font, bold, italic, size, 0))->textWidth(text);
}

int32_t fitToWidth(const std::string& font, bool bold, bool italic, float size, const std::string& text, float width)
{
    return FontCache::get(FontKey(font, bold, italic, size, 0))->fitTextToWidth(text, width);
}

std::unique_ptr<CanvasTextCommand> makeCommand(const CanvasTextRequest& request)
{
    return CanvasTextDrawCommand::create(request);
}

} // namespace

CanvasTextRenderer fontCacheTextRenderer()
{
    CanvasTextRenderer renderer;
    renderer.resolveFont = &CanvasFont::resolveFontPath;
    renderer.measureWidth = &measureWidth;
    renderer.fitToWidth = &fitToWidth;
    renderer.makeCommand = &makeCommand;
    return renderer;
}

void installCanvasTextRenderer()
{
    CanvasRenderingContext2D::setTextRenderer(fontCacheTextRenderer());
}

} // namespace ostrel
