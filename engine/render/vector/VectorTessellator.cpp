#include "engine/render/vector/VectorTessellator.h"

#include "engine/render/vector/VectorPathCache.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ostrel::VectorTessellator {

namespace {

constexpr uint8_t kAnyBevel = kVectorPointBevel | kVectorPointInnerBevel;

VectorVertex* put(VectorVertex* dst, float x, float y, float u, float v)
{
    *dst = VectorVertex { x, y, u, v };
    return dst + 1;
}

// Sides of a join: `lw` on the side the extrusion vector points to (the left
// of the direction of travel), `rw` on the other, with their u values.
struct JoinWidths {
    float lw;
    float rw;
    float lu;
    float ru;
};

// A join where a bevel flag is set. The side the path turns towards is the
// inner side: its vertex sits at the miter point, or at the two segment
// normals when the segments are too short for it (inner bevel). The outer
// side is cut by a bevel when the miter would be too long. Always emits two
// left/right pairs, so strips keep an even length.
VectorVertex* bevelJoin(VectorVertex* dst, const VectorPoint& p0, const VectorPoint& p1, const JoinWidths& jw)
{
    const float dlx0 = p0.dy, dly0 = -p0.dx;
    const float dlx1 = p1.dy, dly1 = -p1.dx;
    const bool left = p1.flags & kVectorPointLeft;
    const bool innerBevel = p1.flags & kVectorPointInnerBevel;
    const bool outerBevel = p1.flags & kVectorPointBevel;
    // Left side points.
    const bool splitLeft = left ? innerBevel : outerBevel;
    const float lx0 = p1.x + (splitLeft ? dlx0 : p1.dmx) * jw.lw;
    const float ly0 = p1.y + (splitLeft ? dly0 : p1.dmy) * jw.lw;
    const float lx1 = p1.x + (splitLeft ? dlx1 : p1.dmx) * jw.lw;
    const float ly1 = p1.y + (splitLeft ? dly1 : p1.dmy) * jw.lw;
    // Right side points.
    const bool splitRight = left ? outerBevel : innerBevel;
    const float rx0 = p1.x - (splitRight ? dlx0 : p1.dmx) * jw.rw;
    const float ry0 = p1.y - (splitRight ? dly0 : p1.dmy) * jw.rw;
    const float rx1 = p1.x - (splitRight ? dlx1 : p1.dmx) * jw.rw;
    const float ry1 = p1.y - (splitRight ? dly1 : p1.dmy) * jw.rw;
    dst = put(dst, lx0, ly0, jw.lu, 1);
    dst = put(dst, rx0, ry0, jw.ru, 1);
    dst = put(dst, lx1, ly1, jw.lu, 1);
    return put(dst, rx1, ry1, jw.ru, 1);
}

VectorVertex* joinPair(VectorVertex* dst, const VectorPoint& p0, const VectorPoint& p1, const JoinWidths& jw)
{
    if (p1.flags & kAnyBevel)
        return bevelJoin(dst, p0, p1, jw);
    dst = put(dst, p1.x + p1.dmx * jw.lw, p1.y + p1.dmy * jw.lw, jw.lu, 1);
    return put(dst, p1.x - p1.dmx * jw.rw, p1.y - p1.dmy * jw.rw, jw.ru, 1);
}

void joinsOfPath(VectorPath& path, VectorPoint* pts, float w, float miterLimit)
{
    int nleft = 0;
    path.nbevel = 0;
    for (int i = 0; i < path.count; ++i) {
        const VectorPoint& p0 = pts[(i + path.count - 1) % path.count];
        VectorPoint& p1 = pts[i];
        float dmx = (p0.dy + p1.dy) * 0.5f;
        float dmy = (-p0.dx - p1.dx) * 0.5f;
        const float dmr2 = dmx * dmx + dmy * dmy;
        if (dmr2 > 1e-6f) {
            const float scale = std::min(600.0f, 1.0f / dmr2);
            dmx *= scale;
            dmy *= scale;
        }
        p1.dmx = dmx;
        p1.dmy = dmy;
        p1.flags &= kVectorPointCorner;
        if (p1.dx * p0.dy - p0.dx * p1.dy > 0) {
            ++nleft;
            p1.flags |= kVectorPointLeft;
        }
        const float limit = w > 0 ? std::max(1.01f, std::min(p0.len, p1.len) / w) : 1.01f;
        if (dmr2 * limit * limit < 1)
            p1.flags |= kVectorPointInnerBevel;
        if ((p1.flags & kVectorPointCorner) && dmr2 * miterLimit * miterLimit < 1)
            p1.flags |= kVectorPointBevel;
        if (p1.flags & kAnyBevel)
            ++path.nbevel;
    }
    path.convex = path.count > 0 && nleft == path.count ? 1 : 0;
}

VectorVertex* fillPolygon(VectorVertex* dst, const VectorPoint* pts, int count, float h)
{
    for (int i = 0; i < count; ++i) {
        const VectorPoint& p0 = pts[(i + count - 1) % count];
        const VectorPoint& p1 = pts[i];
        if ((p1.flags & kVectorPointBevel) && !(p1.flags & kVectorPointLeft)) {
            dst = put(dst, p1.x + p0.dy * h, p1.y - p0.dx * h, 0.5f, 1);
            dst = put(dst, p1.x + p1.dy * h, p1.y - p1.dx * h, 0.5f, 1);
        } else {
            dst = put(dst, p1.x + p1.dmx * h, p1.y + p1.dmy * h, 0.5f, 1);
        }
    }
    return dst;
}

// Both ends of an open stroke. `d` is the unit direction of travel at the
// end; `start` picks which end.
struct CapParams {
    float px;
    float py;
    float dx;
    float dy;
    float w;
    float aa;
};

VectorVertex* flatCap(VectorVertex* dst, const CapParams& c, float solidOffset, bool start)
{
    // The solid end sits `solidOffset` along the direction of travel from
    // the end point; the fringe runs one antialias width further out.
    const float sx = c.px + c.dx * solidOffset, sy = c.py + c.dy * solidOffset;
    const float out = start ? -c.aa : c.aa;
    const float ex = sx + c.dx * out, ey = sy + c.dy * out;
    const float nx = c.dy * c.w, ny = -c.dx * c.w;
    if (start) {
        dst = put(dst, ex + nx, ey + ny, 0, 0);
        dst = put(dst, ex - nx, ey - ny, 1, 0);
        dst = put(dst, sx + nx, sy + ny, 0, 1);
        return put(dst, sx - nx, sy - ny, 1, 1);
    }
    dst = put(dst, sx + nx, sy + ny, 0, 1);
    dst = put(dst, sx - nx, sy - ny, 1, 1);
    dst = put(dst, ex + nx, ey + ny, 0, 0);
    return put(dst, ex - nx, ey - ny, 1, 0);
}

// A half circle around the end point, as a fan of rim/centre pairs that
// runs from the right side round the back (start) or the front (end).
VectorVertex* roundCap(VectorVertex* dst, const CapParams& c, int ncap, bool start)
{
    const float nx = c.dy, ny = -c.dx;
    if (!start) {
        dst = put(dst, c.px + nx * c.w, c.py + ny * c.w, 0, 1);
        dst = put(dst, c.px - nx * c.w, c.py - ny * c.w, 1, 1);
    }
    const float along = start ? -1.0f : 1.0f;
    for (int i = 0; i < ncap; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(ncap - 1) * std::numbers::pi_v<float>;
        const float ax = std::cos(a) * c.w, ay = std::sin(a) * c.w;
        const float rimX = c.px - nx * ax + c.dx * ay * along;
        const float rimY = c.py - ny * ax + c.dy * ay * along;
        if (start) {
            dst = put(dst, rimX, rimY, 0, 1);
            dst = put(dst, c.px, c.py, 0.5f, 1);
        } else {
            dst = put(dst, c.px, c.py, 0.5f, 1);
            dst = put(dst, rimX, rimY, 0, 1);
        }
    }
    if (start) {
        dst = put(dst, c.px + nx * c.w, c.py + ny * c.w, 0, 1);
        dst = put(dst, c.px - nx * c.w, c.py - ny * c.w, 1, 1);
    }
    return dst;
}

VectorVertex* strokeCap(VectorVertex* dst, const CapParams& c, VectorLineCap cap, int ncap, bool start)
{
    switch (cap) {
    case VectorLineCap::Round:
        return roundCap(dst, c, ncap, start);
    case VectorLineCap::Square:
        return flatCap(dst, c, (start ? -1.0f : 1.0f) * (c.w - c.aa), start);
    case VectorLineCap::Butt:
        break;
    }
    return flatCap(dst, c, (start ? 1.0f : -1.0f) * c.aa * 0.5f, start);
}

CapParams capAt(const VectorPoint& from, const VectorPoint& to, const VectorPoint& at, float w, float aa)
{
    float dx = to.x - from.x;
    float dy = to.y - from.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len > 1e-6f) {
        dx /= len;
        dy /= len;
    }
    return CapParams { at.x, at.y, dx, dy, w, aa };
}

