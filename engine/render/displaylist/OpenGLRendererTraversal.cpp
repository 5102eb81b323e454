// The walk of the node tree: quads, meshes and render commands per node
// kind. Nothing here calls GL.

#include "engine/render/displaylist/OpenGLRenderer.h"

#include "engine/base/Log.h"
#include "engine/render/displaylist/BitmapBatchNode.h"
#include "engine/render/displaylist/BitmapNode.h"
#include "engine/render/displaylist/ContainerNode.h"
#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/FilterRecord.h"
#include "engine/render/displaylist/GraphicsNode.h"
#include "engine/render/displaylist/MeshNode.h"
#include "engine/render/displaylist/NodeTables.h"
#include "engine/render/displaylist/ParticleSystemNode.h"
#include "engine/render/displaylist/SpriteNode.h"
#include "engine/render/displaylist/TextNode.h"
#include "engine/render/displaylist/TextureAtlas.h"
#include "engine/render/gl/WebGLTexture.h"
#include "engine/render/image/Image.h"
#include "engine/render/image/ImageSystem.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ostrel {

namespace {

// A quad is four vertices of five floats each: x, y, u, v and the colour word. That makes 20
// floats, so the limit is what kQuadsPerSegment quads take up.
constexpr int32_t kSegmentFloatLimit = OpenGLRenderer::kQuadsPerSegment * 20;
// Both frame limits are tested before a quad is written, so the quad that crosses one still goes
// into the arrays and the next one restarts the frame. The arrays need room for that last quad
// beyond the limits.
constexpr int32_t kFrameFloatLimit = 327630;
constexpr int32_t kFrameIndexLimit = 799994;
// Vertices one segment can address with 16-bit indices.
constexpr int32_t kSegmentVertexLimit = 65536;

} // namespace

// Packs the state's alpha and tint into one word with the colour channels already multiplied by
// alpha. White at alpha 0.5 gives o = 128, each channel becomes 128 as well, and the word is
// 0x80808080.
uint32_t OpenGLRenderer::colorWord(const RenderTargetState& state) const
{
    // clamp would let a NaN through, and casting NaN to an integer is undefined, so NaN is drawn
    // as fully transparent.
    const float alpha = std::isnan(state.alpha) ? 0.0f : std::clamp(state.alpha, 0.0f, 1.0f);
    const auto o = static_cast<uint32_t>(alpha * 255 + 0.5f);
    const auto tint = static_cast<uint32_t>(state.tint) & 0xFFFFFFu;
    if (o >= 255)
        return tint | 0xFF000000u;
    const auto channel = [o](uint32_t c) {
        // Divides by 255 with rounding, using shifts in place of a division. For o = 128 and c =
        // 255, t is 32768 and the result is (32768 + 128) >> 8 = 128.
        const uint32_t t = o * c + 128;
        return (t + (t >> 8)) >> 8;
    };
    return o << 24 | channel((tint >> 16) & 255) << 16 | channel((tint >> 8) & 255) << 8 | channel(tint & 255);
}

// The vertex and index positions run on across segments and are handed over as the new segment's
// starts. Just the segment's own float count goes back, so that vertex numbers, which are relative
// to the segment, begin at 0 again.
void OpenGLRenderer::newSegment()
{
    m_commands.newSegment(m_vertexCount, m_indexCount, m_vertexCount, m_indexCount);
    m_segmentFloats = 1;
}

// The arrays are full: what was built so far is drawn and the frame goes on
// in a new list. GL state (target, blend, scissor, stencil) carries over;
// pending releases wait for the real end of the frame, as later commands may
// still draw the temporary targets.
void OpenGLRenderer::restartFrame()
{
    runList();
    startList();
}

// Each count starts at 1, not 0, so "count - 1" is the number of elements written and element 0 of
// both arrays stays unused. m_vertexCount counts floats, not vertices: a quad moves it by 20.
void OpenGLRenderer::startList()
{
    m_commands.begin();
    m_vertexCount = 1;
    m_segmentFloats = 1;
    m_indexCount = 1;
    m_frameFloats = 1;
    m_frameIndices = 1;
}

