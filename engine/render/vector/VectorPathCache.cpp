/*
 * Collects path points into one flat array and readies them for expansion into vertices. Each
 * sub-path is a start index and a count into that array, so only the last sub-path can grow. The
 * order is addPath, then addPoint or tessellateBezier, then finishPaths once all points are in,
 * because directions and bounds come from the final point order. Vertex storage is separate and
 * survives clear.
 */
#include "engine/render/vector/VectorPathCache.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

constexpr size_t kInitialPoints = 128;
constexpr size_t kInitialPaths = 16;
constexpr size_t kInitialVertices = 256;
// Subdivision stops at this depth whatever the flatness.
constexpr int kMaxBezierLevel = 10;

// Compares squared distances to avoid a root. The test is strict, so a tolerance of 0 merges
// nothing, not even identical points.
bool pointsEqual(float x1, float y1, float x2, float y2, float tol)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return dx * dx + dy * dy < tol * tol;
}

// Grows a full array by half its capacity, so appends stay amortised.
template <typename T>
void reserveOneMore(std::vector<T>& values)
{
    if (values.size() == values.capacity())
        values.reserve(values.size() + 1 + values.capacity() / 2);
}

// Twice the signed area, with the sign chosen so that a sub-path whose
// left normals (dy, -dx) point into it comes out positive.
float orientedArea(const VectorPoint* pts, int count)
{
    float area = 0;
    for (int i = 2; i < count; ++i) {
        const float bx = pts[i - 1].x - pts[0].x;
        const float by = pts[i - 1].y - pts[0].y;
        const float cx = pts[i].x - pts[0].x;
        const float cy = pts[i].y - pts[0].y;
        // Sums a triangle fan around the first point. For (0, 0), (1, 0), (0, 1) the sum is -1 and
        // the result -0.5, so finishPath reverses that sub-path.
        area += cx * by - bx * cy;
    }
    return area * 0.5f;
}

} // namespace

VectorPathCache::VectorPathCache()
{
    m_points.reserve(kInitialPoints);
    m_paths.reserve(kInitialPaths);
    m_vertices.reserve(kInitialVertices);
}

void VectorPathCache::clear()
{
    m_points.clear();
    m_paths.clear();
}

void VectorPathCache::addPath()
{
    reserveOneMore(m_paths);
    VectorPath path;
    // An index, not a pointer, so it stays right when m_points reallocates.
    path.first = static_cast<int32_t>(m_points.size());
    path.winding = 1;
    m_paths.push_back(path);
}

void VectorPathCache::addPoint(float x, float y, uint8_t flags, float distTol)
{
    if (m_paths.empty())
        return;
    VectorPath& path = m_paths.back();
    // The count test keeps a new sub-path from merging its first point into the end of the
    // previous one.
    if (path.count > 0 && !m_points.empty()) {
        VectorPoint& last = m_points.back();
        if (pointsEqual(last.x, last.y, x, y, distTol)) {
            // Merging the flags keeps a corner mark that arrives with a repeated point.
            last.flags |= flags;
            return;
        }
    }
    reserveOneMore(m_points);
    VectorPoint point;
    point.x = x;
    point.y = y;
    point.flags = flags;
    m_points.push_back(point);
    ++path.count;
}

void VectorPathCache::closePath()
{
    if (!m_paths.empty())
        m_paths.back().closed = 1;
}

void VectorPathCache::tessellateBezier(const std::array<float, 6>& controls, float tessTol, float distTol)
{
    if (m_points.empty() || m_paths.empty())
        return;
    m_tessTol = tessTol;
    m_distTol = distTol;
    // The start point is already in the cache, so the pieces add only their end points.
    const VectorPoint last = m_points.back();
    tessellateBezierPiece(last.x, last.y, controls[0], controls[1], controls[2], controls[3], controls[4], controls[5], 0,
        kVectorPointCorner);
}

void VectorPathCache::tessellateBezierPiece(
    float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int level, uint8_t flags)
{
    if (level > kMaxBezierLevel)
        return;
    const float dx = x4 - x1;
    const float dy = y4 - y1;
    // d2 and d3 are the control points' distances from the chord times its length, so the test
    // below needs no root or division. With a chord of 10 and both controls 0.1 away, each is 1,
    // and 4 < 0.25 * 100 counts as flat. A curve that ends where it starts has a zero chord, fails
    // the strict test and is split.
    const float d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
    const float d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
    if ((d2 + d3) * (d2 + d3) < m_tessTol * (dx * dx + dy * dy)) {
        addPoint(x4, y4, flags, m_distTol);
        return;
    }
    const float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
    const float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
    const float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
    const float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
    const float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
    const float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
    // The first half goes first because points are appended in curve order. It passes no flags:
    // only the curve's end point is a corner, the points between are smooth.
    tessellateBezierPiece(x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1, 0);
    tessellateBezierPiece(x1234, y1234, x234, y234, x34, y34, x4, y4, level + 1, flags);
}

void VectorPathCache::finishPaths(float distTol)
{
    // Starts inverted so that the first point sets all four sides; with no points the bounds stay
    // inverted.
    m_bounds = { 1e6f, 1e6f, -1e6f, -1e6f };
    for (VectorPath& path : m_paths)
        finishPath(path, distTol);
}

void VectorPathCache::finishPath(VectorPath& path, float distTol)
{
    VectorPoint* pts = m_points.data() + path.first;
    if (path.count > 1) {
        const VectorPoint& first = pts[0];
        const VectorPoint& last = pts[path.count - 1];
        if (pointsEqual(first.x, first.y, last.x, last.y, distTol)) {
            // Only the count shrinks; the repeated point stays in m_points, so the start indices
            // of later sub-paths still hold.
            --path.count;
            path.closed = 1;
        }
    }
    // Every sub-path gets the same orientation, so that under the non-zero
    // rule an inner sub-path never cuts a hole and the extrusion vectors of
    // every closed sub-path point inwards.
    if (path.count > 2 && orientedArea(pts, path.count) < 0)
        std::reverse(pts, pts + path.count);

    for (int i = 0; i < path.count; ++i) {
        VectorPoint& p0 = pts[i];
        // Wraps round, so the last point gets the direction back to the first even in an open
        // sub-path.
        const VectorPoint& p1 = pts[(i + 1) % path.count];
        p0.dx = p1.x - p0.x;
        p0.dy = p1.y - p0.y;
        const float len = std::sqrt(p0.dx * p0.dx + p0.dy * p0.dy);
        // Coincident points keep their tiny undivided vector, which avoids a division by zero.
        if (len > 1e-6f) {
            p0.dx /= len;
            p0.dy /= len;
        }
        p0.len = len;
        m_bounds[0] = std::min(m_bounds[0], p0.x);
        m_bounds[1] = std::min(m_bounds[1], p0.y);
        m_bounds[2] = std::max(m_bounds[2], p0.x);
        m_bounds[3] = std::max(m_bounds[3], p0.y);
    }
}

VectorVertex* VectorPathCache::allocVertices(size_t count)
{
    if (count > m_vertices.size()) {
        const size_t rounded = (count + 0xff) & ~static_cast<size_t>(0xff);
        // Emptied first so that growing does not copy old vertices. The array never shrinks: a
        // request for 300 makes 512, and later ones up to 512 reuse it.
        m_vertices.clear();
        m_vertices.resize(rounded);
    }
    return m_vertices.data();
}

} // namespace ostrel