VectorVertex* strokePath(VectorVertex* dst, VectorPath& path, const VectorPoint* pts, float w, VectorLineCap cap, int ncap, float aa)
{
    const JoinWidths jw { w, w, 0, 1 };
    const bool loop = path.closed;
    VectorVertex* start = dst;
    int first = 1, last = path.count - 1;
    if (loop) {
        first = 0;
        last = path.count;
    } else {
        dst = strokeCap(dst, capAt(pts[0], pts[1], pts[0], w, aa), cap, ncap, true);
    }
    for (int i = first; i < last; ++i)
        dst = joinPair(dst, pts[(i + path.count - 1) % path.count], pts[i], jw);
    if (loop) {
        dst = put(dst, start[0].x, start[0].y, 0, 1);
        dst = put(dst, start[1].x, start[1].y, 1, 1);
    } else {
        const VectorPoint& end = pts[path.count - 1];
        dst = strokeCap(dst, capAt(pts[path.count - 2], end, end, w, aa), cap, ncap, false);
    }
    return dst;
}

int roundCapSegments(float w, float tessTol)
{
    const float da = std::acos(w / (w + tessTol)) * 2.0f;
    if (!(da > 0))
        return 2;
    return std::max(2, static_cast<int>(std::ceil(std::numbers::pi_v<float> / da)));
}

} // namespace

