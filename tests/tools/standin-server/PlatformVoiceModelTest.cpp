/*
 * Sends list, power, apply, add and delete requests straight to a PlatformVoiceModel built from a
 * small scenario, and checks the replies and the rooms it holds. Rooms and review states live in
 * the model, so an apply, add or delete changes what later calls on the same model answer. Tests
 * that need other starting data edit a copy of the scenario before building the model.
 */
#include "tools/standin-server/PlatformVoiceModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace standin {
namespace {

// Game 200001 has three rooms and game 300 one; "501" may create rooms,
// "502" is refused and "503" named as text.
nlohmann::json voiceScenario()
{
    // The values are picked to make the cases differ: a page size of 2 splits the three rooms over
    // two pages, room 4102 has another room's shown number in its name, user 503 has a power given
    // as text, and user 504 has an empty nicename and no power entry.
    return nlohmann::json::parse(R"({
        "login": {"users": [{"id": "501", "username": "demo_player", "nicename": "Demo"},
                            {"id": "504", "username": "plain_player", "nicename": ""}]},
        "voice": {"pageSize": 2, "power": {"501": 1, "502": 3, "503": "1"},
            "rooms": [
                {"room_id": "4101", "room_id_show": "1001", "game_id": "200001", "name": "开黑小队", "owner": "502"},
                {"room_id": "4102", "room_id_show": "1002", "game_id": "200001", "name": "夜聊 1001", "owner": "503"},
                {"room_id": "4103", "room_id_show": "2001", "game_id": "200001", "name": "新手村", "owner": "502"},
                {"room_id": "4104", "room_id_show": "1003", "game_id": "300", "name": "别的游戏", "owner": "502"}]}})");
}

// Gives the shown numbers in reply order; a missing reply and an empty page both come back as an
// empty vector.
std::vector<std::string> listedShows(PlatformVoiceModel& model, const std::string& keyword, int64_t page)
{
    const auto reply = model.answer("v1/Voice/list", { { "gameId", "200001" }, { "keyword", keyword }, { "page", page } });
    std::vector<std::string> shows;
    if (reply) {
        for (const auto& room : (*reply)["data"]["list"])
            shows.push_back(room["room_id_show"]);
    }
    return shows;
}

TEST(PlatformVoiceModelTest, ListMatchesTheKeywordOnNumberOrNameInPagesOfTheGamesRooms)
{
    PlatformVoiceModel model(voiceScenario());
    // "1001" finds room 4101 by its number and 4102 by its name. "200" finds only 2001, although
    // the game id 200001 contains it too, so the game id is not searched. "1003" belongs to a room
    // of game 300 and finds nothing here.
    struct Case {
        std::string keyword;
        int64_t page;
        std::vector<std::string> shows;
    } cases[] = {
        { "", 1, { "1001", "1002" } },
        { "", 2, { "2001" } },
        { "", 3, {} },
        // The number matches as part of the shown number or of the name.
        { "1001", 1, { "1001", "1002" } },
        { "200", 1, { "2001" } },
        { "新手", 1, { "2001" } },
        // Sent as typed: spaces are part of the keyword.
        { " 新手", 1, {} },
        { "1003", 1, {} },
    };
    for (const Case& row : cases)
        EXPECT_EQ(listedShows(model, row.keyword, row.page), row.shows) << "\"" << row.keyword << "\" page " << row.page;
}

TEST(PlatformVoiceModelTest, PowerAnswersTheScenarioValueAndApplyPutsTheUserUnderReview)
{
    PlatformVoiceModel model(voiceScenario());
    // Returns a copy of the JSON value, since the reply is a temporary. Keeping it as JSON lets
    // the checks tell the number 1 from the text "1".
    auto power = [&](const std::string& user) {
        return (*model.answer("v1/Voice/power", { { "userId", user } }))["data"]["isExamine"];
    };
    EXPECT_EQ(power("501"), 1);
    EXPECT_EQ(power("503"), "1");
    EXPECT_EQ(power("502"), 3);
    // A user the scenario does not list gets 0 instead of an error.
    EXPECT_EQ(power("nobody"), 0);

    const auto applied = model.answer("v1/Voice/apply", { { "userId", "502" } });
    ASSERT_TRUE(applied);
    EXPECT_EQ((*applied)["code"], 200);
    // The scenario gave 502 the value 3; the apply replaced it with 2.
    EXPECT_EQ(power("502"), 2);
    // An apply that names no user is refused.
    EXPECT_EQ((*model.answer("v1/Voice/apply", nlohmann::ordered_json::object()))["code"], 400);
}

