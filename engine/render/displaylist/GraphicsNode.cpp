/*
 * Decodes drawing commands into fill and stroke paths and keeps the extent of what they cover.
 * Style calls create a path, which m_paths owns, and point m_fill or m_stroke at it. Drawing calls
 * append the same geometry to both current paths through eachPath, grow the extent through extend
 * and penTo, and end in finish, which flags the node for redrawing. The extent is widened by the
 * current line's half widths, so a line style must be set before the shapes it outlines.
 */
#include "engine/render/displaylist/GraphicsNode.h"

#include "engine/render/displaylist/CommandWords.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ostrel {

namespace {

constexpr float kFullTurn = 6.2831855f;
constexpr double kFullTurnExact = 6.283185307179586;
constexpr double kQuarterTurn = 1.5707963267948966;

} // namespace

// The fallback to id() works because the DisplayNode base is constructed before m_ownerId.
GraphicsNode::GraphicsNode(int32_t ownerId)
    : DisplayNode(kGraphicsNodeKind)
    , m_ownerId(ownerId ? ownerId : id())
{
}

int32_t GraphicsNode::graphicsColor(int32_t rgb, float alpha)
{
    const double scaled = static_cast<double>(alpha) * 255;
    // The alpha byte is the low byte of the scaled alpha cut toward zero;
    // values that have no unsigned integer (negative, NaN) give 0.
    uint32_t alphaByte = 0;
    // Alpha 0.5 scales to 127.5 and gives 0x7F. Alpha 2 scales to 510 (0x1FE), and its low byte
    // gives 0xFE, so large alphas wrap instead of saturating.
    if (scaled > 0 && scaled < 18446744073709551616.0)
        alphaByte = static_cast<uint32_t>(static_cast<uint64_t>(scaled) & 0xFF);
    const auto value = static_cast<uint32_t>(rgb);
    uint32_t rgba = (value << 8) | alphaByte;
    // An rgb wider than 24 bits, which includes negative values, gets a full red byte: 0x01102030
    // with alpha 1 becomes 0xFF2030FF.
    if (value > 0xFFFFFFu)
        rgba |= 0xFF000000u;
    return static_cast<int32_t>(rgba);
}

void GraphicsNode::handleCommand(int32_t command, std::span<const uint32_t> a)
{
    const auto f = [&](size_t i) { return floatWord(a[i]); };
    switch (command) {
    case 148: releaseCachedTexture(); break;
    case 152: beginFill(intWord(a[0]), f(1)); break;
    // Word 1 is not read; the gradient data starts at word 2.
    case 153: beginGradientFill(intWord(a[0]), a.subspan(2)); break;
    case 154: endFill(); break;
    case 155: lineStyle(intWord(a[0]), intWord(a[1]), f(2)); break;
    case 156: drawRect(f(0), f(1), f(2), f(3)); break;
    case 157: drawRoundRect(f(0), f(1), f(2), f(3), f(4), f(5)); break;
    case 158: drawCircle(f(0), f(1), f(2)); break;
    case 159: drawEllipse(f(0), f(1), f(2), f(3)); break;
    case 160: moveTo(f(0), f(1)); break;
    case 161: lineTo(f(0), f(1)); break;
    case 162: curveTo(f(0), f(1), f(2), f(3)); break;
    case 163: cubicCurveTo(f(0), f(1), f(2), f(3), f(4), f(5)); break;
    case 164: drawArc(f(0), f(1), f(2), f(3), f(4), intWord(a[5]) == 1); break;
    case 165: clear(); break;
    default: break;
    }
}

// With no current stroke the search finds nothing and the fill is appended. m_fill stays valid
// when m_paths grows or shifts, because only the owning pointers move, not the paths.
void GraphicsNode::beginSolidFill(int32_t rgba)
{
    auto path = std::make_unique<GraphicsPath>(GraphicsPath::kSolidFill);
    path->color = rgba;
    m_fill = path.get();
    // A fill goes before the current stroke so that the outline is drawn
    // over it.
    auto at = std::find_if(m_paths.begin(), m_paths.end(), [this](const auto& p) { return p.get() == m_stroke; });
    m_paths.insert(at, std::move(path));
    // A path added after others starts at the pen, so a lineTo right after the style change
    // continues from there.
    if (m_paths.size() >= 2)
        m_fill->moveTo(m_penX, m_penY);
}

