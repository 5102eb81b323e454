/*
 * Drives PlatformTouchModel in process, with no server or HTTP: a test builds a model from an
 * empty "touchTools" section, sends it requests by path through answer() and checks the JSON
 * reply. What the model stores is read back through plans(), keyed by user. The model keeps its
 * plans between calls, so the order of requests matters: the id that one save answers is the one
 * later saves, lists and deletes refer to.
 */
#include "tools/standin-server/PlatformTouchModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace standin {
namespace {

// Empty schemeId and name are left out of the request altogether, so a call without them takes the
// create path and gets the model's default name.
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

    // The same content saved again without an id becomes a second plan under a new id; equal
    // content is not merged.
    const auto named = model.answer("v1/MouseClicker/save", touchPlanSave(content, "", "跑图"));
    EXPECT_EQ((*named)["data"]["name"], "跑图");
    EXPECT_NE((*named)["data"]["schemeId"], id);

    // An update names the plan and answers no id.
    const std::string changed = R"({"type":2,"runCount":3,"duration":0,"groups":[]})";
    const auto updated = model.answer("v1/MouseClicker/save", touchPlanSave(changed, id, "新名字"));
    EXPECT_EQ((*updated)["code"], 200);
    EXPECT_FALSE((*updated)["data"].contains("schemeId"));
    // Two creates and one update leave two plans, so the update replaced content and name in
    // place. Index 0 is the plan created first: plans() holds them oldest first, the reverse of
    // the list reply.
    ASSERT_EQ(model.plans()["u1"].size(), 2u);
    EXPECT_EQ(model.plans()["u1"][0]["content"], changed);
    EXPECT_EQ(model.plans()["u1"][0]["name"], "新名字");
    EXPECT_EQ(model.plans()["u1"][0]["type"], "recording");
}

TEST(PlatformTouchModelTest, SaveRefusesAnUnknownIdOrContentThatIsNoPlan)
{
    PlatformTouchModel model(nlohmann::json { { "touchTools", nlohmann::json::object() } });
    // One unknown id, one text that does not parse, and one that is valid JSON but an array
    // instead of an object.
    for (const auto& parameters : { touchPlanSave("{}", "999"), touchPlanSave("not json"), touchPlanSave("[1]") }) {
        const auto reply = model.answer("v1/MouseClicker/save", parameters);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["code"], 400) << parameters.dump();
    }
    // Passes whether the model holds nothing at all or an empty entry for the user.
    EXPECT_TRUE(model.plans().empty() || model.plans()["u1"].empty());
}

// The ids of a list reply's plans, in order.
std::vector<std::string> touchListedIds(const std::optional<nlohmann::json>& reply)
{
    std::vector<std::string> ids;
    // A missing reply gives the same empty result as a reply without plans, so a test that must
    // tell them apart asserts the reply first.
    if (reply && (*reply)["data"]["list"].is_array()) {
        for (const auto& plan : (*reply)["data"]["list"])
            ids.push_back(plan["id"]);
    }
    return ids;
}

TEST(PlatformTouchModelTest, ListShowsTheUsersOwnPlansForTheGameNewestFirstAndDeleteTakesOnlyThem)
{
    PlatformTouchModel model(nlohmann::json { { "touchTools", nlohmann::json::object() } });
    const std::string content = R"({"type":1,"runCount":-1,"duration":0,"groups":[]})";
    // Fit for creating only: it reads schemeId from the reply, which an update does not carry.
    auto save = [&](const std::string& user, const std::string& game, const std::string& name) {
        nlohmann::ordered_json parameters = { { "userId", user }, { "gameId", game }, { "content", content },
            { "type", "clicker" }, { "name", name } };
        return (*model.answer("v1/MouseClicker/save", parameters))["data"]["schemeId"].get<std::string>();
    };
    // The plans of another game and another user are saved between the two that should be listed,
    // so a list that failed to filter would show them in the middle.
    const std::string first = save("u1", "123", "一");
    const std::string otherGame = save("u1", "456", "别的游戏");
    const std::string otherUser = save("u2", "123", "别人的");
    const std::string second = save("u1", "123", "二");
    auto list = [&](const std::string& user, nlohmann::ordered_json page = 1) {
        return model.answer("v1/MouseClicker/list", { { "userId", user }, { "gameId", "123" }, { "page", page } });
    };

    const auto listed = list("u1");
    ASSERT_TRUE(listed);
    EXPECT_EQ((*listed)["code"], 200);
    EXPECT_EQ(touchListedIds(listed), (std::vector<std::string> { second, first }));
    const auto& newest = (*listed)["data"]["list"][0];
    EXPECT_EQ(newest["name"], "二");
    EXPECT_EQ(newest["type"], "clicker");
    EXPECT_EQ(newest["content"], content);
    EXPECT_FALSE(newest["create_time"].get<std::string>().empty());
    // Both plans fit on page 1, which leaves page 2 empty.
    EXPECT_TRUE(touchListedIds(list("u1", 2)).empty());
    EXPECT_TRUE(touchListedIds(list("nobody")).empty());

    // Another user's plan, an unknown id and no id are refused and kept.
    for (const std::string& id : { otherUser, std::string("999"), std::string() }) {
        const auto refused = model.answer("v1/MouseClicker/delete", { { "userId", "u1" }, { "schemeId", id } });
        ASSERT_TRUE(refused);
        EXPECT_EQ((*refused)["code"], 400) << id;
    }
    // u1 has just tried to delete this plan by its correct id; it is still there for its owner.
    EXPECT_EQ(touchListedIds(list("u2")), (std::vector<std::string> { otherUser }));

    const auto deleted = model.answer("v1/MouseClicker/delete", { { "userId", "u1" }, { "schemeId", second } });
    EXPECT_EQ((*deleted)["code"], 200);
    EXPECT_EQ((*deleted)["msg"], "删除成功");
    EXPECT_EQ(touchListedIds(list("u1")), (std::vector<std::string> { first }));
    // Three saves by u1 less one delete make two.
    EXPECT_EQ(model.plans()["u1"].size(), 2u) << "the other game's plan stays";
    (void)otherGame;
}

} // namespace
} // namespace standin
