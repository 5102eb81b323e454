/*
 * Keeps an ordered list of shared touch points, announces changes to it, and converts the group to
 * and from JSON. Each successful change ends in one notification that carries the whole new list.
 * Only the list is observed: editing a value inside a point tells nobody.
 */
#include "platform/touch_tools/HVTouchPointGroup.h"

#include "platform/touch_tools/HVTouchJson.h"
#include "platform/touch_tools/HVTouchPoint.h"

#include <nlohmann/json.hpp>

// Notifies even if the new list equals the old one.
void HVTouchPointGroup::setTouchPoints(TouchPoints points)
{
    m_touchPoints = std::move(points);
    m_touchPointsObservers.notify(m_touchPoints);
}

void HVTouchPointGroup::addTouchPoint(std::shared_ptr<HVTouchPoint> point)
{
    insertTouchPoint(std::move(point), m_touchPoints.size());
}

// An index equal to the size appends. A null point or a larger index changes nothing and sends no
// notification.
void HVTouchPointGroup::insertTouchPoint(std::shared_ptr<HVTouchPoint> point, size_t index)
{
    if (!point || index > m_touchPoints.size())
        return;
    m_touchPoints.insert(m_touchPoints.begin() + static_cast<std::ptrdiff_t>(index), std::move(point));
    m_touchPointsObservers.notify(m_touchPoints);
}

void HVTouchPointGroup::removeTouchPointAtIndex(size_t index)
{
    if (index >= m_touchPoints.size())
        return;
    m_touchPoints.erase(m_touchPoints.begin() + static_cast<std::ptrdiff_t>(index));
    m_touchPointsObservers.notify(m_touchPoints);
}

// `to` is the index the point has afterwards. Moving 0 to 2 in A B C D first leaves B C D, then
// gives B C A D. Equal indexes keep the order but still notify.
void HVTouchPointGroup::moveTouchPoint(size_t from, size_t to)
{
    if (from >= m_touchPoints.size() || to >= m_touchPoints.size())
        return;
    auto point = m_touchPoints[from];
    m_touchPoints.erase(m_touchPoints.begin() + static_cast<std::ptrdiff_t>(from));
    m_touchPoints.insert(m_touchPoints.begin() + static_cast<std::ptrdiff_t>(to), std::move(point));
    m_touchPointsObservers.notify(m_touchPoints);
}

void to_json(nlohmann::json& json, const HVTouchPointGroup& group)
{
    nlohmann::json points = nlohmann::json::array();
    // Null entries are left out, so the array can be shorter than the list.
    for (const auto& point : group.touchPoints()) {
        if (point)
            points.push_back(*point);
    }
    json = { { "firstPointTime", group.firstPointTime }, { "touchPoints", std::move(points) } };
}

void from_json(const nlohmann::json& json, HVTouchPointGroup& group)
{
    group.firstPointTime = hvTouchJsonUnsigned(json, "firstPointTime");
    // Collected aside, so observers hear once, with the complete list. Elements that are not
    // objects are skipped, and without a point array the group ends up empty.
    HVTouchPointGroup::TouchPoints points;
    if (json.is_object()) {
        if (const auto found = json.find("touchPoints"); found != json.end() && found->is_array()) {
            for (const auto& element : *found) {
                if (!element.is_object())
                    continue;
                auto point = std::make_shared<HVTouchPoint>();
                from_json(element, *point);
                points.push_back(std::move(point));
            }
        }
    }
    group.setTouchPoints(std::move(points));
}
