/*
 * Checks that a review trigger asks the server for permission after a five-second delay, and that
 * the store prompt follows only if the answer and the system version allow it. The delay runs on a
 * manual clock, so tests advance time instead of sleeping, while requests and answers still need
 * the main run loop to turn. A line in the system log marks an answer as handled, and the tests
 * wait for it before they count prompts or finish.
 */
#include "channel/startup/TarvoSDKReviewModel.h"

#include "ChannelServerSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/Device.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/StoreReview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using channeltest::ChannelServerScope;

// The review-status requests the server has received.
nlohmann::json statusRequests(ChannelServerScope& server)
{
    nlohmann::json found = nlohmann::json::array();
    // Paths are matched by their ending, because the server's base comes before the API path.
    for (const auto& request : server.service().receivedRequests())
        if (request["path"].get<std::string>().ends_with(tarvoSDKStr("TarvoSDKApiIosPraiseQuery")))
            found.push_back(request);
    return found;
}

// Counts handled answers, which is a later point than the server receiving the request. Waiting on
// the requests alone could end a test while an answer is still on its way.
size_t answeredCount(const foundation::SystemLogCapture& log)
{
    const auto lines = log.lines();
    return std::count_if(lines.begin(), lines.end(),
        [](const std::string& line) { return line.find("TarvoSDK review status answered") != std::string::npos; });
}

class ReviewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&m_clock);
        TarvoSDKUtils::getSharedInstance().TarvoSDKDomain = m_server.base("", "TarvoSDKServerUrl2");
        ui::StoreReview::shared().resetCountForTesting();
    }
    void TearDown() override
    {
        // The global clock pointer is cleared here, before the fixture and its m_clock member are
        // destroyed.
        foundation::setClock(nullptr);
        foundation::Device::current().setSystemVersion(m_version);
        ui::StoreReview::shared().resetCountForTesting();
    }

    // Sends one trigger with the server answering allow, and waits for the
    // answer to be handled.
    void triggerWithAllow(int allow)
    {
        m_server.service().mergeScenario({ { "answers",
            { { "TarvoSDKApiIosPraiseQuery", { { "json", { { "success", 1 }, { "allow", allow } } } } } } } });
        // The log keeps growing over several triggers in one test, so the wait is for one line
        // more than before and not for a fixed number.
        const size_t before = answeredCount(m_log);
        TarvoSDKReviewModel::instance().showTarvoSDKReview("2");
        // The request becomes due exactly at five seconds, so this step releases it without a real
        // wait.
        m_clock.advance(5s);
        EXPECT_TRUE(ChannelServerScope::runMainUntil([&] { return answeredCount(m_log) > before; }));
    }

    foundation::SystemLogCapture m_log;
    ChannelServerScope m_server;
    foundation::ManualClock m_clock;
    const std::string m_version = foundation::Device::current().systemVersion();
};

TEST_F(ReviewModelTest, TwoTriggersWithinFiveSecondsSendTwoStatusRequestsWithTheCounts)
{
    TarvoSDKReviewModel& model = TarvoSDKReviewModel::instance();
    // Two logins are added so that the request must report "2". The expectation relies on the
    // count starting at zero.
    model.addTarvoSDKLoginTimes();
    model.addTarvoSDKLoginTimes();
    model.showTarvoSDKReview("1");
    // The triggers fall at 0 s and 2 s, so their requests are due at 5 s and 7 s. The next step
    // reaches 4.9 s, when neither may be sent, and the later 3 s step reaches 7.9 s, when both are
    // due.
    m_clock.advance(2s);
    model.showTarvoSDKReview("1");
    m_clock.advance(2900ms);
    // The condition is never true, so the loop runs for the full 50 ms of real time and gives a
    // request sent too early the chance to show up.
    foundation::RunLoop::main().runUntil([] { return false; }, 50ms);
    EXPECT_EQ(statusRequests(m_server).size(), 0u) << "a request went out before its 5 s";

    m_clock.advance(3s);
    // Both answers are handled here, so that none reaches a later test.
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return answeredCount(m_log) >= 2; }));
    // Two requests show that the second trigger neither replaces the first nor is merged with it.
    EXPECT_EQ(statusRequests(m_server).size(), 2u);
    const nlohmann::json request = statusRequests(m_server)[0]["fields"];
    EXPECT_EQ(request[tarvoSDKStr("TarvoSDKLoginNum")], "2") << request.dump();
    EXPECT_EQ(request[tarvoSDKStr("TarvoSDKFirstActiveTime")], model.getTarvoSDKAppFirstOpenTime().value_or("none")) << request.dump();
}

TEST_F(ReviewModelTest, AReviewIsRequestedOnlyWhenAllowedFrom10Point3)
{
    struct Row {
        const char* version;
        int allow;
        int requests;
    };
    // The rows on either side of the limit both have allow set to 1, so 10.2 giving 0 and 10.3
    // giving 1 depends on the version alone. The second row shows that a refusal also stops the
    // prompt on a new system.
    const Row rows[] = { { "16.0", 1, 1 }, { "16.0", 0, 0 }, { "10.2", 1, 0 }, { "10.3", 1, 1 } };
    for (const Row& row : rows) {
        foundation::Device::current().setSystemVersion(row.version);
        // The prompt count is cleared for each row, as the expected numbers are per trigger and
        // not running totals.
        ui::StoreReview::shared().resetCountForTesting();
        triggerWithAllow(row.allow);
        EXPECT_EQ(ui::StoreReview::shared().requestCount(), row.requests) << row.version << " allow " << row.allow;
    }
}

} // namespace
