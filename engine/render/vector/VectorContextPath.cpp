// Path commands of VectorContext: the command buffer and its flattening.
#include "engine/render/vector/VectorContext.h"

#include "engine/render/vector/VectorTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ostrel {

// Records path commands as one flat float buffer, each a code followed by its points, and later
// turns that buffer into points in the path cache. moveTo, lineTo, the curves, rect and arc build
// a small array and pass it here, where points go through the current transform, so a later
// transform change leaves recorded points alone. replacePath skips that step and takes
// device-space commands as they are. flattenPaths resumes at m_firstUnflattened, so commands added
// after one flattening are picked up by the next without redoing the earlier ones.
void VectorContext::appendCommands(std::span<const float> values)
{
    // Half the old capacity is added on top, so a run of small commands does not reallocate each
    // time: with 98 of 100 floats used, adding 7 reserves 98 + 7 + 50 = 155.
    if (m_commands.size() + values.size() > m_commands.capacity())
        m_commands.reserve(m_commands.size() + values.size() + m_commands.capacity() / 2);
    const VectorTransform& xform = state().transform;
    size_t i = 0;
    while (i < values.size()) {
        const int cmd = static_cast<int>(values[i]);
        m_commands.push_back(values[i]);
        ++i;
        const size_t pointCount = cmd == kBezierTo ? 3 : (cmd == kClose ? 0 : 1);
        for (size_t p = 0; p < pointCount; ++p) {
            float x = 0, y = 0;
            vectorTransformPoint(x, y, xform, values[i], values[i + 1]);
            m_commands.push_back(x);
            m_commands.push_back(y);
            // Keeps the point before the transform, because quadTo mixes it with untransformed
            // arguments. For a bezier the last of the three points wins, which is its end point; a
            // close leaves it unchanged.
            m_commandX = values[i];
            m_commandY = values[i + 1];
            i += 2;
        }
    }
}

void VectorContext::beginPath()
{
    m_commands.clear();
    m_cache.clear();
    // Must go back to 0 together with the buffer, or flattenPaths would skip the start of the next
    // path.
    m_firstUnflattened = 0;
}

void VectorContext::replacePath(std::span<const float> deviceCommands)
{
    beginPath();
    m_commands.assign(deviceCommands.begin(), deviceCommands.end());
}

void VectorContext::moveTo(float x, float y)
{
    const float values[] = { kMoveTo, x, y };
    appendCommands(values);
}

void VectorContext::lineTo(float x, float y)
{
    const float values[] = { kLineTo, x, y };
    appendCommands(values);
}

void VectorContext::bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    const float values[] = { kBezierTo, c1x, c1y, c2x, c2y, x, y };
    appendCommands(values);
}

void VectorContext::quadTo(float cx, float cy, float x, float y)
{
    const float x0 = m_commandX;
    const float y0 = m_commandY;
    // Raises the quadratic to a cubic: each control point lies two thirds of the way from its end
    // to the quadratic's control point. With x0 = 0, cx = 3 and x = 6 they come out at 2 and 4.
    const float values[] = { kBezierTo, x0 + 2.0f / 3.0f * (cx - x0), y0 + 2.0f / 3.0f * (cy - y0), x + 2.0f / 3.0f * (cx - x),
        y + 2.0f / 3.0f * (cy - y), x, y };
    appendCommands(values);
}

void VectorContext::closePath()
{
    const float values[] = { kClose };
    appendCommands(values);
}

void VectorContext::rect(float x, float y, float w, float h)
{
    const float values[] = { kMoveTo, x, y, kLineTo, x, y + h, kLineTo, x + w, y + h, kLineTo, x + w, y, kClose };
    appendCommands(values);
}

void VectorContext::arc(float cx, float cy, float r, float a0, float a1, VectorArcDirection dir)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    float da = a1 - a0;
    // Gives the sweep the sign of the direction. Clockwise from 0 to -pi/2 becomes 3pi/2, and a
    // difference of a full turn or more, of either sign, becomes exactly one turn.
    if (dir == VectorArcDirection::Clockwise) {
        if (std::fabs(da) >= kPi * 2)
            da = kPi * 2;
        else
            while (da < 0)
                da += kPi * 2;
    } else {
        if (std::fabs(da) >= kPi * 2)
            da = -kPi * 2;
        else
            while (da > 0)
                da -= kPi * 2;
    }
    // NaN angles would never leave the loops above; they draw nothing.
    if (!std::isfinite(da))
        return;
    // Rounds the sweep to the nearest number of quarter turns: 3pi/2 gives 3 curves, a full turn
    // 4.
    const int segments = std::clamp(static_cast<int>(std::fabs(da) / (kPi * 0.5f) + 0.5f), 1, 5);
    const float hda = (da / static_cast<float>(segments)) / 2.0f;
    // Length of the curve handles as a fraction of the radius; a quarter turn has hda = pi/4 and
    // gives about 0.5523. The sign is dropped here and set from the direction below, so the
    // handles point along the way of travel.
    float kappa = std::fabs(4.0f / 3.0f * (1.0f - std::cos(hda)) / std::sin(hda));
    if (dir == VectorArcDirection::CounterClockwise)
        kappa = -kappa;

    std::vector<float> values;
    values.reserve(static_cast<size_t>(segments) * 7 + 3);
    float px = 0, py = 0, ptanx = 0, ptany = 0;
    for (int i = 0; i <= segments; ++i) {
        const float a = a0 + da * (static_cast<float>(i) / static_cast<float>(segments));
        const float dx = std::cos(a), dy = std::sin(a);
        const float x = cx + dx * r, y = cy + dy * r;
        const float tanx = -dy * r * kappa, tany = dx * r * kappa;
        if (i == 0) {
            // The arc joins whatever the buffer already holds with a straight line, and starts a
            // subpath of its own only in an empty buffer.
            values.insert(values.end(), { m_commands.empty() ? float(kMoveTo) : float(kLineTo), x, y });
        } else {
            values.insert(values.end(), { float(kBezierTo), px + ptanx, py + ptany, x - tanx, y - tany, x, y });
        }
        px = x;
        py = y;
        ptanx = tanx;
        ptany = tany;
    }
    appendCommands(values);
}

void VectorContext::flattenPaths()
{
    size_t i = m_firstUnflattened;
    while (i < m_commands.size()) {
        const int cmd = static_cast<int>(m_commands[i]);
        switch (cmd) {
        case kMoveTo:
            m_cache.addPath();
            m_cache.addPoint(m_commands[i + 1], m_commands[i + 2], kVectorPointCorner, m_distTol);
            i += 3;
            break;
        case kLineTo:
            // A line with no path before it starts one, and its end becomes that path's first
            // point.
            if (!m_cache.hasPath())
                m_cache.addPath();
            m_cache.addPoint(m_commands[i + 1], m_commands[i + 2], kVectorPointCorner, m_distTol);
            i += 3;
            break;
        case kBezierTo:
            m_cache.tessellateBezier({ m_commands[i + 1], m_commands[i + 2], m_commands[i + 3], m_commands[i + 4], m_commands[i + 5],
                                         m_commands[i + 6] },
                m_tessTol, m_distTol);
            i += 7;
            break;
        case kClose:
            m_cache.closePath();
            i += 1;
            break;
        default:
            // Only this class writes the buffer; an unknown code is a bug.
            i = m_commands.size();
            break;
        }
    }
    m_firstUnflattened = m_commands.size();
    m_cache.finishPaths(m_distTol);
}

} // namespace ostrel