// Adds the pending offset in the node's own space, before the matrix, so a scaled or rotated node
// has its offset scaled or rotated too. drawNode sets that offset for a node's own content.
void OpenGLRenderer::mapPoint(float x, float y, float& outX, float& outY) const
{
    const NodeMatrix& m = m_current->matrix;
    const float px = m_pendingX + x;
    const float py = m_pendingY + y;
    outX = m.tx + m.a * px + m.c * py;
    outY = m.ty + m.b * px + m.d * py;
}

// Appends one textured quad, but no command. The caller writes the matching command after this
// call: a new segment or a restart happens before the vertices are written, so both land in the
// same list. Matrix, alpha and tint come from m_current, so the state that callers modify has to
// be the object m_current points to.
void OpenGLRenderer::addQuad(bool rotated, float sx, float sy, float sw, float sh, float dx, float dy, float dw,
    float dh, float texW, float texH)
{
    // The count is 1 + 20 * n after n quads, so this first holds when the segment has its full
    // kQuadsPerSegment quads.
    if (m_segmentFloats > kSegmentFloatLimit)
        newSegment();
    if (m_frameFloats > kFrameFloatLimit || m_frameIndices > kFrameIndexLimit)
        restartFrame();
    const RenderTargetState& s = *m_current;
    const uint32_t color = colorWord(s);
    float x0 = 0, y0 = 0;
    mapPoint(dx, dy, x0, y0);
    // The remaining corners are reached by adding the matrix's axis vectors to the first, so
    // translation and pending offset enter once, through mapPoint. With a = d = 2 and b = c = 0, a
    // 10 by 5 quad covers 20 by 10. The corners go around the quad: 0 to 1 along the width, 1 to 2
    // along the height.
    const float x1 = x0 + s.matrix.a * dw;
    const float y1 = y0 + s.matrix.b * dw;
    const float x2 = x1 + s.matrix.c * dh;
    const float y2 = y1 + s.matrix.d * dh;
    const float x3 = x0 + s.matrix.c * dh;
    const float y3 = y0 + s.matrix.d * dh;
    const float left = sx / texW;
    const float top = sy / texH;
    float u[4], v[4];
    if (!rotated) {
        const float right = left + sw / texW;
        const float bottom = top + sh / texH;
        u[0] = left, v[0] = top, u[1] = right, v[1] = top, u[2] = right, v[2] = bottom, u[3] = left, v[3] = bottom;
    } else {
        // A rotated picture lies in the texture turned by a quarter, so its width runs along v and
        // its height along u. For sw = 30 and sh = 10 at the origin of a 100 by 100 texture, the
        // first corner reads (0.1, 0), the second (0.1, 0.3), the third (0, 0.3) and the last (0,
        // 0).
        const float turnedRight = left + sh / texW;
        const float turnedBottom = top + sw / texH;
        u[0] = turnedRight, v[0] = top, u[1] = turnedRight, v[1] = turnedBottom, u[2] = left, v[2] = turnedBottom;
        u[3] = left, v[3] = top;
    }
    for (int i = 0; i < 4; ++i) {
        // Moves coordinates of the source picture to its place on an atlas page. With a scale of
        // 0.25 and an offset of 0.5, u = 1 becomes 0.75. Outside an atlas draw, scale 1 and offset
        // 0 leave them unchanged.
        u[i] = u[i] * m_uvScaleX + m_uvOffsetX;
        v[i] = v[i] * m_uvScaleY + m_uvOffsetY;
    }
    const float xs[4] = { x0, x1, x2, x3 };
    const float ys[4] = { y0, y1, y2, y3 };
    float* out = m_vertices.data() + m_vertexCount;
    for (int i = 0; i < 4; ++i) {
        out[5 * i] = xs[i];
        out[5 * i + 1] = ys[i];
        out[5 * i + 2] = u[i];
        out[5 * i + 3] = v[i];
        // The colour keeps its bit pattern in the float array. A numeric conversion would change
        // the bytes.
        out[5 * i + 4] = std::bit_cast<float>(color);
    }
    // k is the segment's vertex count once this quad is in. The first quad has k = 21 / 5 = 4 and
    // indices 0, 1, 2, 0, 2, 3; the second has k = 41 / 5 = 8 and starts at 4.
    const auto k = static_cast<uint16_t>((m_segmentFloats + 20) / 5);
    uint16_t* indices = m_indices.data() + m_indexCount;
    const uint16_t quad[6] = { static_cast<uint16_t>(k - 4), static_cast<uint16_t>(k - 3), static_cast<uint16_t>(k - 2),
        static_cast<uint16_t>(k - 4), static_cast<uint16_t>(k - 2), static_cast<uint16_t>(k - 1) };
    std::copy(std::begin(quad), std::end(quad), indices);
    m_vertexCount += 20;
    m_segmentFloats += 20;
    m_frameFloats += 20;
    m_indexCount += 6;
    m_frameIndices += 6;
}

