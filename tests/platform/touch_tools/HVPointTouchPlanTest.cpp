/*
 * Checks how a touch plan is written to JSON, read back, copied and turned into save parameters,
 * and how plans and point groups tell their observers of changes. A plan holds groups, and a group
 * holds points. The id travels outside the JSON content: the list item supplies it when reading,
 * and the "schemeId" parameter carries it when saving. The save test also sets the global user and
 * game id and has to clear them again.
 */
#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVUserInfo.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVTouchPoint.h"
#include "platform/touch_tools/HVTouchPointGroup.h"

#include "../core/PlatformCoreTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using platformtest::ScreenScope;

// One group with points (10.5, 21) and (20.25, 40.5). The coordinates are exact in binary, so the
// tests can compare them with EXPECT_EQ after a trip through text.
std::shared_ptr<HVPointTouchPlan> recordedPlan()
{
    auto plan = HVPointTouchPlan::recordTouchPlan();
    plan->name = "早上";
    plan->duration = 4321;
    // The id here and the timestamp below are set to values other than their defaults, so that
    // their absence from the JSON proves they were left out.
    plan->planID = "77";
    auto group = std::make_shared<HVTouchPointGroup>();
    group->firstPointTime = 500;
    for (double x : { 10.5, 20.25 }) {
        auto point = std::make_shared<HVTouchPoint>();
        point->pointX = x;
        point->pointY = x * 2;
        point->tapNumbers = 1;
        point->tapDuration = 80;
        point->tapInterval = 16;
        point->timestamp = 123.5;
        group->addTouchPoint(point);
    }
    plan->groups.push_back(group);
    return plan;
}

// Writes the plan, looks into the raw JSON, then reads it back. Id "77" comes back as "" and
// timestamp 123.5 as 0, while the other fields checked keep their values.
TEST(HVPointTouchPlan, RoundTripKeepsEveryFieldButTheIdAndTheTimestamps)
{
    const auto plan = recordedPlan();
    // On a const json, operator[] may be used only with keys that exist, so absent keys are asked
    // for with contains().
    const json written = json::parse(plan->jsonContent());
    EXPECT_EQ(written["runCount"], -1);
    EXPECT_EQ(written["type"], 2);
    EXPECT_FALSE(written.contains("planID"));
    EXPECT_FALSE(written["groups"][0]["touchPoints"][0].contains("timestamp"));
    EXPECT_EQ(written["groups"][0]["touchPoints"][1]["pointX"], 20.25);

    const auto read = HVPointTouchPlan::planFromContent(plan->jsonContent());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, std::optional<std::string>("早上"));
    EXPECT_EQ(read->type, 2u);
    EXPECT_EQ(read->runCount(), -1);
    EXPECT_EQ(read->duration, 4321u);
    EXPECT_EQ(read->planID, "");
    ASSERT_EQ(read->groups.size(), 1u);
    EXPECT_EQ(read->groups[0]->firstPointTime, 500u);
    ASSERT_EQ(read->groups[0]->touchPoints().size(), 2u);
    const HVTouchPoint& point = *read->groups[0]->touchPoints()[1];
    EXPECT_EQ(point.pointX, 20.25);
    EXPECT_EQ(point.pointY, 40.5);
    EXPECT_EQ(point.tapInterval, 16u);
    EXPECT_EQ(point.timestamp, 0);
    // Writing the read plan gives the same text again, although its id and timestamps differ from
    // the source, because neither is part of the content.
    EXPECT_EQ(read->jsonContent(), plan->jsonContent());
}

// Content may be a JSON object or text that holds one; arrays, numbers and broken text give no
// plan. Missing keys are no error: the name stays unset and the run count is 0, not the -1 of a
// newly made plan.
TEST(HVPointTouchPlan, ContentReading)
{
    const struct {
        const char* name;
        json content;
        bool plan;
        std::optional<std::string> planName;
        int64_t runCount;
        size_t groups;
    } rows[] = {
        { "an object", { { "name", "a" }, { "runCount", 3 }, { "groups", json::array({ json::object() }) } }, true,
            "a", 3, 1 },
        { "text holding an object", R"({"runCount":-1,"planID":"9"})", true, std::nullopt, -1, 0 },
        { "missing keys", json::object(), true, std::nullopt, 0, 0 },
        { "an array", json::array(), false, std::nullopt, 0, 0 },
        { "text holding an array", "[1,2]", false, std::nullopt, 0, 0 },
        { "text that is no JSON", "{nope", false, std::nullopt, 0, 0 },
        { "a number", 5, false, std::nullopt, 0, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto plan = HVPointTouchPlan::planFromContent(row.content);
        // A fatal check, so the plan is not used below when a row's expectation fails; the
        // remaining rows are then not run.
        ASSERT_EQ(static_cast<bool>(plan), row.plan);
        if (!plan)
            continue;
        EXPECT_EQ(plan->name, row.planName);
        EXPECT_EQ(plan->runCount(), row.runCount);
        EXPECT_EQ(plan->groups.size(), row.groups);
        // Holds for the row whose text carries "planID":"9" too: an id inside the content is
        // ignored.
        EXPECT_EQ(plan->planID, "");
        // The group made from an empty object is kept, with time 0 and no points.
        if (!plan->groups.empty()) {
            EXPECT_EQ(plan->groups[0]->firstPointTime, 0u);
            EXPECT_TRUE(plan->groups[0]->touchPoints().empty());
        }
    }
}

// The item's name wins over the one in the content, and its numeric id 42 becomes the text "42".
// The item's own "type" of "clicker" does not touch the plan's type, which stays the 1 from the
// content.
TEST(HVPointTouchPlan, ListItemNameAndIdOverTheContent)
{
    const json content = { { "name", "inside" }, { "type", 1 }, { "runCount", 2 } };
    const auto plan = HVPointTouchPlan::planFromListItem(
        { { "id", 42 }, { "content", content.dump() }, { "type", "clicker" }, { "name", "outside" } });
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->name, std::optional<std::string>("outside"));
    EXPECT_EQ(plan->planID, "42");
    EXPECT_EQ(plan->type, 1u);

    // Here the content is an object instead of text, and with no name or id on the item the
    // content's name stays and the id is empty.
    const auto withoutItemFields = HVPointTouchPlan::planFromListItem({ { "content", content } });
    ASSERT_TRUE(withoutItemFields);
    EXPECT_EQ(withoutItemFields->name, std::optional<std::string>("inside"));
    EXPECT_EQ(withoutItemFields->planID, "");

    // This content is valid JSON text, but it holds a string and not an object, so there is no
    // plan; neither is there one for an item without content.
    EXPECT_FALSE(HVPointTouchPlan::planFromListItem({ { "id", 1 }, { "content", "\"text\"" } }));
    EXPECT_FALSE(HVPointTouchPlan::planFromListItem({ { "id", 1 } }));
}