TEST(PlatformVoiceModelTest, AddRegistersANewListedRoomForAPermittedUserOnly)
{
    PlatformVoiceModel model(voiceScenario());
    // A name of spaces is accepted and stored unchanged, while the empty name further down is
    // refused.
    const nlohmann::ordered_json request = { { "userId", "501" }, { "gameId", "200001" }, { "name", "   " },
        { "cover", "http://127.0.0.1/a.png" } };
    const auto created = model.answer("v1/Voice/add", request);
    ASSERT_TRUE(created);
    ASSERT_EQ((*created)["code"], 200);
    // Texts of digits, one above the highest held.
    EXPECT_EQ((*created)["data"]["roomId"], "4105");
    // The highest shown number is 2001, giving 2002. The highest room id, 4104, belongs to game
    // 300, so ids are counted across games.
    EXPECT_EQ((*created)["data"]["roomIdShow"], "2002");
    // A new room goes to the front, which also puts it first on page 1 of the list.
    const auto& room = model.rooms().front();
    EXPECT_EQ(room["name"], "   ");
    EXPECT_EQ(room["owner"], "501");
    EXPECT_EQ(room["nick"], "Demo");
    EXPECT_EQ(room["cover"], "http://127.0.0.1/a.png");
    EXPECT_EQ(listedShows(model, "", 1).front(), "2002");

    // A permission given as text counts; without a nickname the user name
    // is the room's nick.
    nlohmann::json scenario = voiceScenario();
    scenario["voice"]["power"]["504"] = "1";
    PlatformVoiceModel other(scenario);
    auto asUser = request;
    asUser["userId"] = "504";
    EXPECT_EQ((*other.answer("v1/Voice/add", asUser))["code"], 200);
    EXPECT_EQ(other.rooms().front()["nick"], "plain_player");

    // User 502 has a power of 3 and "nobody" has none; neither may create.
    for (const char* user : { "502", "nobody" }) {
        auto refused = request;
        refused["userId"] = user;
        EXPECT_EQ((*model.answer("v1/Voice/add", refused))["code"], 400) << user;
    }
    auto unnamed = request;
    unnamed["name"] = "";
    EXPECT_EQ((*model.answer("v1/Voice/add", unnamed))["code"], 400);
    // Four scenario rooms plus the one created: the refused requests added nothing.
    EXPECT_EQ(model.rooms().size(), 5u);
}

TEST(PlatformVoiceModelTest, TheScenarioMayNameTheNextIds)
{
    nlohmann::json scenario = voiceScenario();
    scenario["voice"]["nextRoomId"] = 4242;
    // Room 4101 already shows 1001, yet the scenario's number is used as given. Both ids are
    // numbers here and texts in the reply.
    scenario["voice"]["nextRoomIdShow"] = 1001;
    PlatformVoiceModel model(scenario);
    const auto created
        = model.answer("v1/Voice/add", { { "userId", "501" }, { "gameId", "200001" }, { "name", "房间" }, { "cover", "" } });
    EXPECT_EQ((*created)["data"], nlohmann::json({ { "roomId", "4242" }, { "roomIdShow", "1001" } }));
}

TEST(PlatformVoiceModelTest, DeleteRemovesOnlyTheAskingOwnersRoom)
{
    PlatformVoiceModel model(voiceScenario());
    // The rows share one model and run in order: the last repeats the delete that succeeded two
    // rows earlier and is refused because the room is gone.
    struct Case {
        nlohmann::ordered_json request;
        int code;
    } cases[] = {
        { { { "roomId", 4101 }, { "userId", "503" } }, 400 },
        { { { "roomId", 4101 } }, 400 },
        { { { "roomId", 9999 }, { "userId", "502" } }, 400 },
        // The id as a number or as its text.
        { { { "roomId", 4101 }, { "userId", "502" } }, 200 },
        { { { "roomId", "4103" }, { "userId", "502" } }, 200 },
        { { { "roomId", 4101 }, { "userId", "502" } }, 400 },
    };
    for (const Case& row : cases)
        EXPECT_EQ((*model.answer("v1/Voice/delete", row.request))["code"], row.code) << row.request.dump();
    // With 4101 and 4103 deleted, the game keeps only 4102, which belongs to 503.
    EXPECT_EQ(listedShows(model, "", 1), std::vector<std::string>({ "1002" }));
}

TEST(PlatformVoiceModelTest, WithoutTheSectionTheModelAnswersNothing)
{
    // Without a "voice" object answer() returns an empty optional, not a reply with an error code.
    PlatformVoiceModel model(nlohmann::json::object());
    EXPECT_FALSE(model.answer("v1/Voice/list", { { "gameId", "200001" } }));
    EXPECT_FALSE(model.answer("v1/Voice/power", { { "userId", "501" } }));
}

} // namespace
} // namespace standin
