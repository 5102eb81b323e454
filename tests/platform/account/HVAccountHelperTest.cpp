/*
 * Checks how the admin check turns a server reply into one yes or no, when it gives no answer, and
 * which parameters it sends. The answer tests hand their replies to answersTo, which scripts them
 * all first and then runs the checks one after another, so the answer at index i belongs to reply
 * i.
 */
#include "../core/PlatformApiTestSupport.h"

#include "platform/account/HVAccountHelper.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace {

using platformtest::PlatformApiTest;

class HVAccountHelperTest : public PlatformApiTest {
protected:
    // The completions of one check per reply, in order; nullopt where none came.
    // Where an answer is due the loop waits for it as long as a loaded
    // machine may need; where none is, it runs on for a second, which can
    // only miss a late wrong completion, never fail a right one.
    std::vector<std::optional<bool>> answersTo(const std::vector<nlohmann::json>& replies, bool answerDue)
    {
        nlohmann::json scripted = nlohmann::json::array();
        for (const auto& reply : replies)
            scripted.push_back({ { "json", reply } });
        setReplies("v1/Login/isAdmin", scripted);
        std::vector<std::optional<bool>> answers;
        for (size_t i = 0; i < replies.size(); ++i) {
            std::optional<bool> answer;
            HVAccountHelper::checkManagementWithUserId("501", [&answer](bool isAdmin) { answer = isAdmin; });
            // Requests add up over the test, so check i is on record once there are i + 1. This is
            // EXPECT and not ASSERT because a fatal assertion can't be used in a function that
            // returns a value.
            EXPECT_TRUE(waitForRequests(i + 1));
            foundation::RunLoop::main().runUntil(
                [&] { return answer.has_value(); }, std::chrono::seconds(answerDue ? 30 : 1));
            answers.push_back(answer);
        }
        return answers;
    }

    bool waitForRequests(size_t count)
    {
        return waitFor([&] { return requestsTo("v1/Login/isAdmin").size() >= count; });
    }
};

TEST_F(HVAccountHelperTest, TheAdminFlagIsReadByThePlatformsTextRule)
{
    // The values fit a rule that reads the flag as text, skips leading space, a sign and zeros,
    // and takes a digit from 1 to 9, a T or a Y as yes. "+01" comes down to 1 and is yes; 0.5
    // stops at the point after its zero and is no.
    const nlohmann::json yes[] = { 1, true, "true", "2", " 1", "Yes", "+01", 7.0 };
    const nlohmann::json no[] = { 0, 0.5, false, "0", "no", "", nullptr, "-0", nlohmann::json::object() };
    std::vector<nlohmann::json> replies;
    for (const auto& value : yes)
        replies.push_back({ { "code", 200 }, { "msg", "ok" }, { "data", { { "isAdmin", value } } } });
    for (const auto& value : no)
        replies.push_back({ { "code", 200 }, { "msg", "ok" }, { "data", { { "isAdmin", value } } } });
    const auto answers = answersTo(replies, true);
    ASSERT_EQ(answers.size(), std::size(yes) + std::size(no));
    for (size_t i = 0; i < answers.size(); ++i) {
        // The yes values were added first, so indexes 0 to 7 expect true and 8 to 16 expect false.
        const bool expected = i < std::size(yes);
        // Compares optionals, so a check that gave no answer fails here too, even where the answer
        // should be no.
        EXPECT_EQ(answers[i], std::optional<bool>(expected)) << replies[i]["data"]["isAdmin"].dump();
    }
}

// Each reply lacks one thing: the flag, the code 200, or an object as its data. The refused one
// does carry isAdmin 1, so its code alone must hold the answer back. A flag that is present but
// null is different: it answers no, as the test above shows.
TEST_F(HVAccountHelperTest, NoAnswerWithoutASuccessfulReplyThatHasTheFlag)
{
    const auto answers = answersTo({ { { "code", 200 }, { "msg", "ok" }, { "data", nlohmann::json::object() } },
        { { "code", 201 }, { "msg", "refused" }, { "data", { { "isAdmin", 1 } } } },
        { { "code", 200 }, { "msg", "ok" }, { "data", { 1, 2 } } } },
        false);
    EXPECT_EQ(answers, (std::vector<std::optional<bool>> { std::nullopt, std::nullopt, std::nullopt }));
}

TEST_F(HVAccountHelperTest, AnEmptyIdIsLeftOutOfTheRequest)
{
    // Both checks pass no completion, and their requests must still go out.
    HVAccountHelper::checkManagementWithUserId("", nullptr);
    HVAccountHelper::checkManagementWithUserId("42", nullptr);
    ASSERT_TRUE(waitForRequests(2));
    const auto requests = requestsTo("v1/Login/isAdmin");
    // The key is left out altogether, not sent with an empty value.
    EXPECT_EQ(requests[0]["parameters"], nlohmann::ordered_json::object());
    EXPECT_EQ(requests[1]["parameters"], (nlohmann::ordered_json { { "userId", "42" } }));
}

} // namespace
