// Text and vector graphics rasterised into textures by the private 2D
// context.

#include "engine/render/displaylist/OpenGLRenderer.h"

#include "engine/base/Log.h"
#include "engine/base/StageMetrics.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/displaylist/CustomFontMap.h"
#include "engine/render/displaylist/GraphicsNode.h"
#include "engine/render/displaylist/GraphicsPath.h"
#include "engine/render/displaylist/TextNode.h"

#include <cmath>
#include <cstring>

namespace ostrel {

// Draws the background and the text items at stage scale and keeps the result as the node's cached
// texture. Returns false, with the redraw flag untouched, when there is nothing to draw or the
// bounds have no area.
bool OpenGLRenderer::renderTextTexture(TextNode& node)
{
    CanvasRenderingContext2D* c = textContext();
    const NodeRect bounds = node.textBounds();
    if ((!node.backgroundGraphics() && node.drawItems().empty()) || !(bounds.width > 0) || !(bounds.height > 0))
        return false;
    float sx = stageCanvasScaleX();
    float sy = stageCanvasScaleY();
    const auto limit = static_cast<float>(c->maxTextureSize());
    // Reduces the scale until the side fits. A width of 3000 at scale 2 is 6000 pixels, so with a
    // limit of 4096 the scale drops to about 1.37. Each axis is reduced on its own.
    if (bounds.width * sx > limit)
        sx = sx * limit / (bounds.width * sx);
    if (bounds.height * sy > limit)
        sy = sy * limit / (bounds.height * sy);
    // The offset puts the corner of the text bounds at pixel 0, so text that starts at a negative
    // position is not cut off.
    c->setTransform(sx, 0, 0, sy, -sx * bounds.x, -sy * bounds.y);
    c->resize(static_cast<int32_t>(std::floor(bounds.width * sx)), static_cast<int32_t>(std::floor(bounds.height * sy)));
    if (GraphicsNode* background = node.backgroundGraphics())
        replayGraphics(*background);
    const TextFormat& d = node.defaultFormat();
    for (const TextDrawItem& item : node.drawItems()) {
        const TextFormat& f = item.segment.format;
        // The item's own family comes first, then the default format's, then the node's.
        const std::string family = !f.family.empty() ? f.family : !d.family.empty() ? d.family : node.fontFamily();
        c->setFontPath(CustomFontMap::resolve(family));
        // A negative size, bold, italic or stroke means unset and takes the default. Zero is a
        // real value, so an item can turn off a bold default.
        c->setFontInfo(f.size < 0 ? d.size : f.size, (f.bold < 0 ? d.bold : f.bold) > 0, (f.italic < 0 ? d.italic : f.italic) > 0);
        const float stroke = f.stroke < 0 ? d.stroke : f.stroke;
        if (stroke > 0) {
            c->setStrokeColor(static_cast<uint32_t>(f.strokeColor != 0 ? f.strokeColor : d.strokeColor));
            // A stroke is centred on the outline and the fill drawn afterwards covers its inner
            // half. A stroke of 2 is therefore drawn 4 wide to leave 2 visible outside the glyph.
            c->setLineWidth(2 * stroke);
            c->strokeText(item.segment.text, item.x, item.y);
        }
        c->setFillColor(static_cast<uint32_t>(f.color != 0 ? f.color : d.color));
        c->fillText(item.segment.text, item.x, item.y);
    }
    ObjectRef<WebGLTexture> texture = c->takeTexture(node.cachedTexture());
    node.setCachedTexture(texture.get());
    // Drops the offset of this text, as renderGraphicsTexture uses the same context.
    c->setTransform(sx, 0, 0, sy, 0, 0);
    node.setRedraw(0);
    return static_cast<bool>(texture);
}

// Draws the node's paths into a texture of whole pixels and caches it on the node. Returns false
// without touching the changed flag when there is no area or no path.
bool OpenGLRenderer::renderGraphicsTexture(GraphicsNode& node)
{
    CanvasRenderingContext2D* c = textContext();
    const NodeRect bounds = node.bounds();
    if (!(bounds.width > 0) || !(bounds.height > 0) || node.paths().empty())
        return false;
    float sx = stageCanvasScaleX();
    float sy = stageCanvasScaleY();
    // A shape under one pixel on either axis is drawn unscaled on both: a width of 3 at scale 0.25
    // would be 0.75 pixels, so it gets 3.
    if (bounds.width * sx < 1 || bounds.height * sy < 1)
        sx = sy = 1;
    const float w = bounds.width * sx;
    const float h = bounds.height * sy;
    const float cw = std::ceil(w);
    const float ch = std::ceil(h);
    c->resize(static_cast<int32_t>(cw), static_cast<int32_t>(ch));
    // Stretches the drawing to fill the rounded size. A width of 10.5 pixels gets an 11 pixel
    // texture and a scale of 11 / 10.5, so the last column is not left partly empty.
    c->setTransform(sx * cw / w, 0, 0, sy * ch / h, 0, 0);
    c->translate(-bounds.x, -bounds.y);
    replayGraphics(node);
    c->translate(bounds.x, bounds.y);
    ObjectRef<WebGLTexture> texture = c->takeTexture(node.cachedTexture());
    node.setCachedTexture(texture.get());
    node.setChanged(0);
    return static_cast<bool>(texture);
}

// Paths are painted in list order, so later ones cover earlier ones.
void OpenGLRenderer::replayGraphics(GraphicsNode& node)
{
    for (const auto& path : node.paths())
        replayPath(*path);
}

void OpenGLRenderer::replayPath(const GraphicsPath& path)
{
    // Taken directly from the member, so textContext() must have been called first, as both
    // texture methods do.
    CanvasRenderingContext2D* c = m_text.get();
    c->beginPath();
    const std::vector<float>& p = path.commands;
    size_t at = 0;
    while (at < p.size()) {
        const auto code = static_cast<int32_t>(p[at]);
        // Each command is a code followed by its coordinates in the same float array. A move and a
        // line take 1 + 2 floats each, so the index goes from 0 to 3 to 6.
        const size_t points = code == kPathMoveTo || code == kPathLineTo ? 2 : code == kPathQuadTo ? 4 : code == kPathCubicTo ? 6 : 0;
        // An unknown code has no known length: the rest of the path is
        // dropped rather than read as points.
        if (points == 0) {
            logMessage(kLogError, "%s graphic PathCommand error", "updatePath");
            break;
        }
        // A last command with too few coordinates is dropped, and what was built before it is
        // still painted.
        if (at + 1 + points > p.size())
            break;
        const float* a = p.data() + at + 1;
        switch (code) {
        case kPathMoveTo: c->moveTo(a[0], a[1]); break;
        case kPathLineTo: c->lineTo(a[0], a[1]); break;
        case kPathQuadTo: c->quadraticCurveTo(a[0], a[1], a[2], a[3]); break;
        default: c->bezierCurveTo(a[0], a[1], a[2], a[3], a[4], a[5]); break;
        }
        at += 1 + points;
    }
    switch (path.kind) {
    case GraphicsPath::kSolidFill:
        c->setFillColor(static_cast<uint32_t>(path.color));
        c->fill();
        break;
    case GraphicsPath::kStroke:
        c->setStrokeColor(static_cast<uint32_t>(path.color));
        c->setLineWidth(static_cast<float>(path.thickness));
        c->stroke();
        break;
    case GraphicsPath::kGradientFill: {
        // The first six floats are the gradient's matrix. Without them nothing is painted.
        if (path.gradientData.size() < 6)
            break;
        float box[6];
        std::memcpy(box, path.gradientData.data(), sizeof box);
        // Keeps the gradient's matrix from reaching the paths that follow.
        c->save();
        c->transform(box[0], box[1], box[2], box[3], box[4], box[5]);
        const bool radial = path.gradientType == 1;
        // The gradient is described in unit space, as a circle of radius 1 or a line from -1 to 1,
        // and the matrix above stretches it over the shape.
        const float radialCoords[6] = { 0, 0, 0, 0, 0, 1 };
        const float linearCoords[4] = { -1, 0, 1, 0 };
        // The sizes are in bytes: six floats for the radial form and four for the linear one.
        std::vector<uint8_t> description(radial ? 24 : 16);
        std::memcpy(description.data(), radial ? radialCoords : linearCoords, description.size());
        const auto* stops = reinterpret_cast<const uint8_t*>(path.gradientData.data() + 6);
        // The floats after the matrix are appended as raw bytes, without conversion: 16 floats in
        // all add 40 bytes.
        description.insert(description.end(), stops, stops + (path.gradientData.size() - 6) * 4);
        c->setFillPaint(radial ? 1 : 0, description.data(), description.size());
        c->fill();
        c->restore();
        break;
    }
    default:
        logMessage(kLogWarning, "No graphic Path type=%d", static_cast<int32_t>(path.kind));
        break;
    }
}

} // namespace ostrel
