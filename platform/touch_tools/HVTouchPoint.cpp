#include "platform/touch_tools/HVTouchPoint.h"

#include "platform/touch_tools/HVTouchJson.h"

#include "os/ui/Screen.h"

#include <nlohmann/json.hpp>

std::shared_ptr<HVTouchPoint> HVTouchPoint::touchPoint()
{
    const ui::Rect bounds = ui::Screen::mainScreen().bounds();
    auto point = std::make_shared<HVTouchPoint>();
    point->pointX = 0.6 * bounds.size.width;
    point->pointY = 0.2 * bounds.size.height;
    point->tapNumbers = 1;
    point->tapDuration = 80;
    point->tapInterval = 1000;
    return point;
}

void to_json(nlohmann::json& json, const HVTouchPoint& point)
{
    json = { { "pointX", point.pointX }, { "pointY", point.pointY }, { "tapNumbers", point.tapNumbers },
        { "tapDuration", point.tapDuration }, { "tapInterval", point.tapInterval } };
}

void from_json(const nlohmann::json& json, HVTouchPoint& point)
{
    point.pointX = hvTouchJsonDouble(json, "pointX");
    point.pointY = hvTouchJsonDouble(json, "pointY");
    point.tapNumbers = hvTouchJsonUnsigned(json, "tapNumbers");
    point.tapDuration = hvTouchJsonUnsigned(json, "tapDuration");
    point.tapInterval = hvTouchJsonUnsigned(json, "tapInterval");
}