// Appends a triangle mesh, scaled from the picture's size to the drawn size. Returns false, with
// the arrays and counts untouched, when the lists do not fit; the caller must then write no batch
// command, since there are no triangles for it to draw.
bool OpenGLRenderer::addMesh(const std::vector<float>& uvs, const std::vector<float>& positions,
    const std::vector<uint32_t>& indices, float sx, float sy, float sw, float sh, float dx, float dy, float dw,
    float dh, float texW, float texH)
{
    // The cap just keeps the int32 arithmetic below in range. Oversized lists are still turned
    // down, because the fit test looks at the uncapped sizes.
    const auto vertices = static_cast<int32_t>(std::min<size_t>(positions.size() / 2, kVertexFloats));
    const int32_t m = 5 * vertices;
    const auto n = static_cast<int32_t>(std::min<size_t>(indices.size(), kIndexCount));
    // A mesh the arrays cannot take, or whose lists disagree, would read or
    // write past them.
    const bool fits = positions.size() / 2 < static_cast<size_t>(kSegmentVertexLimit) && m < kVertexFloats - 1
        && indices.size() < static_cast<size_t>(kIndexCount - 1);
    const bool uvsCover = uvs.size() / 2 >= static_cast<size_t>(vertices);
    const bool indicesInside = std::all_of(indices.begin(), indices.end(), [vertices](uint32_t i) { return i < static_cast<uint32_t>(vertices); });
    if (!fits || !uvsCover || !indicesInside) {
        logMessage(kLogError, "mesh skipped: %d vertices, %zu uv pairs, %zu indices do not fit together", vertices,
            uvs.size() / 2, indices.size());
        return false;
    }
    // A new segment also keeps the 16-bit indices from wrapping.
    if (m_segmentFloats + m > kSegmentFloatLimit || (m_segmentFloats - 1 + m) / 5 > kSegmentVertexLimit)
        newSegment();
    // Tests the room left for the whole mesh, not a fixed limit as addQuad does. After a restart
    // the counts are 1, and the fit test above has made sure that a mesh it accepts has room from
    // there.
    if (kVertexFloats - m < m_frameFloats || kIndexCount - n < m_frameIndices)
        restartFrame();
    const RenderTargetState& s = *m_current;
    const uint32_t color = colorWord(s);
    float ox = 0, oy = 0;
    mapPoint(dx, dy, ox, oy);
    // A picture without width or height collapses the mesh to a point or a line on that axis
    // instead of dividing by zero.
    const float scaleX = sw != 0 ? dw / sw : 0;
    const float scaleY = sh != 0 ? dh / sh : 0;
    float* out = m_vertices.data() + m_vertexCount;
    for (int32_t i = 0; i < vertices; ++i) {
        const float x = positions[static_cast<size_t>(2 * i)] * scaleX;
        const float y = positions[static_cast<size_t>(2 * i + 1)] * scaleY;
        out[5 * i] = ox + s.matrix.a * x + s.matrix.c * y;
        out[5 * i + 1] = oy + s.matrix.b * x + s.matrix.d * y;
        // Mesh coordinates are fractions of the picture, so they are scaled by its size and moved
        // to its place in the texture. For sx = 20, sw = 40 and texW = 100, a u of 0.5 becomes
        // 0.4. No atlas mapping is applied, as drawMesh batches with the record's own id.
        out[5 * i + 2] = (uvs[static_cast<size_t>(2 * i)] * sw + sx) / texW;
        out[5 * i + 3] = (uvs[static_cast<size_t>(2 * i + 1)] * sh + sy) / texH;
        out[5 * i + 4] = std::bit_cast<float>(color);
    }
    // The mesh's indices count from its own first vertex and are moved behind what the segment
    // already holds. After one quad m_segmentFloats is 21, so base is 4 and mesh index 0 becomes
    // 4.
    const int32_t base = (m_segmentFloats - 1) / 5;
    for (int32_t i = 0; i < n; ++i)
        m_indices[static_cast<size_t>(m_indexCount + i)] = static_cast<uint16_t>(indices[static_cast<size_t>(i)] + static_cast<uint32_t>(base));
    m_vertexCount += m;
    m_segmentFloats += m;
    m_frameFloats += m;
    m_indexCount += n;
    m_frameIndices += n;
    return true;
}

