#pragma once

// The ground of the tests that put an owner's and a member's device in one
// process: the IM service and the audio room service of the stand-in server
// on loopback, the manual clock, a home folder and a microphone that hears a
// 440 Hz tone; and the steps every such test takes with a device.

#include "../im/ImServiceTestSupport.h"
#include "../trtc/TrtcTestSupport.h"

#include "os/foundation/Sandbox.h"
#include "support/ScopedTempDir.h"
#include "vendors/im/V2TIMManager.h"
#include "vendors/voice_scenario/VoiceRoomClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace voiceroomtest {

class VoiceRoomDeviceTest : public ::testing::Test {
protected:
    explicit VoiceRoomDeviceTest(const char* homeName)
        : home(homeName)
    {
    }

    void SetUp() override
    {
        foundation::setClock(&clock);
        foundation::setHomeDirectory(home.path());
        media::Microphone::setInjectedSource(std::make_shared<trtctest::ToneSource>(440, 0.5));
        ASSERT_TRUE(imServer.ready());
        ASSERT_TRUE(roomServer.ready());
    }
    // A test's devices must be gone before this runs.
    void TearDown() override
    {
        media::Microphone::setInjectedSource(nullptr);
        foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));
        foundation::setHomeDirectory("");
        foundation::setClock(nullptr);
    }

    // Waits for the network without moving the clock, so that no time-out
    // of the client runs out while an answer is on its way.
    static bool until(const std::function<bool()>& done)
    {
        return foundation::RunLoop::main().runUntil(done, std::chrono::milliseconds(60000));
    }

    // Logs a device's IM client in as the user, then its room client.
    static void logIn(vendors::im::V2TIMManager& im, vendors::voice_scenario::VoiceRoomClient& client,
        const std::string& userId)
    {
        const std::string sig = standin::ImService::signatureFor(trtctest::kSecret, userId);
        EXPECT_TRUE(im.initSDK(static_cast<int32_t>(trtctest::kAppId), {}));
        std::optional<int> code;
        im.login(userId, sig, [&] { code = 0; }, [&](int failure, const std::string&) { code = failure; });
        EXPECT_TRUE(until([&] { return code.has_value(); }));
        EXPECT_EQ(code.value_or(-1), 0) << userId;
        client.login(static_cast<int32_t>(trtctest::kAppId), userId, sig);
    }

    // The loudest sample a device played over that many frames, each run by
    // its sound thread.
    int peakOf(trtctest::RecordingDelegate& sound, const vendors::trtc::TRTCCloud& device, int frames)
    {
        sound.mixed.clear();
        trtctest::stepFrames(clock, frames, { &device });
        int peak = 0;
        for (const auto& frame : sound.mixed.frames())
            peak = std::max(peak, trtctest::peakOf(frame));
        return peak;
    }

    foundation::ManualClock clock;
    testsupport::ScopedTempDir home;
    imtest::InProcessImServer imServer { { { "secret", trtctest::kSecret },
        { "profiles", { { "owner", { { "nickName", "房主" } } }, { "member", { { "nickName", "成员" } } } } } } };
    trtctest::InProcessRoomServer roomServer;
};

} // namespace voiceroomtest
