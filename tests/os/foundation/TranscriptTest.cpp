/*
 * Checks the transcript's line format and its masking of secrets. One test records to a file under
 * a manual clock and parses the lines back; the others call the masking functions directly and
 * need no open file. Masking works by name, in two places: members of JSON values and parameters
 * in the query part of a text.
 */
#include "os/foundation/Transcript.h"

#include "os/foundation/Clock.h"
#include "tests/support/ScopedTempDir.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace foundation {
namespace {

// Each line must be a complete JSON value of its own; parse() throws on a broken or empty line,
// which fails the test.
std::vector<nlohmann::json> readLines(const std::string& path)
{
    std::vector<nlohmann::json> lines;
    std::istringstream text(test::readTextFile(path));
    for (std::string line; std::getline(text, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(Transcript, LinesCarryTheClocksSecondsTheKindAndTheFields)
{
    testsupport::ScopedTempDir folder;
    const std::string path = folder.path() + "/transcript.jsonl";
    // Only the steady clock is fixed, at 100 s, because the "t" field is checked against it: 100.0
    // for the first line and 101.5 after the 1500 ms step. The wall clock time does not enter the
    // checks.
    ManualClock clock(std::chrono::steady_clock::time_point(std::chrono::seconds(100)), std::chrono::system_clock::now());
    setClock(&clock);
    Transcript transcript;
    transcript.record("before", { { "x", 1 } }); // not open: dropped
    ASSERT_TRUE(transcript.open(path));
    transcript.record("hud", { { "text", "加载中" } });
    clock.advance(std::chrono::milliseconds(1500));
    // Fields that are not an object have no names to merge into the line, so the number is
    // expected under "value".
    transcript.record("terminate", 0);
    transcript.close();
    setClock(nullptr);

    const std::vector<nlohmann::json> lines = readLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], nlohmann::json({ { "t", 100.0 }, { "kind", "hud" }, { "text", "加载中" } }));
    EXPECT_EQ(lines[1], nlohmann::json({ { "t", 101.5 }, { "kind", "terminate" }, { "value", 0 } }));
    // The parent folder does not exist, and open() reports failure instead of creating it.
    EXPECT_FALSE(transcript.open(folder.path() + "/missing/t.jsonl"));
}

TEST(Transcript, SecretsAreMaskedInMembersAtAnyDepthAndInQueryParameters)
{
    Transcript transcript;
    // Covers names in different case, an object within a list within an object, and a number as a
    // secret, which becomes the text "***". In the texts, a masked value ends at "&", "#" or a
    // space, and what follows is kept.
    const nlohmann::json fields = {
        { "url", "https://h/login?user=ann&token=abc123&x=1#top" },
        { "body", { { "user", "ann" }, { "nested", { { "Password", "hunter2" }, { "list", { { { "secret", 5 } } } } } } } },
        { "text", "see /pay?a=1&TOKEN=zz and more" },
    };
    const nlohmann::json expected = {
        { "url", "https://h/login?user=ann&token=***&x=1#top" },
        { "body", { { "user", "ann" }, { "nested", { { "Password", "***" }, { "list", { { { "secret", "***" } } } } } } } },
        { "text", "see /pay?a=1&TOKEN=*** and more" },
    };
    EXPECT_EQ(transcript.masked(fields), expected);

    // A later issue adds its own names.
    EXPECT_EQ(transcript.maskedText("x?cardNo=1"), "x?cardNo=1");
    transcript.addSecretName("cardNo");
    // The name was added as "cardNo" but matches "cardno", so added names ignore case as well. The
    // last parameter has no "=", hence no value to hide, and stays unchanged.
    EXPECT_EQ(transcript.maskedText("x?cardno=1&token"), "x?cardno=***&token");
    // Texts that only look like parameters outside a query stay.
    EXPECT_EQ(transcript.maskedText("token=abc"), "token=abc");
}

TEST(Transcript, TheAccountFieldsOfTheSdkScreensAreMaskedFromTheStart)
{
    Transcript transcript;
    // Runs on a fresh transcript without addSecretName, so these names must be built in. Each is
    // tried both as a query parameter and as a member two levels down.
    for (const char* name : { "passWord", "smsCode", "autoToken", "auto_token", "regToken", "changeToken", "userSig",
             "sign", "realName", "idCard", "sdkUserId" }) {
        SCOPED_TRACE(name);
        const std::string query = std::string("/api?a=1&") + name + "=v&b=2";
        EXPECT_EQ(transcript.maskedText(query), std::string("/api?a=1&") + name + "=***&b=2");
        // The harmless neighbour "nick" shows that only the named member is replaced, not the
        // whole object around it.
        const nlohmann::json nested = { { "data", { { "user", { { name, "v" }, { "nick", "ann" } } } } } };
        const nlohmann::json expected = { { "data", { { "user", { { name, "***" }, { "nick", "ann" } } } } } };
        EXPECT_EQ(transcript.masked(nested), expected);
    }
    // Names that merely contain one stay readable.
    EXPECT_EQ(transcript.maskedText("/api?signature=1&design=2"), "/api?signature=1&design=2");
}

} // namespace
} // namespace foundation