// m_blendMode mirrors the last mode written, so a repeated mode adds no command that would come
// between batches.
void OpenGLRenderer::writeBlend(int32_t mode)
{
    if (m_blendMode == mode)
        return;
    m_blendMode = mode;
    m_commands.blend(mode);
}

void OpenGLRenderer::writeBatch(RenderTargetState& state, int32_t textureId, int32_t kind, int32_t triangles)
{
    if (state.filter)
        m_commands.filteredBatch(textureId, kind, triangles, state.filter->id());
    else
        m_commands.batch(textureId, kind, triangles);
}

// The texture remembers the setting, so a command is written just when it changes, and calling
// this for each quad of a batch costs little. A record without a texture is left alone.
void OpenGLRenderer::writeSmoothing(BitmapDataRecord& data, bool smoothing)
{
    WebGLTexture* texture = data.texture();
    if (!texture || texture->smoothing() == smoothing)
        return;
    texture->setSmoothing(smoothing);
    m_commands.smoothing(data.id(), smoothing);
}

// Draws a node and its subtree at the offset (ox, oy) and returns a draw count. While a cached
// node is being drawn into its own cache, m_drawingCacheOf points to it and sends it down the
// plain path; without that test it would go back to drawCached.
int32_t OpenGLRenderer::drawNode(DisplayNode& node, RenderTargetState& state, float ox, float oy)
{
    if (node.cacheAsBitmap() && &node != m_drawingCacheOf)
        return drawCached(node, state, ox, oy);
    node.setDirty(false);
    m_pendingX = ox;
    m_pendingY = oy;
    int32_t count = drawKind(node, state, ox, oy);
    // The pending offset belongs to this node's own content. It is cleared before the children,
    // who get ox and oy through their positions and would otherwise be moved twice.
    m_pendingX = 0;
    m_pendingY = 0;
    if (node.isContainer())
        count += drawChildren(node, state, ox, oy);
    return count;
}

// Draws a node's own content, without children, and returns what it adds to the draw count. That
// figure goes by node kind, not by quads: a bitmap counts 1 however many tiles or slices it has.
int32_t OpenGLRenderer::drawKind(DisplayNode& node, RenderTargetState& state, float ox, float oy)
{
    switch (node.kind()) {
    case kBitmapNodeKind:
        drawBitmap(static_cast<BitmapNode&>(node), state);
        return 1;
    case kTextNodeKind:
        return drawTextNode(static_cast<TextNode&>(node), state);
    case kGraphicsNodeKind: {
        auto& graphics = static_cast<GraphicsNode&>(node);
        return drawGraphicsNode(graphics, graphics.ownerId(), state, true);
    }
    case kParticleNodeKind:
        // drawParticles puts ox and oy into each particle's matrix, so the pending offset must be
        // zero or it would be added a second time.
        m_pendingX = 0;
        m_pendingY = 0;
        drawParticles(static_cast<ParticleSystemNode&>(node), state, ox, oy);
        return 1;
    case kBatchNodeKind: {
        auto& batch = static_cast<BitmapBatchNode&>(node);
        // drawBitmapBatch uses the bitmap data without testing it, so the test has to stay here.
        if (!batch.bitmapData())
            return 0;
        drawBitmapBatch(batch, state);
        return static_cast<int32_t>(batch.quads().size());
    }
    case kMeshNodeKind: {
        auto& mesh = static_cast<MeshNode&>(node);
        drawMesh(mesh, state);
        m_commands.useOwnIndices();
        return static_cast<int32_t>(mesh.drawRecords().size());
    }
    case kSpriteNodeKind: {
        GraphicsNode* graphics = static_cast<SpriteNode&>(node).graphics();
        if (graphics && !graphics->bounds().isEmpty() && !graphics->paths().empty())
            return drawGraphicsNode(*graphics, node.id(), state, false);
        return 0;
    }
    default:
        return 0;
    }
}

