/*
 * Drives the reachability flags by hand and checks the status, log line and callbacks that follow
 * from them. Flags go in through the shared ReachabilitySource, the shared ReachabilityMonitor
 * turns them into a status, and a NetworkStateListener reports that status and passes changes to
 * its callback. Delivery waits for the main run loop, so a test has to drain the loop before it
 * can expect an existing listener to show a new status or make a call.
 */
#include "engine/net/NetworkStateListener.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using namespace foundation;

class NetworkStateListenerTest : public ::testing::Test {
protected:
    // Flags of 0 mean not reachable, so a test starts from a known state whatever the machine's
    // real network is.
    void SetUp() override { ReachabilitySource::shared().setFlags(0); }
    void TearDown() override
    {
        // The monitor outlives the test; its callback must not reach into it.
        if (auto* monitor = ReachabilityMonitor::shared())
            monitor->setCallback({});
        // Changes still queued are run now that the callback is gone; the real flags are read
        // afterwards, when no test can hear them.
        drain();
        ReachabilitySource::shared().detectFromSystem();
    }

    static void changeFlags(ReachabilityFlags flags)
    {
        ReachabilitySource::shared().setFlags(flags);
        drain();
    }

    static void drain()
    {
        // Runs what is ready without waiting and stops at the first pass that finds nothing to do.
        while (RunLoop::main().runOnce(0ms)) { }
    }

    SystemLogCapture m_log;
};

TEST_F(NetworkStateListenerTest, StatusOfFlagsAndTheirLogLine)
{
    struct Row {
        ReachabilityFlags flags;
        int status;
        const char* logged;
    };
    const Row rows[] = {
        { 0, kNotReachable, "-- -------" },
        { kReachabilityIsWWAN, kNotReachable, "W- -------" },
        { kReachabilityReachable, kReachableViaWiFi, "-R -------" },
        { kReachabilityReachable | kReachabilityIsWWAN, kReachableViaWWAN, "WR -------" },
        { kReachabilityReachable | kReachabilityIsWWAN | kReachabilityConnectionRequired, kReachableViaWWAN,
            "WR -c-----" },
        { kReachabilityReachable | kReachabilityConnectionRequired, kNotReachable, "-R -c-----" },
        { kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnDemand,
            kReachableViaWiFi, "-R -c--D--" },
        { kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnTraffic,
            kReachableViaWiFi, "-R -cC----" },
        { kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnDemand
                | kReachabilityInterventionRequired,
            kNotReachable, "-R -c-iD--" },
        { kReachabilityReachable | kReachabilityInterventionRequired, kReachableViaWiFi, "-R ---i---" },
        { kReachabilityReachable | kReachabilityTransientConnection | kReachabilityIsLocalAddress
                | kReachabilityIsDirect,
            kReachableViaWiFi, "-R t----ld" },
        { 0x7003f, kReachableViaWWAN, "WR tcCiDld" },
    };
    // Without Reachable nothing else counts. With it, WWAN decides first, even if a connection is
    // required. Otherwise a required connection is good enough if it comes up on demand or on
    // traffic and needs no intervention. The last row sets all nine flags and is still WWAN.
    for (const auto& row : rows) {
        m_log.clear();
        EXPECT_EQ(ReachabilityMonitor::statusForFlags(row.flags), row.status) << "flags 0x" << std::hex << row.flags;
        // One call writes one line, with a letter for each set flag and a dash for each clear one.
        EXPECT_EQ(m_log.lines(), std::vector<std::string> { std::string("Reachability Flag Status: ") + row.logged })
            << "flags 0x" << std::hex << row.flags;
    }
}

TEST_F(NetworkStateListenerTest, ListenerStartsWithTheCurrentStatus)
{
    // No drain is needed here: a new listener takes the flags as they are.
    ReachabilitySource::shared().setFlags(kReachabilityReachable | kReachabilityIsWWAN);
    NetworkStateListener cellular;
    EXPECT_EQ(cellular.getStatus(), kReachableViaWWAN);

    ReachabilitySource::shared().setFlags(kReachabilityReachable | kReachabilityConnectionRequired);
    NetworkStateListener offline;
    EXPECT_EQ(offline.getStatus(), kNotReachable);
}

TEST_F(NetworkStateListenerTest, CallbackHearsEachChangeOfStatusOnceOnTheMainRunLoop)
{
    NetworkStateListener listener;
    std::vector<int> heard;
    listener.setCallback([&heard](int status) { heard.push_back(status); });
    drain();
    EXPECT_TRUE(heard.empty()) << "the current status was reported when the callback was set";

    ReachabilitySource::shared().setFlags(kReachabilityReachable);
    EXPECT_TRUE(heard.empty()) << "called outside the main run loop";
    // The status waits for the run loop too, so a caller does not see it change ahead of the
    // callback.
    EXPECT_EQ(listener.getStatus(), kNotReachable);
    drain();
    EXPECT_EQ(heard, std::vector<int> { kReachableViaWiFi });
    EXPECT_EQ(listener.getStatus(), kReachableViaWiFi);

    // New flags with the same status are not a change.
    changeFlags(kReachabilityReachable | kReachabilityIsDirect);
    changeFlags(kReachabilityReachable | kReachabilityConnectionRequired);
    changeFlags(kReachabilityConnectionRequired);
    changeFlags(kReachabilityReachable | kReachabilityIsWWAN);

    // Of the four later changes two are silent: Direct keeps WiFi, and dropping Reachable keeps
    // the not reachable state that the required connection had already caused.
    EXPECT_EQ(heard, (std::vector<int> { kReachableViaWiFi, kNotReachable, kReachableViaWWAN }));
    EXPECT_EQ(listener.getStatus(), kReachableViaWWAN);
}

TEST_F(NetworkStateListenerTest, NewListenerReplacesTheMonitorAndItsCallback)
{
    NetworkStateListener first;
    std::vector<int> firstHeard, secondHeard;
    first.setCallback([&firstHeard](int status) { firstHeard.push_back(status); });

    NetworkStateListener second;
    second.setCallback([&secondHeard](int status) { secondHeard.push_back(status); });
    changeFlags(kReachabilityReachable);

    EXPECT_TRUE(firstHeard.empty());
    EXPECT_EQ(secondHeard, std::vector<int> { kReachableViaWiFi });
    // The first listener lost its callback to the second but still reads the current status.
    EXPECT_EQ(first.getStatus(), kReachableViaWiFi);
}

TEST_F(NetworkStateListenerTest, CallbackMayCreateANewListener)
{
    NetworkStateListener listener;
    std::unique_ptr<NetworkStateListener> created;
    // The new listener replaces the monitor while that monitor's callback is still running, so the
    // running callback has to outlive its replacement.
    listener.setCallback([&created](int) { created = std::make_unique<NetworkStateListener>(); });

    changeFlags(kReachabilityReachable);

    ASSERT_TRUE(created);
    EXPECT_EQ(created->getStatus(), kReachableViaWiFi);
}

TEST_F(NetworkStateListenerTest, StatusTexts)
{
    // Numbers outside 0 to 2, on either side, read as Error.
    const std::pair<int, const char*> rows[] = {
        { 0, "NotReachable" },
        { 1, "ReachableViaWWAN" },
        { 2, "ReachableViaWiFi" },
        { 3, "Error" },
        { -1, "Error" },
    };
    for (const auto& [status, text] : rows)
        EXPECT_STREQ(networkStatusText(status), text) << "status " << status;
}

} // namespace
} // namespace ostrel