void GraphicsNode::beginGradientFill(int32_t type, std::span<const uint32_t> data)
{
    auto path = std::make_unique<GraphicsPath>(GraphicsPath::kGradientFill);
    path->gradientType = type;
    // The words are copied, so the caller's span need not outlive the call.
    path->gradientData.assign(data.begin(), data.end());
    m_fill = path.get();
    m_paths.push_back(std::move(path));
    if (m_paths.size() >= 2)
        m_fill->moveTo(m_penX, m_penY);
}

void GraphicsNode::lineStyleColor(int32_t thickness, int32_t rgba)
{
    // Ending the stroke only stops further recording into it; its path stays in m_paths and is
    // still drawn.
    if (thickness <= 0) {
        m_stroke = nullptr;
        m_lowHalfWidth = m_highHalfWidth = 0;
        return;
    }
    // Odd thin lines sit on the pixel grid from the line to one side.
    if (thickness == 1) {
        // The half widths decide how far a point reaches. At x = 10, thickness 1 covers 10 to 11,
        // thickness 3 covers 9 to 12, and thickness 5 rounds 2.5 up to 3 and covers 7 to 13.
        m_lowHalfWidth = 0;
        m_highHalfWidth = 1;
    } else if (thickness == 3) {
        m_lowHalfWidth = 1;
        m_highHalfWidth = 2;
    } else {
        m_lowHalfWidth = m_highHalfWidth = static_cast<int32_t>(std::ceil(thickness / 2.0));
    }
    auto path = std::make_unique<GraphicsPath>(GraphicsPath::kStroke);
    path->thickness = thickness;
    path->color = rgba;
    m_stroke = path.get();
    m_paths.push_back(std::move(path));
    m_stroke->moveTo(m_penX, m_penY);
}

// With neither a fill nor a stroke current nothing is recorded, yet the callers still move the pen
// and grow the extent.
template <class Draw>
void GraphicsNode::eachPath(Draw draw)
{
    if (m_fill)
        draw(*m_fill);
    if (m_stroke)
        draw(*m_stroke);
}

void GraphicsNode::moveTo(float x, float y)
{
    eachPath([&](GraphicsPath& path) { path.moveTo(x, y); });
    m_penX = x;
    m_penY = y;
    // The new point is left out of the extent until something is drawn. After moveTo(500, 500),
    // moveTo(0, 0) and lineTo(10, 10), the point at 500 never counts.
    m_penCounted = false;
    finish();
}

void GraphicsNode::lineTo(float x, float y)
{
    eachPath([&](GraphicsPath& path) { path.lineTo(x, y); });
    penTo(x, y);
    finish();
}

void GraphicsNode::curveTo(float cx, float cy, float x, float y)
{
    eachPath([&](GraphicsPath& path) { path.quadTo(cx, cy, x, y); });
    // A Bézier curve lies within the hull of its end and control points, so counting the control
    // point covers the curve, though the box may be larger than the ink.
    extend(cx, cy);
    extend(x, y);
    penTo(x, y);
    finish();
}

void GraphicsNode::cubicCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    eachPath([&](GraphicsPath& path) { path.cubicTo(c1x, c1y, c2x, c2y, x, y); });
    extend(c1x, c1y);
    extend(c2x, c2y);
    extend(x, y);
    penTo(x, y);
    finish();
}

namespace {

void rectPath(GraphicsPath& path, float x, float y, float w, float h)
{
    path.moveTo(x, y);
    path.lineTo(x + w, y);
    path.lineTo(x + w, y + h);
    path.lineTo(x, y + h);
    path.lineTo(x, y);
}

} // namespace

