/*
 * Drives the channel's SDK calls through the installed binding and checks both ends: what the
 * caller's callbacks receive and, for a signout, what is written to the transcript file. The
 * binding, the SDK state, the reachability flags and the transcript are shared by the whole
 * process, so the fixture sets them up before each test and puts them back afterwards.
 */
#include "app/HovaneSDKBinding.h"

#include "../platform/core/PlatformApiTestSupport.h"

#include "platform/core/HVGlobal.h"
#include "platform/sdk/HovaneSDK.h"

#include "os/foundation/Reachability.h"
#include "os/foundation/Transcript.h"
#include "support/ScopedTempDir.h"

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The channel's calls of the platform SDK with the app's binding installed,
// against the in-process platform stand-in.
class HovaneSDKBindingTest : public platformtest::PlatformApiTest {
protected:
    void SetUp() override
    {
        PlatformApiTest::SetUp();
        // Fixed flags replace the detected ones, so the machine's own network state has no say in
        // the results; TearDown detects again.
        foundation::ReachabilitySource::shared().setFlags(0);
        app::HovaneSDKBinding::install();
        ASSERT_TRUE(foundation::Transcript::shared().open(transcriptPath()));
    }
    // Closes the transcript while its folder still exists, since m_folder is destroyed only with
    // the fixture, and leaves the base class until last.
    void TearDown() override
    {
        foundation::Transcript::shared().close();
        HovaneSDKCalls::install(nullptr);
        HovaneSDK::resetForTesting();
        foundation::ReachabilitySource::shared().detectFromSystem();
        PlatformApiTest::TearDown();
    }

    std::string transcriptPath() const { return m_folder.path() + "/transcript.jsonl"; }
    // Reads the file afresh on each call and returns the entries of one kind in file order. Lines
    // that do not parse are skipped, because parsing without exceptions yields a discarded value
    // that is not an object.
    std::vector<nlohmann::json> transcript(const std::string& kind) const
    {
        std::vector<nlohmann::json> lines;
        std::ifstream in(transcriptPath());
        for (std::string line; std::getline(in, line);) {
            nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
            if (parsed.is_object() && parsed.value("kind", "") == kind)
                lines.push_back(std::move(parsed));
        }
        return lines;
    }

    testsupport::ScopedTempDir m_folder { "hovane-binding" };
};

TEST_F(HovaneSDKBindingTest, ASignoutReachesTheChannelsBlockAndTheTranscript)
{
    HovaneSDKCalls& calls = HovaneSDKCalls::shared();
    // The third argument is the orientation mask, read back unchanged on the next line.
    calls.registerAppId("1001", "123", 24);
    EXPECT_EQ(HovaneSDK::supportedInterfaceOrientationMask(), 24u);
    std::vector<std::string> heard;
    calls.signoutWithCallBack([&](long code, const std::string& msg) { heard.push_back(std::to_string(code) + " " + msg); });

    calls.signout();

    // Comparing the whole list also proves the block ran exactly once, and before signout
    // returned.
    EXPECT_EQ(heard, (std::vector<std::string> { "-1 账号注销" }));
    const auto lines = transcript("platform-signout");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["code"], -1);
    EXPECT_EQ(lines[0]["msg"], "账号注销");
}

TEST_F(HovaneSDKBindingTest, RoleUploadAnswersCodeOneForAStoredRoleAndZeroOtherwise)
{
    HovaneSDKCalls::shared().registerAppId("1001", "123", 2);
    struct Case {
        const char* name;
        bool loggedIn;
        const char* roleId;
        unsigned long code;
    };
    for (const Case& c : { Case { "stored", true, "r1", 1 }, Case { "no login", false, "r1", 0 },
             Case { "no role id", true, "", 0 } }) {
        SCOPED_TRACE(c.name);
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "501";
        // Set on every round, because the user is global and the login of the first case would
        // otherwise carry over into "no login".
        HVGlobal::global().setUserInfo(c.loggedIn ? user : nullptr);
        // Stays empty until the callback runs, which tells an answer of 0 from no answer yet.
        std::optional<unsigned long> code;
        HovaneSDKCalls::shared().uploadRoleInfoWithRoleId(c.roleId, "Hero", "10", "s1", "Server 1", "",
            [&](unsigned long answer, const std::string&) { code = answer; });
        ASSERT_TRUE(waitFor([&] { return code.has_value(); }));
        EXPECT_EQ(*code, c.code);
    }
}

} // namespace
