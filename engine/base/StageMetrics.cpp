/*
 * Holds one record of the view size, the design size and the style box, and derives from it the
 * stage's scale and its offset in pixels. A setter that stores an input marks the record dirty and
 * recomputes before it returns, so the getters need no update call after it. stagePictureRect()
 * builds the picture's pixel rectangle from the same record on request. The record is shared by
 * all functions here and has no lock, so callers must not use it from several threads at once.
 */
#include "engine/base/StageMetrics.h"

#include "engine/base/Saturate.h"

#include <cmath>
#include <limits>
#include <utility>

namespace ostrel {
namespace {

StageMetrics g_metrics;
// Kept outside the record, so resetStageMetrics() leaves the installed handler in place.
RotatedStageHandler g_rotatedStageHandler;

// Script arguments reach these fields, so every conversion to an integer
// stops at the ends of its range instead of overflowing: a float past them
// (toInt32Saturated) and the magnitude of INT32_MIN.
int32_t magnitudeSaturated(int32_t value)
{
    // The negation of INT32_MIN does not fit in 32 bits, so it becomes 2147483647.
    if (value == std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::max();
    return value < 0 ? -value : value;
}

void markDirty()
{
    g_metrics.dirty = true;
    updateStageMetrics();
}

} // namespace

const StageMetrics& stageMetrics()
{
    // This is the live record, not a snapshot: a held reference shows later changes.
    return g_metrics;
}

void resetStageMetrics(NativeContext* context)
{
    g_metrics = StageMetrics();
    // Assigned after the reset, which would otherwise wipe it.
    g_metrics.context = context;
}

void updateStageMetrics()
{
    StageMetrics& m = g_metrics;
    if (!m.dirty)
        return;
    m.dirty = false;
    // A view without a size yet would give no number here; the scale then
    // stays 1 until the view is sized.
    const bool haveDesign = m.designWidth != 0 && m.designHeight != 0;
    m.stageScaleX = 1;
    m.stageScaleY = 1;
    // With a view of 400 points and 800 pixels, a design width of 1000 and a style width of 500,
    // this gives 800 / 1000 * 500 / 400 = 1 pixel per design unit.
    if (haveDesign && m.viewWidth != 0)
        m.stageScaleX = static_cast<float>(m.viewPixelWidth) / static_cast<float>(m.designWidth) * static_cast<float>(m.styleWidth) / static_cast<float>(m.viewWidth);
    if (haveDesign && m.viewHeight != 0)
        m.stageScaleY = static_cast<float>(m.viewPixelHeight) / static_cast<float>(m.designHeight) * static_cast<float>(m.styleHeight) / static_cast<float>(m.viewHeight);
    // While the view has no size yet the divisions below give no number; the
    // offsets then stay 0 until the view is sized.
    if (m.viewWidth != 0)
        m.stageOffsetX = (m.styleTx + static_cast<float>(m.styleLeft)) / static_cast<float>(m.viewWidth) * static_cast<float>(m.viewPixelWidth);
    // Translation and top are in view points and become pixels here: a top of 20 in a view 400
    // points and 800 pixels high gives 40.
    if (m.viewHeight != 0)
        m.stageOffsetY = (m.styleTy + static_cast<float>(m.styleTop)) / static_cast<float>(m.viewHeight) * static_cast<float>(m.viewPixelHeight);
}

void setViewSize(float widthPoints, float heightPoints, float contentScale)
{
    StageMetrics& m = g_metrics;
    m.devicePixelRatio = contentScale;
    // Pixels are cut to whole numbers first and the points are derived from them, so both sizes
    // agree: 100.3 points at scale 3 become 300 pixels and then 100 points.
    m.viewPixelWidth = toInt32Saturated(widthPoints * contentScale);
    m.viewPixelHeight = toInt32Saturated(heightPoints * contentScale);
    // A zero scale would divide by zero, so the previous size in points is kept.
    if (contentScale != 0) {
        m.viewWidth = toInt32Saturated(static_cast<float>(m.viewPixelWidth) / contentScale);
        m.viewHeight = toInt32Saturated(static_cast<float>(m.viewPixelHeight) / contentScale);
    }
    markDirty();
}

void setDesignWidth(int32_t width)
{
    StageMetrics& m = g_metrics;
    m.designWidth = width;
    // An active transform recomputes the style width from the design size, replacing even a width
    // set explicitly. Without one, the box follows the design width until a style width other than
    // 0 has been set.
    if (m.transformActive)
        m.styleWidth = toInt32Saturated(m.styleA * static_cast<float>(width) + m.styleB * static_cast<float>(m.designHeight));
    else if (!m.styleWidthSet || m.styleWidth == 0)
        m.styleWidth = width;
    markDirty();
}

void setDesignHeight(int32_t height)
{
    StageMetrics& m = g_metrics;
    m.designHeight = height;
    if (m.transformActive)
        m.styleHeight = toInt32Saturated(m.styleC * static_cast<float>(m.designWidth) + m.styleD * static_cast<float>(height));
    else if (!m.styleHeightSet || m.styleHeight == 0)
        m.styleHeight = height;
    markDirty();
}

void setStyleLeft(int32_t left)
{
    g_metrics.styleLeft = left;
    markDirty();
}

void setStyleTop(int32_t top)
{
    g_metrics.styleTop = top;
    markDirty();
}

void setStyleWidth(int32_t width)
{
    // The sign is dropped, so -300 is stored as 300. A stored 0 still counts as unset when the
    // design width changes.
    g_metrics.styleWidth = magnitudeSaturated(width);
    g_metrics.styleWidthSet = true;
    markDirty();
}

void setStyleHeight(int32_t height)
{
    g_metrics.styleHeight = magnitudeSaturated(height);
    g_metrics.styleHeightSet = true;
    markDirty();
}

void setStyleTransform(float a, float b, float c, float d, float tx, float ty)
{
    StageMetrics& m = g_metrics;
    // The quarter turn b = 1, c = -1 gives 1 and b = -1, c = 1 gives 3. This branch leaves the
    // stored matrix and translation as they were.
    if (b != 0 || c != 0) {
        // Only a quarter turn is shown turned; another rotation or a skew
        // stores nothing.
        if (a == 0 && d == 0 && std::fabs(b) == 1 && c == -b)
            setStyleQuarterTurns(b > 0 ? 1 : 3);
        return;
    }
    m.styleA = a;
    m.styleB = b;
    m.styleC = c;
    m.styleD = d;
    m.styleTx = tx;
    m.styleTy = ty;
    const float designWidth = static_cast<float>(m.designWidth);
    const float designHeight = static_cast<float>(m.designHeight);
    // Both b and c are 0 by now, so only the scales count: a design width of 640 with a = 0.5
    // gives a style width of 320.
    m.styleWidth = toInt32Saturated(designWidth * a + designHeight * b);
    m.styleHeight = toInt32Saturated(designWidth * c + designHeight * d);
    m.transformActive = true;
    markDirty();
}

void setStyleQuarterTurns(int32_t turns)
{
    StageMetrics& m = g_metrics;
    // The remainder keeps the sign in C++, so 4 is added before the second one: -1 becomes 3, and
    // 4 becomes 0.
    const int32_t normalised = ((turns % 4) + 4) % 4;
    if (normalised == m.styleQuarterTurns)
        return;
    m.styleQuarterTurns = normalised;
    // The metrics are brought up to date before the handler runs, so it can read the new state. It
    // gets the view size in points, and is not called when the turn is unchanged.
    markDirty();
    if (g_rotatedStageHandler)
        g_rotatedStageHandler(m.viewWidth, m.viewHeight);
}

void setCanvasScaleX(float scale)
{
    g_metrics.canvasScaleX = scale;
    markDirty();
}

void setCanvasScaleY(float scale)
{
    g_metrics.canvasScaleY = scale;
    markDirty();
}

void setRotatedStageHandler(RotatedStageHandler handler)
{
    g_rotatedStageHandler = std::move(handler);
}

StagePictureRect stagePictureRect()
{
    const StageMetrics& m = g_metrics;
    StagePictureRect rect;
    rect.x = toInt32Saturated(m.stageOffsetX);
    rect.y = toInt32Saturated(m.stageOffsetY);
    // A scaling transform sizes the style box from the design size, so the
    // box is the picture's size then too.
    const bool cssWidth = (m.styleWidthSet || m.transformActive) && m.styleWidth > 0 && m.viewWidth != 0;
    const bool cssHeight = (m.styleHeightSet || m.transformActive) && m.styleHeight > 0 && m.viewHeight != 0;
    // A style width of 300 in a view of 400 points and 800 pixels gives 600 pixels. Without a
    // usable style width the offset is taken as an equal margin on both sides: an offset of 100
    // also leaves 800 - 200 = 600.
    rect.width = cssWidth ? toInt32Saturated(static_cast<float>(m.styleWidth) * static_cast<float>(m.viewPixelWidth) / static_cast<float>(m.viewWidth))
                          : m.viewPixelWidth - 2 * rect.x;
    rect.height = cssHeight ? toInt32Saturated(static_cast<float>(m.styleHeight) * static_cast<float>(m.viewPixelHeight) / static_cast<float>(m.viewHeight))
                            : m.viewPixelHeight - 2 * rect.y;
    rect.quarterTurns = m.styleQuarterTurns;
    return rect;
}

// These return copies of single fields, which do not follow later changes as the reference from
// stageMetrics() does.
int32_t stageViewWidth() { return g_metrics.viewWidth; }
int32_t stageViewHeight() { return g_metrics.viewHeight; }
int32_t stageViewPixelWidth() { return g_metrics.viewPixelWidth; }
int32_t stageViewPixelHeight() { return g_metrics.viewPixelHeight; }
int32_t stageDesignWidth() { return g_metrics.designWidth; }
int32_t stageDesignHeight() { return g_metrics.designHeight; }
int32_t stageStyleLeft() { return g_metrics.styleLeft; }
int32_t stageStyleTop() { return g_metrics.styleTop; }
int32_t stageStyleWidth() { return g_metrics.styleWidth; }
int32_t stageStyleHeight() { return g_metrics.styleHeight; }
float stageDevicePixelRatio() { return g_metrics.devicePixelRatio; }
float stageCanvasScaleX() { return g_metrics.canvasScaleX; }
float stageCanvasScaleY() { return g_metrics.canvasScaleY; }
float stageScaleX() { return g_metrics.stageScaleX; }
float stageScaleY() { return g_metrics.stageScaleY; }
float stageOffsetX() { return g_metrics.stageOffsetX; }
float stageOffsetY() { return g_metrics.stageOffsetY; }
int32_t stageQuarterTurns() { return g_metrics.styleQuarterTurns; }
NativeContext* stageContext() { return g_metrics.context; }

} // namespace ostrel
