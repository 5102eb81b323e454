#pragma once

// The owner's phone for the voice-effect tests: its own IM client, audio room
// client and voice-room client logged in against the IM service and the
// audio room service on loopback, and a room view model over that client,
// on the manual clock with the SDK's images from the assembled bundle.

#include "../../vendors/im/ImServiceTestSupport.h"
#include "../../vendors/trtc/TrtcTestSupport.h"

#include "platform/core/HVSDKResource.h"
#include "platform/voice_rooms/HVVoiceRoomViewModel.h"
#include "platform/voice_rooms/VoiceRoomInfo.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/Application.h"
#include "support/ScopedTempDir.h"
#include "vendors/im/V2TIMManager.h"
#include "vendors/voice_scenario/VoiceRoomClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace voiceeffecttest {

using trtctest::kAppId;
using trtctest::kSecret;

struct Device {
    vendors::im::V2TIMManager im;
    vendors::trtc::TRTCCloud trtc;
    vendors::voice_scenario::VoiceRoomClient client { im, trtc };
    std::shared_ptr<trtctest::RecordingDelegate> sound = std::make_shared<trtctest::RecordingDelegate>();
};

class VoiceEffectTest : public ::testing::Test {
protected:
    static constexpr int64_t kRoomId = 5151;

    void SetUp() override
    {
        foundation::setClock(&clock);
        foundation::setHomeDirectory(home.path());
        foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
        hv_resetSDKResourceBundleForTesting();
        media::Microphone::setInjectedSource(std::make_shared<trtctest::ToneSource>(440, 0.5));
        ASSERT_TRUE(imServer.ready());
        ASSERT_TRUE(roomServer.ready());
        loggedIn();
    }
    void TearDown() override
    {
        model.reset();
        owner.reset();
        media::Microphone::setInjectedSource(nullptr);
        foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));
        foundation::Bundle::setMainBundlePath("");
        hv_resetSDKResourceBundleForTesting();
        foundation::setHomeDirectory("");
        foundation::setClock(nullptr);
    }

    // Waits for the network without moving the clock.
    static bool until(const std::function<bool()>& done)
    {
        return foundation::RunLoop::main().runUntil(done, std::chrono::milliseconds(60000));
    }

    // The owner's room view model for room kRoomId, made as the room screen
    // makes it, over the owner's own client.
    std::shared_ptr<HVVoiceRoomViewModel> ownerModel()
    {
        auto info = std::make_shared<VoiceRoomInfo>(kRoomId, "owner", 13);
        info->roomName = "夜谈";
        info->ownerName = "房主";
        info->coverUrl = "http://cover/1.png";
        info->needRequest = true;
        return HVVoiceRoomViewModel::viewModelWithRoomInfo(info, HVVoiceRoomViewModel::RoleOwner, owner->client);
    }

    // The owner creates the room through the model and sits on seat 0.
    void ownerInRoom()
    {
        model->createRoomWithAuidoQuality(2);
        ASSERT_TRUE(until([&] { return model->mSelfSeatIndex() == 0; }));
    }

    // The peak of what the owner's device played over `frames` frames.
    int playedPeak(int frames)
    {
        owner->sound->mixed.clear();
        trtctest::stepFrames(clock, frames, { &owner->trtc });
        int peak = 0;
        for (const auto& frame : owner->sound->mixed.frames())
            peak = std::max(peak, trtctest::peakOf(frame));
        return peak;
    }

    vendors::trtc::TXAudioEffectManager& kit() { return owner->trtc.getAudioEffectManager(); }

    foundation::ManualClock clock;
    testsupport::ScopedTempDir home { "voice-effects" };
    imtest::InProcessImServer imServer { { { "secret", kSecret }, { "profiles", { { "owner", { { "nickName", "房主" } } } } } } };
    trtctest::InProcessRoomServer roomServer;
    std::unique_ptr<Device> owner;
    std::shared_ptr<HVVoiceRoomViewModel> model;

private:
    void loggedIn()
    {
        owner = std::make_unique<Device>();
        const std::string sig = standin::ImService::signatureFor(kSecret, "owner");
        ASSERT_TRUE(owner->im.initSDK(static_cast<int32_t>(kAppId), {}));
        std::optional<int> code;
        owner->im.login("owner", sig, [&] { code = 0; }, [&](int failure, const std::string&) { code = failure; });
        ASSERT_TRUE(until([&] { return code.has_value(); }));
        ASSERT_EQ(code.value_or(-1), 0);
        owner->trtc.setAudioFrameDelegate(owner->sound);
        owner->client.login(static_cast<int32_t>(kAppId), "owner", sig);
        ASSERT_TRUE(until([&] { return owner->client.selfName() == "房主"; }));
        model = ownerModel();
        ASSERT_TRUE(model);
    }
};

} // namespace voiceeffecttest
