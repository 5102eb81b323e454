/*
 * Combines, inverts, applies and builds the 2x3 affine transforms, treating points as row vectors
 * and the missing third column as (0, 0, 1).
 */
#include "engine/render/vector/VectorTransform.h"

#include <cmath>

namespace ostrel {

void vectorTransformMultiply(VectorTransform& t, const VectorTransform& s)
{
    // These three wait in locals because the lines for t[1], t[3] and t[5] still read the old
    // t[0], t[2] and t[4]. For the same reason s must not be t itself.
    const float a = t[0] * s[0] + t[1] * s[2];
    const float c = t[2] * s[0] + t[3] * s[2];
    const float e = t[4] * s[0] + t[5] * s[2] + s[4];
    t[1] = t[0] * s[1] + t[1] * s[3];
    t[3] = t[2] * s[1] + t[3] * s[3];
    t[5] = t[4] * s[1] + t[5] * s[3] + s[5];
    t[0] = a;
    t[2] = c;
    t[4] = e;
}

bool vectorTransformInverse(VectorTransform& inverse, const VectorTransform& t)
{
    // Double keeps the digits that cancel when the two products are close. A scale of 0.0005 on
    // both axes gives 2.5e-7 and counts as having no inverse.
    const double det = static_cast<double>(t[0]) * t[3] - static_cast<double>(t[2]) * t[1];
    if (det > -1e-6 && det < 1e-6) {
        inverse = kVectorIdentity;
        return false;
    }
    const double invdet = 1.0 / det;
    inverse[0] = static_cast<float>(t[3] * invdet);
    inverse[2] = static_cast<float>(-t[2] * invdet);
    inverse[4] = static_cast<float>((static_cast<double>(t[2]) * t[5] - static_cast<double>(t[3]) * t[4]) * invdet);
    inverse[1] = static_cast<float>(-t[1] * invdet);
    inverse[3] = static_cast<float>(t[0] * invdet);
    inverse[5] = static_cast<float>((static_cast<double>(t[1]) * t[4] - static_cast<double>(t[0]) * t[5]) * invdet);
    return true;
}

void vectorTransformPoint(float& outX, float& outY, const VectorTransform& t, float x, float y)
{
    outX = x * t[0] + y * t[2] + t[4];
    outY = x * t[1] + y * t[3] + t[5];
}

VectorTransform vectorRotate(float angle)
{
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    return { cs, sn, -sn, cs, 0, 0 };
}

} // namespace ostrel
