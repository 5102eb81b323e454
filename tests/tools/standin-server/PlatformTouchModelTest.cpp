#include "tools/standin-server/PlatformTouchModel.h"

#include <gtest/gtest.h>

namespace standin {
namespace {

nlohmann::ordered_json touchPlanSave(const std::string& content, const std::string& schemeId = "",
    const std::string& name = "")
{
    nlohmann::ordered_json parameters = { { "userId", "u1" }, { "gameId", "123" }, { "content", content },
        { "type", "recording" } };
    if (!schemeId.empty())
        parameters["schemeId"] = schemeId;
    if (!name.empty())
        parameters["name"] = name;
    return parameters;
}

TEST(PlatformTouchModelTest, SaveCreatesAPlanThenUpdatesItByItsId)
{
    PlatformTouchModel model(nlohmann::json { { "touchTools", nlohmann::json::object() } });
    const std::string content = R"({"type":2,"runCount":-1,"duration":0,"groups":[]})";

    const auto created = model.answer("v1/MouseClicker/save", touchPlanSave(content));
    ASSERT_TRUE(created);
    EXPECT_EQ((*created)["code"], 200);
    const std::string id = (*created)["data"]["schemeId"];
    EXPECT_FALSE(id.empty());
    EXPECT_EQ((*created)["data"]["name"], "方案1");

    const auto named = model.answer("v1/MouseClicker/save", touchPlanSave(content, "", "跑图"));
    EXPECT_EQ((*named)["data"]["name"], "跑图");
    EXPECT_NE((*named)["data"]["schemeId"], id);

    // An update names the plan and answers no id.
    const std::string changed = R"({"type":2,"runCount":3,"duration":0,"groups":[]})";
    const auto updated = model.answer("v1/MouseClicker/save", touchPlanSave(changed, id, "新名字"));
    EXPECT_EQ((*updated)["code"], 200);
    EXPECT_FALSE((*updated)["data"].contains("schemeId"));
    ASSERT_EQ(model.plans()["u1"].size(), 2u);
    EXPECT_EQ(model.plans()["u1"][0]["content"], changed);
    EXPECT_EQ(model.plans()["u1"][0]["name"], "新名字");
    EXPECT_EQ(model.plans()["u1"][0]["type"], "recording");
}

TEST(PlatformTouchModelTest, SaveRefusesAnUnknownIdOrContentThatIsNoPlan)
{
    PlatformTouchModel model(nlohmann::json { { "touchTools", nlohmann::json::object() } });
    for (const auto& parameters : { touchPlanSave("{}", "999"), touchPlanSave("not json"), touchPlanSave("[1]") }) {
        const auto reply = model.answer("v1/MouseClicker/save", parameters);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["code"], 400) << parameters.dump();
    }
    EXPECT_TRUE(model.plans().empty() || model.plans()["u1"].empty());
}

} // namespace
} // namespace standin
