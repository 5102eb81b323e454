#pragma once

#include "platform/touch_tools/HVKeyObservers.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class HVTouchPoint;

// One group of a touch plan: a point plan's tap points, or one recorded touch
// from finger-down to lift. The group holds its points by reference, so plan
// copies share them. Main thread.
class HVTouchPointGroup {
public:
    using TouchPoints = std::vector<std::shared_ptr<HVTouchPoint>>;

    // Milliseconds from the previous recorded event (the start of recording
    // for the first group) to the group's first touch; 0 in point plans.
    uint64_t firstPointTime = 0;

    const TouchPoints& touchPoints() const { return m_touchPoints; }

    // The observed list: every change made through these tells the
    // observers of "touchPoints" the list as it now is.
    void setTouchPoints(TouchPoints points);
    void addTouchPoint(std::shared_ptr<HVTouchPoint> point);
    void insertTouchPoint(std::shared_ptr<HVTouchPoint> point, size_t index);
    // Out-of-range indexes change nothing and tell nobody.
    void removeTouchPointAtIndex(size_t index);
    void moveTouchPoint(size_t from, size_t to);

    uint64_t addTouchPointsObserver(HVKeyObservers<TouchPoints>::Observer observer)
    {
        return m_touchPointsObservers.add(std::move(observer));
    }
    void removeTouchPointsObserver(uint64_t token) { m_touchPointsObservers.remove(token); }

private:
    TouchPoints m_touchPoints;
    HVKeyObservers<TouchPoints> m_touchPointsObservers;
};

// The JSON form: {"firstPointTime": integer, "touchPoints": [points]}; a
// missing key reads as 0 or no points.
void to_json(nlohmann::json& json, const HVTouchPointGroup& group);
void from_json(const nlohmann::json& json, HVTouchPointGroup& group);