// Draws the children in list order with alpha, tint and matrix derived from the parent's, and puts
// the parent's values back after each child so that siblings do not affect one another.
int32_t OpenGLRenderer::drawChildren(DisplayNode& node, RenderTargetState& state, float ox, float oy)
{
    int32_t count = 0;
    // A copy: drawing changes no child list, but a copy keeps the walk safe
    // whatever a node's draw does.
    const std::vector<DisplayNode*> children = node.asContainer()->children();
    for (DisplayNode* child : children) {
        const float savedAlpha = state.alpha;
        const int32_t savedTint = state.tint;
        const NodeMatrix savedMatrix = state.matrix;
        state.alpha = savedAlpha * child->alpha();
        // Alphas multiply down the tree, but a tint replaces the inherited one. White counts as no
        // tint, so a white child keeps its parent's.
        if (child->tint() != 0xFFFFFF)
            state.tint = child->tint();
        float cx = child->x() + ox - child->anchorX();
        float cy = child->y() + oy - child->anchorY();
        // An untransformed child is placed by offset alone, without a matrix product. A
        // transformed one takes its position into the matrix and keeps just the anchor as offset,
        // so that it turns and scales about the anchor. With x = 50, ox = 5 and anchor 10, the
        // first case passes cx = 45; the second sets tx = 55 and passes cx = -10.
        if (child->isTransformed()) {
            NodeMatrix local = child->getMatrix();
            local.tx = child->x() + ox;
            local.ty = child->y() + oy;
            state.prependMatrix(local);
            cx = -child->anchorX();
            cy = -child->anchorY();
        }
        if (child->isVisible() && child->alpha() > 0 && !child->maskedBy())
            count += drawChild(*child, state, cx, cy);
        state.alpha = savedAlpha;
        state.tint = savedTint;
        state.matrix = savedMatrix;
    }
    return count;
}

// Picks one way to draw the child, and the first match wins: filters, then blend mode, then mask,
// then clipping, then plain. Filter ids that lookupFilter does not know do not count, and neither
// does a mask that is off stage.
int32_t OpenGLRenderer::drawChild(DisplayNode& child, RenderTargetState& state, float ox, float oy)
{
    if (!child.filterIds().empty() && std::any_of(child.filterIds().begin(), child.filterIds().end(), [](int32_t id) { return lookupFilter(id) != nullptr; }))
        return drawFilteredNode(child, state, ox, oy);
    if (child.blendMode() != 0)
        return drawMaskedNode(child, state, ox, oy);
    if (child.mask() && child.mask()->isOnStage())
        return drawMaskedNode(child, state, ox, oy);
    // The last two ways draw with blend mode 0, so a mode left by an earlier sibling is reset
    // first.
    writeBlend(0);
    if (child.maskRect().hasPositiveSide() || child.scrollRect().hasPositiveSide())
        return drawClippedNode(child, state, ox, oy);
    return drawNode(child, state, ox, oy);
}

int32_t OpenGLRenderer::drawTextNode(TextNode& node, RenderTargetState& state)
{
    // Preparing comes before the bounds and draw items are read below, as both are taken from the
    // node afterwards.
    if (node.redraw() == 1)
        node.prepareForDrawing();
    const NodeRect bounds = node.textBounds();
    // Written as a negated comparison so that NaN sizes are turned down along with zero and
    // negative ones.
    if (!(bounds.width > 0 && bounds.height > 0) || node.drawItems().empty())
        return 0;
    const NodeMatrix saved = state.matrix;
    state.prependMatrix(NodeMatrix::translate(bounds.x, bounds.y));
    // Source and texture size are all 1, so the coordinates run from 0 to 1 and the quad shows the
    // whole text texture.
    addQuad(false, 0, 0, 1, 1, 0, 0, bounds.width, bounds.height, 1, 1);
    state.matrix = saved;
    if (state.filter)
        m_commands.filteredText(node.id(), state.filter->id());
    else
        m_commands.text(node.id());
    // The command above names the node by id and runs later with the list, so a texture rendered
    // at this point is ready by then.
    if (node.redraw() != 0)
        node.setDrawn(renderTextTexture(node));
    return 1;
}

