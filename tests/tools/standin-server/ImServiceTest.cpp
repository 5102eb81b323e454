#include "tools/standin-server/ImService.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace standin {
namespace {

// The program takes the IM service from the platform scenario's "im" object;
// a scenario without one runs no IM service, and a broken one stops the
// program with a reason.
TEST(ImServiceTest, ThePlatformScenarioGivesTheImServiceWhenItHasOne)
{
    test::TempFolder folder;
    const struct {
        const char* name;
        const char* content; // null: no file
        bool service;
        bool error;
    } rows[] = {
        { "with im", R"({"replies": {}, "im": {"secret": "s", "profiles": {"u": {"nickName": "n"}}}})", true, false },
        { "without im", R"({"replies": {}})", false, false },
        { "im no object", R"({"im": 5})", false, true },
        { "not json", "{", false, true },
        { "no file", nullptr, false, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = row.content ? folder.write(std::string(row.name) + ".json", row.content).string()
                                             : (folder.path() / "missing.json").string();
        const ImServiceResult result = loadImService(path);
        EXPECT_EQ(result.service != nullptr, row.service);
        EXPECT_EQ(!result.error.empty(), row.error);
        if (result.service) {
            ASSERT_TRUE(result.service->profileOf("u"));
            EXPECT_EQ((*result.service->profileOf("u"))["nickName"], "n");
        }
    }
}

// A client keeps its history across a restart of the service, drops a
// message whose id it holds and orders what it holds by sequence: ids differ
// between starts, and within one, and every start numbers its messages above
// those of the start before.
TEST(ImServiceTest, MessageIdsStayUniqueAndSequencesRiseAcrossStartsOfTheService)
{
    const nlohmann::json scenario = { { "groups", { { "g", { { "owner", "o" }, { "members", { { { "userID", "u" } } } } } } } } };
    std::vector<std::string> ids;
    std::vector<uint64_t> sequences;
    for (int start = 0; start < 2; ++start) {
        ImService service(scenario);
        for (const char* text : { "one", "two" }) {
            ASSERT_TRUE(service.postMessage(
                { { "sender", "o" }, { "groupID", "g" }, { "elemType", "text" }, { "text", text } }));
        }
        const nlohmann::json state = service.state();
        for (const nlohmann::json& message : state["messages"]) {
            ids.push_back(message.value("msgID", ""));
            sequences.push_back(message.value("seq", uint64_t(0)));
        }
    }
    ASSERT_EQ(sequences.size(), 4u);
    EXPECT_TRUE(std::is_sorted(sequences.begin(), sequences.end()) && sequences[1] < sequences[2])
        << nlohmann::json(sequences).dump();
    EXPECT_EQ(sequences[1], sequences[0] + 1);
    ASSERT_EQ(ids.size(), 4u);
    const std::set<std::string> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), 4u) << nlohmann::json(ids).dump();
    for (const std::string& id : ids)
        EXPECT_TRUE(id.starts_with("msg-")) << id;
}

// A service started afresh knows only its scenario's members: the "join"
// control puts a user into a group whatever its joining rule, as the
// service's own act, and the group shows the join; a member, an unknown
// group or no user is refused.
TEST(ImServiceTest, TheJoinControlMakesAUserAMemberWhateverTheGroupsRule)
{
    const nlohmann::json scenario = { { "groups",
        { { "open", { { "owner", "o" }, { "groupAddOpt", 2 } } }, { "asked", { { "owner", "o" }, { "groupAddOpt", 1 } } },
            { "closed", { { "owner", "o" }, { "groupAddOpt", 0 } } } } } };
    ImService service(scenario);
    const auto isMember = [&](const std::string& group, const std::string& user) {
        const nlohmann::json members = service.state()["groups"][group].value("members", nlohmann::json::array());
        return std::any_of(members.begin(), members.end(),
            [&](const nlohmann::json& member) { return member.value("userID", "") == user; });
    };
    const struct {
        const char* name;
        nlohmann::json body;
        bool done;
    } rows[] = {
        { "an open group", { { "groupID", "open" }, { "userID", "u" } }, true },
        { "a group that asks", { { "groupID", "asked" }, { "userID", "u" } }, true },
        { "a closed group", { { "groupID", "closed" }, { "userID", "u" } }, true },
        { "a member already", { { "groupID", "open" }, { "userID", "u" } }, false },
        { "the owner", { { "groupID", "open" }, { "userID", "o" } }, false },
        { "an unknown group", { { "groupID", "nowhere" }, { "userID", "u" } }, false },
        { "no user", { { "groupID", "open" } }, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(service.memberControl("join", row.body), row.done);
    }
    for (const char* group : { "open", "asked", "closed" }) {
        SCOPED_TRACE(group);
        EXPECT_TRUE(isMember(group, "u"));
        const nlohmann::json messages = service.state()["messages"];
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                      [&](const nlohmann::json& message) { return message.value("groupID", "") == group; }),
            1)
            << "the join tip: " << messages.dump();
    }
    EXPECT_TRUE(service.state()["applications"].empty()) << "nobody was asked";
}

} // namespace
} // namespace standin
