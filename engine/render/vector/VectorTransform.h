#pragma once

#include "engine/render/vector/VectorTypes.h"

namespace ostrel {

// Affine transform helpers of the vector rasteriser. Any thread (pure).

constexpr VectorTransform kVectorIdentity { 1, 0, 0, 1, 0, 0 };

// t := t * s: the result applies t first and s second.
void vectorTransformMultiply(VectorTransform& t, const VectorTransform& s);

// The inverse of t in `inverse`. A transform whose determinant lies strictly
// between -1e-6 and 1e-6 has none: `inverse` becomes the identity and the
// result is false.
bool vectorTransformInverse(VectorTransform& inverse, const VectorTransform& t);

void vectorTransformPoint(float& outX, float& outY, const VectorTransform& t, float x, float y);

inline VectorTransform vectorTranslate(float x, float y) { return { 1, 0, 0, 1, x, y }; }
inline VectorTransform vectorScale(float x, float y) { return { x, 0, 0, y, 0, 0 }; }
VectorTransform vectorRotate(float angle);

} // namespace ostrel