// Adds a quad over the graphics' bounds that shows their whole texture, and renders that texture
// again if the graphics changed. ownerId is the id the command carries; storeDrawn tells whether a
// render that drew nothing may clear the drawn flag.
int32_t OpenGLRenderer::drawGraphicsNode(GraphicsNode& graphics, int32_t ownerId, RenderTargetState& state, bool storeDrawn)
{
    const NodeRect bounds = graphics.bounds();
    if (!(bounds.width > 0 && bounds.height > 0))
        return 0;
    addQuad(false, 0, 0, 1, 1, bounds.x, bounds.y, bounds.width, bounds.height, 1, 1);
    if (state.filter)
        m_commands.filteredGraphics(ownerId, state.filter->id());
    else
        m_commands.graphics(ownerId);
    if (graphics.changed()) {
        const bool drawn = renderGraphicsTexture(graphics);
        // A sprite's graphics keeps the flag its last real draw gave it.
        if (storeDrawn || drawn)
            graphics.setDrawn(drawn);
    }
    return 1;
}

void OpenGLRenderer::drawBitmap(BitmapNode& node, RenderTargetState& state)
{
    BitmapDataRecord* data = node.bitmapData();
    if (!data)
        return;
    const TextureFrame& f = node.frame();
    if (node.isNineSlice()) {
        if (node.quadsStale())
            node.buildNineSliceQuads();
        const std::vector<float>& q = node.quads();
        // Each group of kQuadFloats values holds addQuad's arguments in order. An incomplete group
        // at the end is ignored.
        for (size_t i = 0; i + BitmapNode::kQuadFloats <= q.size(); i += BitmapNode::kQuadFloats) {
            addQuad(false, q[i], q[i + 1], q[i + 2], q[i + 3], q[i + 4], q[i + 5], q[i + 6], q[i + 7], q[i + 8], q[i + 9]);
            writeBatch(state, data->id(), data->kind(), 2);
        }
        return;
    }
    const float width = node.getWidth();
    const float height = node.getHeight();
    if (node.fillMode() == kFillClip) {
        drawBitmapTile(node, state, 0, 0, std::min(width, f.textureWidth), std::min(height, f.textureHeight));
    } else if (node.fillMode() == kFillRepeat) {
        // Without a positive tile size the loops below would not advance and would never end.
        if (!(f.textureWidth > 0) || !(f.textureHeight > 0))
            return;
        // The last column and row are cut to what is left. For a width of 250 and tiles of 100,
        // the tiles start at 0, 100 and 200, and the last is 50 wide.
        for (float y = 0; y < height; y += f.textureHeight) {
            for (float x = 0; x < width; x += f.textureWidth)
                drawBitmapTile(node, state, x, y, std::min(f.textureWidth, width - x), std::min(f.textureHeight, height - y));
        }
    } else {
        // The picture may cover just part of its frame, so its offset is stretched along with its
        // size. A frame of 100 drawn 200 wide gives sx = 2; an offset of 5 becomes 10 and a
        // picture width of 90 becomes 180.
        const float sx = f.textureWidth != 0 ? width / f.textureWidth : 0;
        const float sy = f.textureHeight != 0 ? height / f.textureHeight : 0;
        drawBitmapQuad(*data, node.smoothing(), f, state, f.bitmapX, f.bitmapY, f.bitmapWidth, f.bitmapHeight,
            f.offsetX * sx, f.offsetY * sy, f.bitmapWidth * sx, f.bitmapHeight * sy);
    }
}

void OpenGLRenderer::drawBitmapTile(BitmapNode& node, RenderTargetState& state, float x, float y, float w, float h)
{
    const TextureFrame& f = node.frame();
    // How far the picture reaches past the tile's edge. With offset 10, picture width 80 and tile
    // width 50 the excess is 40, so 40 of the picture is drawn, from 10 to 50. Source and
    // destination shrink alike, which cuts the picture instead of squeezing it.
    const float overX = f.offsetX + f.bitmapWidth - w;
    const float overY = f.offsetY + f.bitmapHeight - h;
    const float sw = overX > 0 ? f.bitmapWidth - overX : f.bitmapWidth;
    const float sh = overY > 0 ? f.bitmapHeight - overY : f.bitmapHeight;
    drawBitmapQuad(*node.bitmapData(), node.smoothing(), f, state, f.bitmapX, f.bitmapY, sw, sh, f.offsetX + x,
        f.offsetY + y, sw, sh);
}

