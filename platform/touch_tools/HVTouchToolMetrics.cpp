/*
 * Scales a design distance to the device's width and rounds down.
 */
#include "platform/touch_tools/HVTouchToolMetrics.h"

#include "platform/core/HVInterfaceHelper.h"

#include <cmath>

double hvTouchEdgeOffset(double designPoints)
{
    // At a width of 414, 20 becomes 22.08 and so 22.
    return std::floor(designPoints * HVInterfaceHelper::hv_deviceWidth() / 375);
}