void GraphicsNode::drawRect(float x, float y, float w, float h)
{
    eachPath([&](GraphicsPath& path) { rectPath(path, x, y, w, h); });
    // This counts the far corner and penTo the near one, so negative sizes work too. penTo also
    // counts a pen position still pending from moveTo.
    extend(x + w, y + h);
    penTo(x, y);
    finish();
}

void GraphicsNode::roundRectPath(GraphicsPath& path, float x, float y, float w, float h, float ellipseWidth, float ellipseHeight)
{
    float rx = ellipseWidth / 2;
    // The ellipse sizes are diameters, and a height of -1 reuses the horizontal radius.
    float ry = ellipseHeight == -1 ? rx : ellipseHeight / 2;
    if (rx < 0 || ry < 0) {
        rectPath(path, x, y, w, h);
        return;
    }
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    // Radii capped to half the size on both axes leave no straight edges, so one full ellipse
    // replaces the corners. A 100 by 40 box with radii 30 and 30 caps only ry, to 20, and keeps
    // its edges.
    if (rx == w / 2 && ry == h / 2) {
        path.arcTo(x + rx, y + ry, rx, ry, 0, kFullTurn, false);
        return;
    }
    const float r = x + w;
    const float b = y + h;
    path.moveTo(r, b - ry);
    path.quadTo(r, b, r - rx, b);
    path.lineTo(x + rx, b);
    path.quadTo(x, b, x, b - ry);
    path.lineTo(x, y + ry);
    path.quadTo(x, y, x + rx, y);
    path.lineTo(r - rx, y);
    path.quadTo(r, y, r, y + ry);
    path.lineTo(r, b - ry);
}

void GraphicsNode::drawRoundRect(float x, float y, float w, float h, float ellipseWidth, float ellipseHeight)
{
    eachPath([&](GraphicsPath& path) { roundRectPath(path, x, y, w, h, ellipseWidth, ellipseHeight); });
    extend(x, y);
    extend(x + w, y + h);
    const float k = ellipseHeight == 0 ? ellipseWidth / 2 : ellipseHeight / 2;
    penTo(x + w, y + h - k);
    finish();
}

void GraphicsNode::drawCircle(float x, float y, float radius)
{
    eachPath([&](GraphicsPath& path) { path.arcTo(x, y, radius, radius, 0, kFullTurn, false); });
    // The margin is 1 below and 2 above: a circle at 50 with radius 10 covers 39 to 62 before any
    // line width.
    extend(x - radius - 1, y - radius - 1);
    extend(x + radius + 2, y + radius + 2);
    penTo(x + radius, y);
    finish();
}

void GraphicsNode::drawEllipse(float x, float y, float w, float h)
{
    eachPath([&](GraphicsPath& path) { path.arcTo(x + w / 2, y + h / 2, w / 2, h / 2, 0, kFullTurn, false); });
    extend(x - 1, y - 1);
    extend(x + w + 2, y + h + 2);
    penTo(x + w, y + h / 2);
    finish();
}

void GraphicsNode::drawArc(float x, float y, float radius, float start, float end, bool anticlockwise)
{
    // A non-finite angle or radius has no arc to record (and would make the
    // bounds and the segment loop meaningless).
    for (float value : { x, y, radius, start, end }) {
        if (!std::isfinite(value))
            return;
    }
    // arcTo needs the end on the side the direction reaches. Clockwise from 3 to 1 becomes 3 to
    // about 7.283; equal angles become a full turn.
    float pathEnd = end;
    if (anticlockwise && start <= end)
        pathEnd = static_cast<float>(end - kFullTurnExact);
    else if (!anticlockwise && start >= end)
        pathEnd = static_cast<float>(end + kFullTurnExact);
    eachPath([&](GraphicsPath& path) {
        // arcTo compares its start with this point, so an arc starting exactly at the pen joins
        // the path without a moveTo.
        path.currentX = m_penX;
        path.currentY = m_penY;
        path.arcTo(x, y, radius, radius, start, pathEnd, anticlockwise);
    });
    // extendArc walks toward growing angles, so an anticlockwise arc is passed with its ends
    // swapped. It gets the original end, since it adds the turn itself.
    if (anticlockwise)
        extendArc(x, y, radius, end, start);
    else
        extendArc(x, y, radius, start, end);
    penTo(x + radius * std::cos(end), y + radius * std::sin(end));
    finish();
}