// The copy has its own name and its own list of groups, but the point objects are the same. Moving
// a point in the copy to 99 therefore moves it in the source, while a group added to the copy
// leaves the source with one.
TEST(HVPointTouchPlan, ACopyHasItsOwnNameButSharesThePoints)
{
    const auto source = recordedPlan();
    const auto copy = source->copy();
    copy->name = "改名";
    copy->groups[0]->touchPoints()[0]->pointX = 99;
    copy->groups.push_back(std::make_shared<HVTouchPointGroup>());

    EXPECT_EQ(source->name, std::optional<std::string>("早上"));
    EXPECT_EQ(source->groups[0]->touchPoints()[0]->pointX, 99);
    EXPECT_EQ(source->groups.size(), 1u);
    EXPECT_EQ(copy->planID, "77");
    EXPECT_EQ(copy->runCount(), -1);
    EXPECT_EQ(copy->duration, 4321u);
}

// An empty id or name leaves its parameter out, so a first save has no "schemeId" and an update
// has "8".
TEST(HVPointTouchPlan, SaveParametersCarryTheIdAndNameOnlyWhenSet)
{
    platformtest::SandboxScope sandbox;
    HVConfigure::setGameId("123");
    auto user = std::make_shared<HVUserInfo>();
    user->userId = "u1";
    HVGlobal::global().setUserInfo(user);

    auto plan = HVPointTouchPlan::pointTouchPlan();
    plan->name = "";
    const auto fresh = plan->saveParameters("clicker");
    EXPECT_EQ(fresh["userId"], "u1");
    EXPECT_EQ(fresh["gameId"], "123");
    EXPECT_EQ(fresh["type"], "clicker");
    EXPECT_FALSE(fresh.contains("schemeId"));
    EXPECT_FALSE(fresh.contains("name"));
    // The content is sent as text, so it is parsed before the check. It keeps the empty name that
    // the parameters leave out.
    EXPECT_EQ(json::parse(fresh["content"].get<std::string>())["name"], "");

    plan->planID = "8";
    plan->name = "方案";
    const auto update = plan->saveParameters("recording");
    EXPECT_EQ(update["schemeId"], "8");
    EXPECT_EQ(update["name"], "方案");
    EXPECT_FALSE(json::parse(update["content"].get<std::string>()).contains("planID"));

    // Without a user the key stays and its value is empty. User and configuration are global, so
    // both are cleared before the test ends.
    HVGlobal::global().setUserInfo(nullptr);
    EXPECT_EQ(plan->saveParameters("clicker")["userId"], "");
    HVConfigure::resetForTesting();
}

// Observers are called on changes, not when they are added: a count of 5 is heard once, and 6
// comes after the removal and is not heard.
TEST(HVPointTouchPlan, RunCountAndTouchPointsAreObserved)
{
    // A new point takes its place from the screen size: 0.6 x 400 = 240 and 0.2 x 800 = 160, as
    // checked at the end.
    ScreenScope screen({ 400, 800 }, 2);
    auto plan = HVPointTouchPlan::pointTouchPlan();
    std::vector<int64_t> counts;
    const uint64_t token = plan->addRunCountObserver([&](int64_t count) { counts.push_back(count); });
    plan->setRunCount(5);
    plan->removeRunCountObserver(token);
    plan->setRunCount(6);
    EXPECT_EQ(counts, std::vector<int64_t>({ 5 }));

    HVTouchPointGroup group;
    std::vector<size_t> sizes;
    group.addTouchPointsObserver([&](const HVTouchPointGroup::TouchPoints& points) { sizes.push_back(points.size()); });
    group.addTouchPoint(HVTouchPoint::touchPoint());
    group.addTouchPoint(HVTouchPoint::touchPoint());
    // A move is reported although the size stays 2, which gives the second 2 in the list.
    group.moveTouchPoint(0, 1);
    // Index 5 is out of range with two points: nothing is removed and no observer is called, so
    // the sizes go from 2 straight to 1.
    group.removeTouchPointAtIndex(5);
    group.removeTouchPointAtIndex(0);
    EXPECT_EQ(sizes, std::vector<size_t>({ 1, 2, 2, 1 }));

    const auto point = group.touchPoints()[0];
    EXPECT_EQ(point->pointX, 240);
    EXPECT_EQ(point->pointY, 160);
    EXPECT_EQ(point->tapNumbers, 1u);
    EXPECT_EQ(point->tapDuration, 80u);
    EXPECT_EQ(point->tapInterval, 1000u);
}

} // namespace