void calculateJoins(VectorPathCache& cache, float w, float miterLimit)
{
    for (VectorPath& path : cache.paths())
        joinsOfPath(path, cache.points().data() + path.first, w, miterLimit);
}

void expandFill(VectorPathCache& cache, float fringe, float miterLimit)
{
    calculateJoins(cache, fringe, miterLimit);
    const float w = fringe;
    const float h = 0.5f * fringe;
    const bool convex = cache.paths().size() == 1 && cache.paths()[0].convex;

    // OPTIMIZATION: without a fringe the strip along the edges has no width,
    // so its triangles cover no pixel; leaving it out saves the driver four
    // fifths of a rectangle's triangles.
    const bool withStrip = fringe > 0;
    size_t vertexCount = 0;
    for (const VectorPath& path : cache.paths())
        vertexCount += static_cast<size_t>(path.count + path.nbevel) * (withStrip ? 3 : 1) + (withStrip ? 2 : 0);
    VectorVertex* dst = cache.allocVertices(vertexCount);

    JoinWidths jw { w + h, w - h, 0, 1 };
    if (convex) {
        // The fringe starts on the fill edge itself.
        jw.lw = h;
        jw.lu = 0.5f;
    }
    for (VectorPath& path : cache.paths()) {
        const VectorPoint* pts = cache.points().data() + path.first;
        path.fill = dst;
        dst = fillPolygon(dst, pts, path.count, h);
        path.fillCount = static_cast<int32_t>(dst - path.fill);

        path.stroke = dst;
        path.strokeCount = 0;
        path.clip = nullptr;
        path.clipCount = 0;
        if (!withStrip)
            continue;
        for (int i = 0; i < path.count; ++i)
            dst = joinPair(dst, pts[(i + path.count - 1) % path.count], pts[i], jw);
        if (path.count > 0) {
            const VectorVertex first = path.stroke[0];
            const VectorVertex second = path.stroke[1];
            dst = put(dst, first.x, first.y, first.u, first.v);
            dst = put(dst, second.x, second.y, second.u, second.v);
        }
        path.strokeCount = static_cast<int32_t>(dst - path.stroke);
    }
}

void expandStroke(VectorPathCache& cache, float halfWidth, VectorLineCap cap, float miterLimit, float fringe, float tessTol)
{
    const float aa = fringe;
    const int ncap = roundCapSegments(halfWidth, tessTol);
    calculateJoins(cache, halfWidth, miterLimit);

    size_t vertexCount = 0;
    for (const VectorPath& path : cache.paths())
        vertexCount += static_cast<size_t>(path.count + path.nbevel) * 4 + 4 * static_cast<size_t>(ncap) + 16;
    VectorVertex* dst = cache.allocVertices(vertexCount);

    for (VectorPath& path : cache.paths()) {
        path.fill = nullptr;
        path.fillCount = 0;
        path.clip = nullptr;
        path.clipCount = 0;
        path.stroke = dst;
        // A sub-path needs two distinct points to have a direction.
        if (path.count >= 2)
            dst = strokePath(dst, path, cache.points().data() + path.first, halfWidth, cap, ncap, aa);
        path.strokeCount = static_cast<int32_t>(dst - path.stroke);
    }
}

void expandClip(VectorPathCache& cache, float miterLimit)
{
    calculateJoins(cache, 0, miterLimit);
    size_t vertexCount = 0;
    for (const VectorPath& path : cache.paths())
        vertexCount += static_cast<size_t>(path.count);
    VectorVertex* dst = cache.allocVertices(vertexCount);
    for (VectorPath& path : cache.paths()) {
        const VectorPoint* pts = cache.points().data() + path.first;
        path.clip = dst;
        for (int i = 0; i < path.count; ++i)
            dst = put(dst, pts[i].x, pts[i].y, 0.5f, 1);
        path.clipCount = path.count;
        path.fill = nullptr;
        path.fillCount = 0;
        path.stroke = nullptr;
        path.strokeCount = 0;
    }
}

} // namespace ostrel::VectorTessellator