// The box of the arc from angle a to angle b, taken at the axis crossings
// the arc passes. A sweep of a full turn or more is the whole circle, so
// the walk over the crossings visits at most five quarter turns whatever
// the angles' size.
void GraphicsNode::extendArc(float cx, float cy, float r, float a, float b)
{
    // Nearly equal angles may mean a full circle, so the whole circle is counted.
    if (std::fabs(a - b) < 0.01f) {
        extend(cx - r, cy - r);
        extend(cx + r, cy + r);
        return;
    }
    double from = a;
    double to = b;
    if (from > to)
        to += kFullTurn;
    double maxX = std::max(r * std::cos(from), r * std::cos(to));
    double maxY = std::max(r * std::sin(from), r * std::sin(to));
    double minX = std::min(r * std::cos(from), r * std::cos(to));
    double minY = std::min(r * std::sin(from), r * std::sin(to));
    if (to - from >= kFullTurnExact) {
        minX = minY = -r;
        maxX = maxY = r;
    } else {
        // From 1 to 4 radians, k runs over 1 and 2, which sets maxY to r and minX to -r. A k of -1
        // maps to quarter 3.
        const double first = std::ceil(from / kQuarterTurn);
        const double last = std::trunc(to / kQuarterTurn);
        for (double k = first; k <= last; ++k) {
            // The quarter is taken modulo 4 into 0..3, also for negative k.
            const double quarter = k - 4 * std::floor(k / 4);
            if (quarter == 0)
                maxX = r;
            else if (quarter == 1)
                maxY = r;
            else if (quarter == 2)
                minX = -r;
            else
                minY = -r;
        }
    }
    extend(static_cast<float>(std::floor(minX) + cx), static_cast<float>(std::floor(minY) + cy));
    extend(static_cast<float>(std::ceil(maxX) + cx), static_cast<float>(std::ceil(maxY) + cy));
}

void GraphicsNode::clear()
{
    deletePaths();
    finish();
}

// m_fill and m_stroke point into m_paths, so they must be reset with it; drawing records nothing
// until a new style is set.
void GraphicsNode::deletePaths()
{
    m_paths.clear();
    m_fill = nullptr;
    m_stroke = nullptr;
}

void GraphicsNode::extendX(float x)
{
    // The extent starts inverted, at 4096 and -4096, so a first point between those limits sets
    // both ends. A NaN coordinate fails both comparisons and changes nothing.
    m_minX = std::min(m_minX, x - static_cast<float>(m_lowHalfWidth));
    m_maxX = std::max(m_maxX, x + static_cast<float>(m_highHalfWidth));
    updateBounds();
}

void GraphicsNode::extendY(float y)
{
    m_minY = std::min(m_minY, y - static_cast<float>(m_lowHalfWidth));
    m_maxY = std::max(m_maxY, y + static_cast<float>(m_highHalfWidth));
    updateBounds();
}

void GraphicsNode::extend(float x, float y)
{
    extendX(x);
    extendY(y);
}

void GraphicsNode::penTo(float x, float y)
{
    // The old pen position must be counted before it is overwritten below.
    if (!m_penCounted) {
        extend(m_penX, m_penY);
        m_penCounted = true;
    }
    m_penX = x;
    m_penY = y;
    extend(x, y);
}

// Rebuilds the bounds from the extent, so a rectangle given to setBounds lasts only until the next
// extension. Only the size is rounded up: 0.5 to 10.2 gives origin 0.5 and size 10.
void GraphicsNode::updateBounds()
{
    m_bounds = { m_minX, m_minY, std::ceil(m_maxX - m_minX), std::ceil(m_maxY - m_minY) };
}

void GraphicsNode::finish()
{
    m_changed = 1;
    invalidate(true);
}

} // namespace ostrel
