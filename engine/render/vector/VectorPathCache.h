#pragma once

#include "engine/render/vector/VectorTypes.h"

#include <cstddef>
#include <vector>

namespace ostrel {

// The flattened form of a path: points grouped into sub-paths, their bounds,
// and one vertex array that every expansion (fill, stroke, clip) overwrites.
// Arrays keep their storage from frame to frame.
//
// Thread: main thread. Owned by its VectorContext.
class VectorPathCache {
public:
    VectorPathCache();

    // Forgets points and paths; storage is kept.
    void clear();

    // Starts a new sub-path at the next point.
    void addPath();
    bool hasPath() const { return !m_paths.empty(); }
    // Adds a point to the last sub-path. A point within `distTol` of the
    // previous point of a non-empty sub-path only adds its flags to it.
    void addPoint(float x, float y, uint8_t flags, float distTol);
    // Marks the last sub-path closed.
    void closePath();
    // Flattens the cubic from the cache's last point by recursive midpoint
    // subdivision until each piece is flat within `tessTol`.
    void tessellateBezier(const std::array<float, 6>& controls, float tessTol, float distTol);

    // The pass that readies flattened sub-paths for expansion: drops a last
    // point that repeats the first (closing the sub-path), turns every
    // sub-path to the same orientation, computes directions, lengths and
    // the bounds.
    void finishPaths(float distTol);

    // Vertex storage for `count` vertices, rounded up to a multiple of 256;
    // the previous content is not kept. Pointers into it stay valid until
    // the next call.
    VectorVertex* allocVertices(size_t count);

    std::vector<VectorPoint>& points() { return m_points; }
    std::vector<VectorPath>& paths() { return m_paths; }
    const std::vector<VectorPath>& paths() const { return m_paths; }
    const std::vector<VectorPoint>& points() const { return m_points; }
    const VectorBounds& bounds() const { return m_bounds; }

private:
    void tessellateBezierPiece(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int level, uint8_t flags);
    void finishPath(VectorPath& path, float distTol);

    std::vector<VectorPoint> m_points;
    std::vector<VectorPath> m_paths;
    std::vector<VectorVertex> m_vertices;
    VectorBounds m_bounds { 0, 0, 0, 0 };
    // Tolerances of the tessellation in progress.
    float m_tessTol = 0.25f;
    float m_distTol = 0.01f;
};

} // namespace ostrel
