/*
 * Checks when the advertising identifier is revealed and how the permission prompt behaves. The
 * first test changes the enabled flag and the authorization status in turn on one object and reads
 * the identifier after each change. The second asks for permission twice and has to run the main
 * loop, since the answer arrives there later.
 */
#include "os/foundation/Tracking.h"

#include "os/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace foundation {
namespace {

using namespace std::chrono_literals;

TEST(TrackingTest, TheIdentifierIsZeroUntilTrackingIsAllowed)
{
    Tracking tracking;
    tracking.setDeviceAdvertisingIdentifier("6D92078A-8246-4BA4-AE5B-76104861E7DC");
    EXPECT_EQ(tracking.advertisingIdentifier(), Tracking::kZeroIdentifier);
    tracking.setAdvertisingTrackingEnabled(true);
    // No status has been set yet, so the enabled flag alone decides.
    EXPECT_EQ(tracking.advertisingIdentifier(), "6D92078A-8246-4BA4-AE5B-76104861E7DC");
    tracking.setTrackingAuthorizationStatus(TrackingAuthorizationStatus::Denied);
    EXPECT_EQ(tracking.advertisingIdentifier(), Tracking::kZeroIdentifier);
    tracking.setTrackingAuthorizationStatus(TrackingAuthorizationStatus::Authorized);
    tracking.setAdvertisingTrackingEnabled(false);
    // The flag is off again, yet the identifier is given: once a status has been set, it outweighs
    // the flag in both directions.
    EXPECT_EQ(tracking.advertisingIdentifier(), "6D92078A-8246-4BA4-AE5B-76104861E7DC");
}

TEST(TrackingTest, ThePromptIsShownOnceAndAnsweredOnTheMainLoop)
{
    Tracking tracking;
    tracking.setPromptAnswer(TrackingAuthorizationStatus::Authorized);
    std::optional<TrackingAuthorizationStatus> answer;
    tracking.requestTrackingAuthorization([&](TrackingAuthorizationStatus status) { answer = status; });
    // The completion must not run inside the request call itself, so nothing has arrived before
    // the main loop turns.
    EXPECT_FALSE(answer);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.has_value(); }, 10s));
    EXPECT_EQ(*answer, TrackingAuthorizationStatus::Authorized);

    // The prompt would now answer differently. The second request still reports Authorized and the
    // count stays at one, so the first answer is kept and no new prompt is shown.
    tracking.setPromptAnswer(TrackingAuthorizationStatus::Denied);
    answer.reset();
    tracking.requestTrackingAuthorization([&](TrackingAuthorizationStatus status) { answer = status; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.has_value(); }, 10s));
    EXPECT_EQ(*answer, TrackingAuthorizationStatus::Authorized);
    EXPECT_EQ(tracking.promptsShown(), 1);
}

} // namespace
} // namespace foundation
