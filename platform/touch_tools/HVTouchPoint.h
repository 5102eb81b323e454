#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>

// One point of a touch group: where it is (points in screen coordinates of
// the current orientation) and, for point plans, how it is tapped. Shared by
// reference between the plan, its copies and the pages that edit it. Main
// thread.
class HVTouchPoint {
public:
    // A new point at 0.6 × the main screen's width and 0.2 × its height,
    // tapped once for 80 ms, then 1000 ms to the next point.
    static std::shared_ptr<HVTouchPoint> touchPoint();

    double pointX = 0;
    double pointY = 0;
    uint64_t tapNumbers = 0;
    uint64_t tapDuration = 0; // milliseconds
    uint64_t tapInterval = 0; // milliseconds
    // The time of the touch event the point came from (seconds); kept in
    // memory only, never in the JSON form.
    double timestamp = 0;
};

// The JSON form: "pointX", "pointY", "tapNumbers", "tapDuration",
// "tapInterval"; a missing or mistyped key reads as 0.
void to_json(nlohmann::json& json, const HVTouchPoint& point);
void from_json(const nlohmann::json& json, HVTouchPoint& point);