void OpenGLRenderer::drawBitmapQuad(BitmapDataRecord& data, bool smoothing, const TextureFrame& f,
    RenderTargetState& state, float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh)
{
    if (data.kind() == BitmapDataRecord::kRenderBufferSource) {
        // A render buffer's picture is stored bottom up: flip it about the
        // destination.
        const NodeMatrix saved = state.matrix;
        // mapPoint adds the pending offset inside the matrix, where the flip would negate its y
        // part. It is therefore moved into the matrix first, outside the flip, and put back
        // afterwards because the caller may draw more tiles with it.
        state.prependMatrix(NodeMatrix::translate(m_pendingX, m_pendingY));
        const float px = m_pendingX, py = m_pendingY;
        m_pendingX = 0;
        m_pendingY = 0;
        // Maps y to 2 * dy + dh - y, which swaps the destination's edges. For dy = 10 and dh = 20
        // that is 40 - y: 10 goes to 30 and 30 to 10.
        state.prependMatrix({ 1, 0, 0, -1, 0, 2 * dy + dh });
        addQuad(f.rotated != 0, sx, sy, sw, sh, dx, dy, dw, dh, f.sourceWidth, f.sourceHeight);
        m_pendingX = px;
        m_pendingY = py;
        state.matrix = saved;
    } else if (const int32_t page = useAtlas(data, smoothing, state); page != 0) {
        addQuad(f.rotated != 0, sx, sy, sw, sh, dx, dy, dw, dh, f.sourceWidth, f.sourceHeight);
        // A mapping left in place would also shift the next quad, such as a text quad that expects
        // 0 to 1.
        clearUvMapping();
        writeBatch(state, page, BitmapDataRecord::kImageSource, 2);
        return;
    } else {
        addQuad(f.rotated != 0, sx, sy, sw, sh, dx, dy, dw, dh, f.sourceWidth, f.sourceHeight);
    }
    writeSmoothing(data, smoothing);
    writeBatch(state, data.id(), data.kind(), 2);
}

// Returns the texture id of the atlas page that holds the picture, or 0 to draw from the record's
// own texture. On success the page mapping is left in the m_uv fields, and the caller must clear
// it after its quad; on 0 they are unchanged.
int32_t OpenGLRenderer::useAtlas(BitmapDataRecord& data, bool smoothing, const RenderTargetState& state)
{
    // OPTIMIZATION: small images share atlas pages, so sprites with bitmap
    // data of their own still batch. Pages are always smoothed, and a filter
    // may read around the picture, so those draw from the record's own
    // texture.
    if (!m_atlas || !m_atlasAllowed || !smoothing || state.filter || data.kind() != BitmapDataRecord::kImageSource
        || data.atlasSlot().page == AtlasSlot::kOwnTexture)
        return 0;
    TextureAtlas::Mapping mapping;
    if (!m_atlas->find(data, mapping)) {
        ImageSystem* images = currentImageSystem();
        const Image* image = images ? images->find(static_cast<uint32_t>(data.value())) : nullptr;
        // An image that is not loaded yet leaves no mark on the record, so a later draw asks
        // again.
        if (!image || !image->isLoaded())
            return 0;
        if (image->isCompressed() || image->format() != GL_RGBA || image->type() != GL_UNSIGNED_BYTE
            || image->width() > TextureAtlas::kLargestSide || image->height() > TextureAtlas::kLargestSide) {
            // Not a picture for the atlas: not looked up again until a new
            // source.
            data.setAtlasSlot({ AtlasSlot::kOwnTexture });
            return 0;
        }
        if (!m_atlas->place(data, image->width(), image->height(), mapping))
            return 0;
    }
    m_uvScaleX = mapping.scaleX;
    m_uvScaleY = mapping.scaleY;
    m_uvOffsetX = mapping.offsetX;
    m_uvOffsetY = mapping.offsetY;
    return mapping.textureId;
}

