/*
 * Tests how network reachability is worked out and delivered, without depending on the machine's
 * real network except in the one test that resumes detection. A shared source holds the current
 * flags, references made for an address or a host name read them, and scheduled references hear of
 * changes through a run loop. The fixture fixes the source at 0 and owns a loop that turns only
 * when a test drains it, so a test can act between a change and its delivery. A separate test at
 * the end maps flag combinations to a connection status.
 */
#include "os/foundation/Reachability.h"

#include "os/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace foundation {
namespace {

using namespace std::chrono_literals;

class ReachabilityTest : public ::testing::Test {
protected:
    // Setting flags by hand also stops detection, so the real network cannot disturb a test.
    // TearDown turns detection back on for whoever uses the shared source next.
    void SetUp() override { ReachabilitySource::shared().setFlags(0); }
    void TearDown() override { ReachabilitySource::shared().detectFromSystem(); }

    static std::unique_ptr<Reachability> createForDefaultRoute()
    {
        // An all-zero IPv4 address names no particular host and serves here as the default route.
        sockaddr_in zeroAddress {};
        zeroAddress.sin_family = AF_INET;
        return Reachability::createWithAddress(reinterpret_cast<const sockaddr*>(&zeroAddress));
    }

    // Schedules the reference on the test's loop and records what it delivers.
    void watch(Reachability& reachability, std::vector<ReachabilityFlags>& received)
    {
        // The vector is held by reference, so it must still exist whenever the loop is drained.
        reachability.setCallback([&received](ReachabilityFlags flags) { received.push_back(flags); });
        // A fatal check in a helper leaves only the helper. The calling test carries on and would
        // fail again on its empty list.
        ASSERT_TRUE(reachability.scheduleWithRunLoop(m_loop));
    }

    void drain()
    {
        // Takes turns without waiting until one returns false, so deliveries already queued are
        // handled before the checks.
        while (m_loop.runOnce(0ms)) { }
    }

