#pragma once

#include "engine/render/vector/VectorTypes.h"

namespace ostrel {

class VectorPathCache;

// Turns the flattened sub-paths of a path cache into triangle geometry: the
// cache's vertex array is overwritten and every path's fill, stroke or clip
// range points into it. Joins are always mitred; points past the miter
// limit are bevelled.
//
// Thread: main thread (works on the caller's cache).
namespace VectorTessellator {

// Fill geometry: each path's fill polygon, pulled in by half a fringe, and an
// antialiasing fringe strip around it. A cache holding one convex path gets
// a fringe that starts on the fill edge, so it needs no stencil.
void expandFill(VectorPathCache& cache, float fringe, float miterLimit);

// Stroke geometry of half width `halfWidth` (half the stroke plus half the
// fringe), with the cap at both ends of open paths.
void expandStroke(VectorPathCache& cache, float halfWidth, VectorLineCap cap, float miterLimit, float fringe, float tessTol);

// Clip geometry: one vertex per point, no fringe.
void expandClip(VectorPathCache& cache, float miterLimit);

// Extrusion vectors and join flags of every point for half width `w`;
// also counts bevels and decides convexity. Exposed for tests.
void calculateJoins(VectorPathCache& cache, float w, float miterLimit);

} // namespace VectorTessellator

} // namespace ostrel