void OpenGLRenderer::clearUvMapping()
{
    m_uvScaleX = 1;
    m_uvScaleY = 1;
    m_uvOffsetX = 0;
    m_uvOffsetY = 0;
}

void OpenGLRenderer::drawBitmapBatch(BitmapBatchNode& node, RenderTargetState& state)
{
    BitmapDataRecord* data = node.bitmapData();
    for (const BatchQuad& quad : node.quads()) {
        const auto& v = quad.values;
        addQuad(false, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
        writeSmoothing(*data, node.smoothing());
        writeBatch(state, quad.bitmapDataId, 0, 2);
    }
}

void OpenGLRenderer::drawMesh(MeshNode& node, RenderTargetState& state)
{
    if (node.meshStale())
        node.buildDrawRecord();
    const std::vector<float> positions = node.vertices();
    std::vector<float> uvs;
    for (uint32_t word : node.list(MeshNode::List::kUvs))
        uvs.push_back(std::bit_cast<float>(word));
    // The script writes the indices as floats, like the other two lists; one
    // that is no whole number inside the vertices makes the mesh invalid.
    std::vector<uint32_t> indices;
    for (uint32_t word : node.list(MeshNode::List::kIndices)) {
        const float value = std::bit_cast<float>(word);
        // The upper bound keeps the cast within uint32. NaN and negative values fail the
        // comparisons and become UINT32_MAX, which is above any vertex number, so addMesh turns
        // the whole mesh down.
        indices.push_back(value >= 0 && value < 4294967040.0f ? static_cast<uint32_t>(value) : UINT32_MAX);
    }
    for (const MeshDrawRecord& r : node.drawRecords()) {
        if (addMesh(uvs, positions, indices, r.bitmapX, r.bitmapY, r.bitmapWidth, r.bitmapHeight, r.offsetX, r.offsetY,
                r.width, r.height, r.sourceWidth, r.sourceHeight))
            writeBatch(state, r.bitmapDataId, 0, static_cast<int32_t>(indices.size() / 3));
    }
}

// Draws each live particle as one quad, turned and scaled about its centre. The particle's alpha
// takes the place of the inherited one, while its matrix is combined with the inherited matrix.
void OpenGLRenderer::drawParticles(ParticleSystemNode& node, RenderTargetState& state, float ox, float oy)
{
    BitmapDataRecord* data = node.bitmapData();
    if (!data)
        return;
    const TextureFrame& f = node.frame();
    const float w = f.bitmapWidth;
    const float h = f.bitmapHeight;
    // Half of the rounded-up size, in whole pixels: 33.4 gives 34 / 2 = 17, and 15 gives 7.
    // ParticleSystemNode::particleBox uses the same halves, so the measured bounds match what is
    // drawn.
    const auto cx = static_cast<float>(static_cast<int32_t>(std::ceil(w)) / 2);
    const auto cy = static_cast<float>(static_cast<int32_t>(std::ceil(h)) / 2);
    const std::vector<Particle> particles = node.liveParticles();
    for (const Particle& particle : particles) {
        float cosR = 1, sinR = 0;
        // The test looks at whole degrees, so a rotation of 0.5 or 360.7 is drawn unrotated and
        // needs no sine or cosine.
        if (static_cast<int64_t>(particle.rotation) % 360 != 0) {
            const float radians = particle.rotation * 0.017453292f;
            cosR = std::cos(radians);
            sinR = std::sin(radians);
        }
        NodeMatrix m { cosR * particle.scale, sinR * particle.scale, -sinR * particle.scale, cosR * particle.scale,
            particle.x, particle.y };
        // Moves the scaled and rotated centre onto the particle's position. Without this the
        // particle would turn about its top left corner.
        m.tx -= cx * m.a + cy * m.c;
        m.ty -= cx * m.b + cy * m.d;
        m.tx += ox;
        m.ty += oy;
        const NodeMatrix savedMatrix = state.matrix;
        const float savedAlpha = state.alpha;
        state.prependMatrix(m);
        state.alpha = particle.alpha;
        drawBitmapQuad(*data, true, f, state, f.bitmapX, f.bitmapY, w, h, f.offsetX, f.offsetY, w, h);
        state.matrix = savedMatrix;
        state.alpha = savedAlpha;
    }
}

} // namespace ostrel