    RunLoop m_loop;
};

TEST_F(ReachabilityTest, SystemInterfacesGiveReachableOnlyForAnUpNonLoopbackInterfaceWithARoutableAddress)
{
    struct Row {
        const char* what;
        std::vector<NetworkInterfaceAddress> interfaces;
        ReachabilityFlags expected;
    };
    // The three booleans read as up, loopback and routable address, as the labels show. An
    // interface may be listed more than once: in the last row the first wlan0 entry has no
    // routable address and the second has one, and that single usable entry is enough.
    const Row rows[] = {
        { "no interfaces", {}, 0 },
        { "loopback only", { { "lo", true, true, true } }, 0 },
        { "ethernet up with an address", { { "lo", true, true, true }, { "eth0", true, false, true } },
            kReachabilityReachable },
        { "ethernet down", { { "eth0", false, false, true } }, 0 },
        { "ethernet up without a routable address", { { "eth0", true, false, false } }, 0 },
        { "one of several interfaces usable",
            { { "eth0", false, false, true }, { "wlan0", true, false, false }, { "wlan0", true, false, true } },
            kReachabilityReachable },
    };
    for (const auto& row : rows)
        EXPECT_EQ(ReachabilitySource::flagsForInterfaces(row.interfaces), row.expected) << row.what;
}

TEST_F(ReachabilityTest, ChangesArriveOnTheRunLoopOncePerChangeWithTheNewFlags)
{
    auto reachability = createForDefaultRoute();
    ASSERT_TRUE(reachability);
    std::vector<ReachabilityFlags> received;
    watch(*reachability, received);

    ReachabilitySource::shared().setFlags(kReachabilityReachable);
    EXPECT_TRUE(received.empty()) << "delivered inside setFlags instead of on the run loop";
    // The reference reads the new state at once, although its callback has not run yet.
    EXPECT_EQ(reachability->flags(), kReachabilityReachable);
    drain();
    // The same flags again are no change, so this adds nothing to the list.
    ReachabilitySource::shared().setFlags(kReachabilityReachable);
    drain();
    // Two changes without a drain between them must both arrive, in order, and not be merged into
    // the last state. With the first change that makes three deliveries.
    ReachabilitySource::shared().setFlags(kReachabilityReachable | kReachabilityIsWWAN);
    ReachabilitySource::shared().setFlags(0);
    drain();

    EXPECT_EQ(received, (std::vector<ReachabilityFlags> {
        kReachabilityReachable, kReachabilityReachable | kReachabilityIsWWAN, 0 }));
}

TEST_F(ReachabilityTest, ChangesPendingWhenUnscheduledOrDestroyedAreDropped)
{
    auto unscheduled = createForDefaultRoute();
    auto destroyed = createForDefaultRoute();
    auto kept = createForDefaultRoute();
    std::vector<ReachabilityFlags> unscheduledReceived, destroyedReceived, keptReceived;
    watch(*unscheduled, unscheduledReceived);
    watch(*destroyed, destroyedReceived);
    watch(*kept, keptReceived);

    // Queues a delivery for all three references. Two of them are then withdrawn before the loop
    // gets a turn, which is the moment under test.
    ReachabilitySource::shared().setFlags(kReachabilityReachable);
    unscheduled->unscheduleFromRunLoop();
    destroyed.reset();
    drain();
    // A second change shows that the withdrawn references stay silent and the kept one goes on
    // hearing.
    ReachabilitySource::shared().setFlags(0);
    drain();

    EXPECT_TRUE(unscheduledReceived.empty());
    EXPECT_TRUE(destroyedReceived.empty());
    EXPECT_EQ(keptReceived, (std::vector<ReachabilityFlags> { kReachabilityReachable, 0 }));
}

TEST_F(ReachabilityTest, CallbackMayReplaceItselfAndDestroyItsReference)
{
    auto reachability = createForDefaultRoute();
    std::vector<std::string> heard;
    const std::string firstName = "first callback, with a capture too large to be stored inline";
    // The text is copied into the callback, so it lives in the very object that the inner
    // setCallback replaces. Reading it afterwards fails if the running callback is not kept alive
    // until it returns.
    reachability->setCallback([&, firstName](ReachabilityFlags) {
        reachability->setCallback([&](ReachabilityFlags) {
            heard.push_back("second");
            // Destroys the reference from inside its own callback, so nothing after this line may
            // use it.
            reachability.reset();
        });
        // Still readable: the replaced callback runs to its end.
        heard.push_back(firstName);
    });
    ASSERT_TRUE(reachability->scheduleWithRunLoop(m_loop));

    // Three changes are queued before the loop turns. The first runs the original callback, the
    // second runs its replacement, which destroys the reference, and the third is dropped, leaving
    // two entries.
    ReachabilitySource::shared().setFlags(kReachabilityReachable);
    ReachabilitySource::shared().setFlags(0);
    ReachabilitySource::shared().setFlags(kReachabilityReachable);
    drain();

    EXPECT_EQ(heard, (std::vector<std::string> { firstName, "second" }));
    EXPECT_FALSE(reachability);
}

TEST_F(ReachabilityTest, ReferencesAreMadeOnlyForIpAddresses)
{
    // Only the address family is filled in, so the family alone separates the accepted IPv4 and
    // IPv6 addresses from the refused local socket.
    sockaddr_in ipv4 {};
    ipv4.sin_family = AF_INET;
    sockaddr_in6 ipv6 {};
    ipv6.sin6_family = AF_INET6;
    sockaddr_un local {};
    local.sun_family = AF_UNIX;

    EXPECT_TRUE(Reachability::createWithAddress(reinterpret_cast<const sockaddr*>(&ipv4)));
    EXPECT_TRUE(Reachability::createWithAddress(reinterpret_cast<const sockaddr*>(&ipv6)));
    EXPECT_FALSE(Reachability::createWithAddress(reinterpret_cast<const sockaddr*>(&local)));
    // A null address gives no reference, just like an unsupported family.
    EXPECT_FALSE(Reachability::createWithAddress(nullptr));
}

TEST_F(ReachabilityTest, AHostNameAnswersWithTheDefaultRoutesState)
{
    EXPECT_FALSE(Reachability::createWithName(""));
    // The .test domain is reserved and has no public hosts, so the Reachable expected below comes
    // from the source's flags and not from finding this host. A name with a port is accepted too.
    auto host = Reachability::createWithName("api.example.test:8600");
    ASSERT_TRUE(host);
    ReachabilitySource::shared().setFlags(0);
    EXPECT_EQ(host->flags(), ReachabilityFlags(0));
    ReachabilitySource::shared().setFlags(kReachabilityReachable);
    EXPECT_EQ(host->flags(), kReachabilityReachable);
}

TEST_F(ReachabilityTest, FixedFlagsSurviveRefreshesUntilDetectionResumes)
{
    auto& source = ReachabilitySource::shared();
    source.setFlags(kReachabilityReachable | kReachabilityIsWWAN);
    // A refresh must leave flags set by hand alone, or the fixed state of the other tests could
    // change under them.
    source.refresh();
    EXPECT_FALSE(source.isDetecting());
    EXPECT_EQ(source.currentFlags(), kReachabilityReachable | kReachabilityIsWWAN);

    source.detectFromSystem();
    EXPECT_TRUE(source.isDetecting());
    // Whatever this machine's network is, the system answers, and only with
    // the flags that detection can give.
    auto flags = source.currentFlags();
    // Fatal, because the next line reads the value.
    ASSERT_TRUE(flags.has_value());
    // Masks out the one flag detection may give and expects nothing to remain. A machine without a
    // network yields 0 and passes as well.
    EXPECT_EQ(*flags & ~kReachabilityReachable, 0u);
}

} // namespace
} // namespace foundation

namespace foundation {
namespace {

TEST(NetworkReachabilityStatusTest, FlagsGiveNoneWiFiOrCellular)
{
    struct Row {
        ReachabilityFlags flags;
        NetworkReachabilityStatus status;
    };
    // Without the Reachable flag the cellular flag counts for nothing; with it, cellular or WiFi
    // is told apart by that flag. A required connection makes the network unreachable, unless it
    // comes up on traffic. Coming up on demand does not help when the user has to intervene.
    const Row rows[] = {
        { 0, NetworkReachabilityStatus::NotReachable },
        { kReachabilityIsWWAN, NetworkReachabilityStatus::NotReachable },
        { kReachabilityReachable, NetworkReachabilityStatus::ReachableViaWiFi },
        { kReachabilityReachable | kReachabilityIsWWAN, NetworkReachabilityStatus::ReachableViaWWAN },
        { kReachabilityReachable | kReachabilityConnectionRequired, NetworkReachabilityStatus::NotReachable },
        { kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnTraffic,
            NetworkReachabilityStatus::ReachableViaWiFi },
        { kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityConnectionOnDemand
                | kReachabilityInterventionRequired,
            NetworkReachabilityStatus::NotReachable },
    };
    // The flags are printed on failure because the rows carry no label of their own.
    for (const Row& row : rows)
        EXPECT_EQ(networkReachabilityStatus(row.flags), row.status) << "flags " << row.flags;
}

} // namespace
} // namespace foundation
