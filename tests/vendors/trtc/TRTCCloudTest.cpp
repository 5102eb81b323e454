// Two room clients, each standing for one device, against the audio room
// service of the stand-in on loopback, on the manual clock: entering and
// leaving, roles, the sound that passes between them and the volume reports.

#include "TrtcTestSupport.h"

#include "os/foundation/SerialQueue.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/WebSocketClient.h"
#include "os/media/AudioDecoder.h"
#include "support/WaveDriverRun.h"
#include "vendors/trtc/TRTCAudioPipeline.h"
#include "vendors/trtc/TRTCPlayoutBuffer.h"
#include "vendors/trtc/TXAudioEffectManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace trtctest;
using vendors::trtc::TRTCAppSceneVoiceChatRoom;
using vendors::trtc::TRTCCloud;
using vendors::trtc::TRTCRoleAnchor;
using vendors::trtc::TRTCRoleAudience;
using vendors::trtc::TRTCVolumeInfo;

class TrtcRoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&clock);
        media::Microphone::setInjectedSource(std::make_shared<ToneSource>(440, 0.5));
        ASSERT_TRUE(server.ready());
        anchor = std::make_unique<TRTCCloud>();
        audience = std::make_unique<TRTCCloud>();
        anchor->setDelegate(anchorEvents);
        anchor->setAudioFrameDelegate(anchorEvents);
        audience->setDelegate(audienceEvents);
        audience->setAudioFrameDelegate(audienceEvents);
    }

    void TearDown() override
    {
        anchor.reset();
        audience.reset();
        media::Microphone::setInjectedSource(nullptr);
        foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));
        foundation::setClock(nullptr);
    }

    // Both in room 4242: the anchor first, its local audio started.
    void enterBoth()
    {
        anchor->enterRoom(paramsFor("anchor", 4242, TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
        ASSERT_TRUE(stepUntil(clock, [&] { return !anchorEvents->enterResults.empty(); }));
        ASSERT_GT(anchorEvents->enterResults[0], 0);
        audience->enterRoom(paramsFor("listener", 4242, TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
        ASSERT_TRUE(stepUntil(clock, [&] { return !audienceEvents->enterResults.empty() && !anchorEvents->entered.empty(); }));
        ASSERT_GT(audienceEvents->enterResults[0], 0);
    }

    // The peak of the audience's mix over the next `frames` frames.
    int audiencePeakOver(int frames)
    {
        audienceEvents->mixed.clear();
        stepFrames(clock, frames, { anchor.get(), audience.get() });
        int peak = 0;
        for (const auto& frame : audienceEvents->mixed.frames())
            peak = std::max(peak, peakOf(frame));
        return peak;
    }

    // Waits for a volume report of the client that names `userId`; its
    // volume and the report's total.
    static bool waitForVolume(foundation::ManualClock& clock, RecordingDelegate& events, const std::string& userId,
        uint32_t wanted, uint32_t* total)
    {
        return stepUntil(clock, [&] {
            for (const auto& [list, reportTotal] : events.volumes) {
                for (const TRTCVolumeInfo& entry : list) {
                    if (entry.userId == userId && entry.volume == wanted) {
                        if (total)
                            *total = reportTotal;
                        return true;
                    }
                }
            }
            return false;
        });
    }

    foundation::ManualClock clock;
    InProcessRoomServer server;
    std::shared_ptr<RecordingDelegate> anchorEvents = std::make_shared<RecordingDelegate>();
    std::shared_ptr<RecordingDelegate> audienceEvents = std::make_shared<RecordingDelegate>();
    std::unique_ptr<TRTCCloud> anchor;
    std::unique_ptr<TRTCCloud> audience;
};

TEST_F(TrtcRoomTest, EachHearsTheOthersEntryAndTheTranscriptHoldsNoSignature)
{
    const std::filesystem::path transcript = std::filesystem::temp_directory_path() / "trtc-room-transcript.jsonl";
    ASSERT_TRUE(foundation::Transcript::shared().open(transcript.string()));
    enterBoth();
    EXPECT_EQ(anchorEvents->entered, std::vector<std::string> { "listener" });
    EXPECT_EQ(audienceEvents->entered, std::vector<std::string> { "anchor" });

    const nlohmann::json rooms = server.rooms();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0]["roomId"], 4242);
    EXPECT_EQ(rooms[0]["sdkAppId"], kAppId);
    ASSERT_EQ(rooms[0]["members"].size(), 2u);
    EXPECT_EQ(rooms[0]["members"][0]["role"], 20);
    EXPECT_EQ(rooms[0]["members"][1]["role"], 21);

    audience->exitRoom();
    ASSERT_TRUE(stepUntil(clock, [&] { return !audienceEvents->exitReasons.empty() && !anchorEvents->left.empty(); }));
    EXPECT_EQ(audienceEvents->exitReasons[0], 0);
    EXPECT_EQ(anchorEvents->left[0], std::make_pair(std::string("listener"), 0));
    foundation::Transcript::shared().close();

    std::ifstream in(transcript);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(transcript);
    const std::string lines = text.str();
    EXPECT_EQ(lines.find(paramsFor("anchor", 4242, TRTCRoleAnchor).userSig), std::string::npos) << lines;
    EXPECT_EQ(lines.find("userSig"), std::string::npos) << lines;
    std::vector<nlohmann::json> enters;
    std::istringstream split(lines);
    for (std::string line; std::getline(split, line);) {
        const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (record.value("kind", "") == "trtcEnter")
            enters.push_back(record);
    }
    ASSERT_EQ(enters.size(), 2u) << lines;
    EXPECT_EQ(enters[1]["sdkAppId"], kAppId);
    EXPECT_EQ(enters[1]["userId"], "listener");
    EXPECT_EQ(enters[1]["roomId"], 4242);
    EXPECT_EQ(enters[1]["role"], 21);
    EXPECT_EQ(enters[1]["scene"], 3);
    EXPECT_NE(lines.find("\"trtcExit\""), std::string::npos) << lines;
    EXPECT_NE(lines.find("\"trtcEnterResult\""), std::string::npos) << lines;
}

TEST_F(TrtcRoomTest, EntersTheServiceRefusesFailWithTheirCodes)
{
    struct Case {
        const char* name;
        std::function<void(vendors::trtc::TRTCParams&)> change;
        int64_t code;
    };
    const std::vector<Case> cases = {
        { "wrong signature", [](auto& params) { params.userSig = standin::ImService::signatureFor("other", params.userId); },
            standin::TrtcRoomService::kInvalidUserSig },
        { "no signature", [](auto& params) { params.userSig.clear(); }, standin::TrtcRoomService::kInvalidUserSig },
        { "another app", [](auto& params) { params.sdkAppId = 1400000001; }, standin::TrtcRoomService::kInvalidSdkAppId },
        { "room 0", [](auto& params) { params.roomId = 0; }, vendors::trtc::kTRTCErrorInvalidParameters },
        { "a user id no sound frame can name",
            [](auto& params) {
                params.userId = std::string(256, 'u');
                params.userSig = standin::ImService::signatureFor(kSecret, params.userId);
            },
            standin::TrtcRoomService::kInvalidParameters },
    };
    for (const Case& entry : cases) {
        auto events = std::make_shared<RecordingDelegate>();
        TRTCCloud client;
        client.setDelegate(events);
        vendors::trtc::TRTCParams params = paramsFor("intruder", 4242, TRTCRoleAnchor);
        entry.change(params);
        client.enterRoom(params, TRTCAppSceneVoiceChatRoom);
        ASSERT_TRUE(stepUntil(clock, [&] { return !events->enterResults.empty(); })) << entry.name;
        EXPECT_EQ(events->enterResults[0], entry.code) << entry.name;
        EXPECT_FALSE(client.isInRoom()) << entry.name;
        EXPECT_TRUE(server.rooms().empty()) << entry.name;
    }

    // A failure scripted for one user reaches that user's enter alone.
    ASSERT_EQ(server.control("failEnter", { { "userId", "listener" }, { "code", -100013 }, { "desc", "room full" } }), 200u);
    anchor->enterRoom(paramsFor("anchor", 4242, TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
    audience->enterRoom(paramsFor("listener", 4242, TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(stepUntil(clock, [&] { return !anchorEvents->enterResults.empty() && !audienceEvents->enterResults.empty(); }));
    EXPECT_GT(anchorEvents->enterResults[0], 0);
    EXPECT_EQ(audienceEvents->enterResults[0], -100013);
    EXPECT_EQ(server.rooms()[0]["members"].size(), 1u);
    // Only the next enter fails.
    audience->enterRoom(paramsFor("listener", 4242, TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(stepUntil(clock, [&] { return audienceEvents->enterResults.size() == 2; }));
    EXPECT_GT(audienceEvents->enterResults[1], 0);
}

TEST_F(TrtcRoomTest, TheAudienceHearsTheAnchorsToneAndItsVolume)
{
    anchor->enableAudioVolumeEvaluation(300);
    audience->enableAudioVolumeEvaluation(300);
    anchor->startLocalAudio();
    enterBoth();
    ASSERT_TRUE(stepUntil(clock, [&] {
        return std::find(audienceEvents->audio.begin(), audienceEvents->audio.end(), std::make_pair(std::string("anchor"), true))
            != audienceEvents->audio.end();
    }));
    ASSERT_TRUE(stepUntil(clock, [&] { return !audienceEvents->mixed.empty() && peakOf(audienceEvents->mixed.back()) > 0; }));
    std::vector<int16_t> heard;
    audienceEvents->mixed.clear();
    ASSERT_TRUE(waitForSound(clock, *audienceEvents, 4800, heard));
    EXPECT_NEAR(medianFrameFrequency(heard), 440, 15);
    EXPECT_NEAR(peakOf(heard), 16384, 2);

    uint32_t total = 0;
    EXPECT_TRUE(waitForVolume(clock, *audienceEvents, "anchor", 50, &total));
    EXPECT_EQ(total, 50u);
    EXPECT_TRUE(waitForVolume(clock, *anchorEvents, "", 50, nullptr));

    // Half the capture volume halves the level the audience gets.
    anchor->setAudioCaptureVolume(50);
    audienceEvents->volumes.clear();
    EXPECT_TRUE(waitForVolume(clock, *audienceEvents, "anchor", 25, &total));
    EXPECT_EQ(total, 25u);

    // Muting every remote stream silences the mix at once.
    audience->muteAllRemoteAudio(true);
    EXPECT_EQ(audiencePeakOver(20), 0);
    audience->muteAllRemoteAudio(false);
    ASSERT_TRUE(stepUntil(clock, [&] { return !audienceEvents->mixed.empty() && peakOf(audienceEvents->mixed.back()) > 0; }));

    // The anchor muting itself stops its sound: its audio is unavailable,
    // and once what was on its way has played (the playout buffer may hold
    // a kept burst, and its last frame fades out), the audience hears
    // nothing.
    anchor->muteLocalAudio(true);
    ASSERT_TRUE(stepUntil(clock, [&] { return audienceEvents->audio.back() == std::make_pair(std::string("anchor"), false); }));
    EXPECT_TRUE(stepUntilSilent(clock, *audienceEvents, { anchor.get(), audience.get() }));
    EXPECT_EQ(audiencePeakOver(20), 0);
}

TEST_F(TrtcRoomTest, AudioAvailabilityFollowsStartStopAndRoles)
{
    enterBoth();
    auto lastAudio = [&](RecordingDelegate& events, const std::string& userId, bool available) {
        return stepUntil(clock, [&, userId, available] {
            return !events.audio.empty() && events.audio.back() == std::make_pair(userId, available);
        });
    };
    anchor->startLocalAudio();
    EXPECT_TRUE(lastAudio(*audienceEvents, "anchor", true));
    anchor->stopLocalAudio();
    EXPECT_TRUE(lastAudio(*audienceEvents, "anchor", false));
    anchor->startLocalAudio();
    EXPECT_TRUE(lastAudio(*audienceEvents, "anchor", true));
    anchor->switchRole(TRTCRoleAudience);
    EXPECT_TRUE(lastAudio(*audienceEvents, "anchor", false));
    anchor->switchRole(TRTCRoleAnchor);
    EXPECT_TRUE(lastAudio(*audienceEvents, "anchor", true));
    anchor->stopLocalAudio();
    EXPECT_TRUE(lastAudio(*audienceEvents, "anchor", false));

    // An audience member that starts its audio sends nothing; as an anchor
    // it is heard, and back in the audience it is not: once what it sent
    // before the switch has played, the anchor's mix falls silent and stays
    // so.
    audience->startLocalAudio();
    stepFrames(clock, 20, { anchor.get(), audience.get() });
    EXPECT_EQ(audience->audioStatistics().framesSent, 0);
    EXPECT_TRUE(!anchorEvents->mixed.anySound());
    audience->switchRole(TRTCRoleAnchor);
    EXPECT_TRUE(lastAudio(*anchorEvents, "listener", true));
    ASSERT_TRUE(stepUntil(clock, [&] { return !anchorEvents->mixed.empty() && peakOf(anchorEvents->mixed.back()) > 0; }));
    audience->switchRole(TRTCRoleAudience);
    EXPECT_TRUE(lastAudio(*anchorEvents, "listener", false));
    EXPECT_TRUE(stepUntilSilent(clock, *anchorEvents, { anchor.get(), audience.get() }));
    anchorEvents->mixed.clear();
    stepFrames(clock, 20, { anchor.get(), audience.get() });
    EXPECT_TRUE(!anchorEvents->mixed.anySound());
}

// The microphone is switched on and off a hundred times while the talker's
// sound thread runs frames back to back (another thread moves the clock on
// all the while, so a frame may fall due at any moment of a switch): every
// frame it captured, the first after each switch-on among them, is sent,
// and every frame sent reaches the listener.
TEST_F(TrtcRoomTest, EverySwitchOnOfTheMicrophoneSendsItsFirstCapturedFrame)
{
    using namespace std::chrono_literals;
    enterBoth();
    std::atomic<bool> moving { true };
    std::thread mover([&] {
        while (moving) {
            clock.advance(20ms);
            std::this_thread::sleep_for(100us);
        }
    });
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(100us);
        }
        return true;
    };
    for (int round = 0; round < 100; ++round) {
        const size_t captured = anchorEvents->sent.size();
        anchor->startLocalAudio();
        ASSERT_TRUE(waitFor([&] { return anchorEvents->sent.size() > captured; })) << "round " << round;
        anchor->stopLocalAudio();
        foundation::RunLoop::main().runOnce(0ms);
    }
    moving = false;
    mover.join();
    ASSERT_TRUE(stepUntil(clock, [&] {
        return anchor->audioStatistics().framesSent == static_cast<int64_t>(anchorEvents->sent.size())
            && audience->audioStatistics().framesReceived == anchor->audioStatistics().framesSent;
    })) << "captured " << anchorEvents->sent.size() << ", sent " << anchor->audioStatistics().framesSent << ", received "
        << audience->audioStatistics().framesReceived;
}

TEST_F(TrtcRoomTest, ADroppedLinkTakesTheClientOutAndItEntersAgainWithBackOff)
{
    using namespace std::chrono_literals;
    const std::string serviceUrl = foundation::Settings::shared().stringForKey(TRTCCloud::kServiceUrlSetting);
    enterBoth();
    ASSERT_EQ(server.control("drop", { { "userId", "listener" } }), 200u);
    // The clock stands still until both heard of it, so the first try is
    // due 1 s from now.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return !anchorEvents->left.empty() && !audienceEvents->exitReasons.empty(); }, 20000ms));
    EXPECT_EQ(anchorEvents->left[0], std::make_pair(std::string("listener"), 1));
    EXPECT_EQ(audienceEvents->exitReasons, std::vector<int> { 1 });
    EXPECT_EQ(audienceEvents->errors, std::vector<int> { vendors::trtc::kTRTCErrorServiceLink });
    EXPECT_FALSE(audience->isInRoom());
    EXPECT_TRUE(audience->isReentering());
    EXPECT_EQ(server.rooms()[0]["members"].size(), 1u);

    // Out of the room, neither a role switch nor local audio is taken.
    audience->switchRole(TRTCRoleAnchor);
    EXPECT_EQ(audienceEvents->switchResults, std::vector<int> { vendors::trtc::kTRTCErrorNotInRoom });
    EXPECT_EQ(audience->role(), TRTCRoleAudience);
    audience->startLocalAudio();
    EXPECT_EQ(audienceEvents->errors.back(), vendors::trtc::kTRTCErrorNotInRoom);

    // While the service cannot be reached each try breaks, and the next
    // one waits twice as long: 1 s, 2 s, 4 s after the one before.
    foundation::Settings::shared().setOverride(TRTCCloud::kServiceUrlSetting, "ws://127.0.0.1:1/trtc/ws");
    audienceEvents->errors.clear();
    const auto drive = [&](std::chrono::milliseconds step) {
        clock.advance(step);
        foundation::RunLoop::main().runOnce(2ms);
    };
    for (int tries = 1; tries <= 3; ++tries) {
        const auto wait = std::chrono::milliseconds(1000 << (tries - 1));
        drive(wait - 20ms);
        foundation::RunLoop::main().runOnce(20ms);
        EXPECT_EQ(audienceEvents->errors.size(), static_cast<size_t>(tries - 1)) << "try " << tries << " came early";
        drive(20ms);
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] { return audienceEvents->errors.size() == static_cast<size_t>(tries); }, 20000ms))
            << "try " << tries;
    }
    // With the service back, the fourth try (8 s on) enters the room again
    // as the member it was.
    foundation::Settings::shared().setOverride(TRTCCloud::kServiceUrlSetting, serviceUrl);
    drive(7980ms);
    foundation::RunLoop::main().runOnce(20ms);
    EXPECT_EQ(audienceEvents->enterResults.size(), 1u);
    drive(20ms);
    ASSERT_TRUE(stepUntil(clock, [&] { return audienceEvents->enterResults.size() == 2 && anchorEvents->entered.size() == 2; }, 20s));
    EXPECT_GT(audienceEvents->enterResults[1], 0);
    EXPECT_TRUE(audience->isInRoom());
    EXPECT_EQ(anchorEvents->entered[1], "listener");
    EXPECT_EQ(server.rooms()[0]["members"][1]["role"], 21);

    // A refusal of the service ends the tries at once.
    ASSERT_EQ(server.control("failEnter", { { "userId", "listener" }, { "code", -100013 }, { "desc", "room full" } }), 200u);
    ASSERT_EQ(server.control("drop", { { "userId", "listener" } }), 200u);
    ASSERT_TRUE(stepUntil(clock, [&] { return audienceEvents->enterResults.size() == 3; }, 20s));
    EXPECT_EQ(audienceEvents->enterResults[2], -100013);
    EXPECT_FALSE(audience->isReentering());
    EXPECT_FALSE(audience->isInRoom());
    EXPECT_EQ(audienceEvents->exitReasons, (std::vector<int> { 1, 1 }));
    EXPECT_EQ(server.control("drop", { { "userId", "nobody" } }), 400u);
}

// Each way a talker's sound goes off mid-tone (its microphone switched off,
// its seat muted, its seat left) ends at the listener with the frames sent
// played out whole and then silence: no frame played again, fading. The
// listener's volume report names the talker at 0 from then on, and the
// talker's own report names itself at 0 while its microphone is off. The
// clock moves a frame at a time once every frame sent has arrived, so the
// listener's buffer never runs dry on its own.
TEST_F(TrtcRoomTest, ATalkerWhoseSoundGoesOffLeavesNoRepeatedFrameAtTheListener)
{
    anchor->enableAudioVolumeEvaluation(300);
    audience->enableAudioVolumeEvaluation(300);
    anchor->startLocalAudio();
    // The listener first and the clock standing, so that every frame the
    // anchor sends reaches it.
    const auto run = [](const std::function<bool()>& done) { return foundation::RunLoop::main().runUntil(done, std::chrono::seconds(20)); };
    audience->enterRoom(paramsFor("listener", 4242, TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(run([&] { return audience->isInRoom(); }));
    anchor->enterRoom(paramsFor("anchor", 4242, TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(run([&] { return anchor->isInRoom(); }));
    const auto settled = [&] {
        return settle({ anchor.get(), audience.get() })
            && run([&] { return audience->audioStatistics().framesReceived == anchor->audioStatistics().framesSent; });
    };
    const auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(std::chrono::milliseconds(20));
            ASSERT_TRUE(settled());
        }
    };
    const auto lastAudio = [&](bool available) {
        return run([&] {
            return !audienceEvents->audio.empty() && audienceEvents->audio.back() == std::make_pair(std::string("anchor"), available);
        });
    };
    struct Case {
        const char* what;
        std::function<void(TRTCCloud&)> off;
        std::function<void(TRTCCloud&)> on;
    };
    const Case cases[] = {
        { "microphone off", [](TRTCCloud& c) { c.stopLocalAudio(); }, [](TRTCCloud& c) { c.startLocalAudio(); } },
        { "seat muted", [](TRTCCloud& c) { c.muteLocalAudio(true); }, [](TRTCCloud& c) { c.muteLocalAudio(false); } },
        { "seat left", [](TRTCCloud& c) { c.switchRole(TRTCRoleAudience); }, [](TRTCCloud& c) { c.switchRole(TRTCRoleAnchor); } },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(lastAudio(true));
        // The tone at its level, steadily.
        ASSERT_TRUE(stepUntil(clock, [&] {
            const FrameLog::Frames mix = audienceEvents->mixed.frames();
            return mix.size() >= 5 && std::all_of(mix.end() - 5, mix.end(), [](const auto& f) { return peakOf(f) > 16000; });
        }));
        ASSERT_TRUE(settled()) << "received " << audience->audioStatistics().framesReceived << " of "
                               << anchor->audioStatistics().framesSent << ", run " << audience->audioStatistics().framesRun
                               << " of " << audience->audioStatistics().framesDue;
        const int64_t concealed = audience->audioStatistics().framesConcealed;
        const auto waiting = static_cast<size_t>(audience->audioStatistics().framesWaiting);
        audienceEvents->mixed.clear();
        row.off(*anchor);
        // Once the listener heard of it, every frame sent is in its buffer.
        ASSERT_TRUE(lastAudio(false));
        step(kFramesUntilSilent);
        const FrameLog::Frames mix = audienceEvents->mixed.frames();
        size_t sounding = 0;
        while (sounding < mix.size() && peakOf(mix[sounding]) > 0)
            ++sounding;
        EXPECT_LE(sounding, waiting) << "frames played after the stop";
        for (size_t i = 0; i < mix.size(); ++i) {
            const int expected = i < sounding ? 16384 : 0;
            EXPECT_NEAR(peakOf(mix[i]), expected, 50) << "frame " << i << " after the stop";
            if (i > 0 && i < sounding) {
                EXPECT_NE(mix[i], mix[i - 1]) << "frame " << i << " repeats the one before";
            }
        }
        EXPECT_EQ(audience->audioStatistics().framesConcealed, concealed);
        audienceEvents->volumes.clear();
        EXPECT_TRUE(waitForVolume(clock, *audienceEvents, "anchor", 0, nullptr));
        if (std::string(row.what) == "microphone off") {
            anchorEvents->volumes.clear();
            EXPECT_TRUE(waitForVolume(clock, *anchorEvents, "", 0, nullptr));
        }
        row.on(*anchor);
    }
}

// The owner talks alone, a listener hears it, and a member takes a seat and
// talks too, while every sound device takes its time to open (OpenAL's wave
// driver writing into a pipe nobody reads yet, so opening it waits): no
// client's frames wait for its device. Every listener plays every frame of
// the talkers once and in order (a coded voice each), with nothing concealed
// or skipped. A second run of this program plays through that driver.
TEST_F(TrtcRoomTest, AMemberSeatedWhileTheOwnerTalksLeavesNothingConcealedAtAnyListener)
{
    using namespace std::chrono_literals;
    constexpr const char* kChild = "OSTREL_TRTC_SLOW_DEVICE";
    const char* pipe = std::getenv(kChild);
    if (!pipe) {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("trtc-slow-device-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string fifo = (folder / "device.wav").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const testsupport::WaveDriverRunEnd end = testsupport::runWithWaveDriver(
            "TrtcRoomTest.AMemberSeatedWhileTheOwnerTalksLeavesNothingConcealedAtAnyListener", folder / "alsoft.conf",
            "[general]\nsample-type = int16\nchannels = mono\nfrequency = 48000\n[wave]\nfile = " + fifo + "\n", kChild, fifo,
            folder / "stderr.txt");
        std::filesystem::remove_all(folder);
        EXPECT_TRUE(end.exitedCleanly()) << "the playing run failed:\n" << end.errors;
        return;
    }
    constexpr double kOwnerVoice = 500;
    constexpr double kMemberVoice = 1200;
    media::Microphone::setInjectedSource(std::make_shared<CodedVoices>(std::vector<double> { kOwnerVoice, kMemberVoice }));
    const auto run = [](const std::function<bool()>& done) { return foundation::RunLoop::main().runUntil(done, 20s); };
    testsupport::WavePipeReader drain(pipe);
    auto memberEvents = std::make_shared<RecordingDelegate>();
    auto member = std::make_unique<TRTCCloud>();
    member->setDelegate(memberEvents);
    member->setAudioFrameDelegate(memberEvents);
    // However the test ends, the devices get to open, and are closed by
    // the clients that went meanwhile, before nobody reads their pipe any
    // more.
    const std::shared_ptr<void> openDevices(nullptr, [&](void*) {
        drain.start();
        member.reset();
        anchor.reset();
        audience.reset();
        EXPECT_TRUE(vendors::trtc::TRTCAudioPipeline::waitForDevicesOpening(std::chrono::seconds(20)));
    });

    audience->enterRoom(paramsFor("listener", 4242, TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(run([&] { return audience->isInRoom(); }));
    anchor->startLocalAudio();
    anchor->enterRoom(paramsFor("anchor", 4242, TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
    member->enterRoom(paramsFor("member", 4242, TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(run([&] { return anchor->isInRoom() && member->isInRoom() && memberEvents->audio.size() == 1 && audienceEvents->audio.size() == 1; }));
    // Every client ran the frames due, and every frame sent has arrived.
    const auto step = [&] {
        clock.advance(20ms);
        return settle({ anchor.get(), member.get(), audience.get() }) && run([&] {
            const int64_t owner = anchor->audioStatistics().framesSent;
            const int64_t seated = member->audioStatistics().framesSent;
            return audience->audioStatistics().framesReceived == owner + seated
                && member->audioStatistics().framesReceived == owner && anchor->audioStatistics().framesReceived == seated;
        });
    };
    for (int frame = 0; frame < 25; ++frame)
        ASSERT_TRUE(step()) << "frame " << frame << " with the owner talking alone";
    member->switchRole(TRTCRoleAnchor);
    member->startLocalAudio();
    for (int frame = 0; frame < 50; ++frame)
        ASSERT_TRUE(step()) << "frame " << frame << " after the member took its seat";
    ASSERT_GT(member->audioStatistics().framesSent, 30);
    for (const TRTCCloud* client : { anchor.get(), member.get(), audience.get() })
        EXPECT_TRUE(client->audioStatistics().outputOpening) << "a device opened with nobody reading its pipe";

    const struct {
        const char* who;
        FrameLog::Frames mix;
        std::vector<double> voices;
        const TRTCCloud* client;
    } listeners[] = { { "listener", audienceEvents->mixed.frames(), { kOwnerVoice, kMemberVoice }, audience.get() },
        { "member", memberEvents->mixed.frames(), { kOwnerVoice }, member.get() },
        { "owner", anchorEvents->mixed.frames(), { kMemberVoice }, anchor.get() } };
    for (const auto& heard : listeners) {
        SCOPED_TRACE(heard.who);
        for (const double voice : heard.voices) {
            const std::vector<int> codes = codesOf(heard.mix, voice);
            EXPECT_GT(codes.size(), 25u) << voice << " Hz";
            EXPECT_EQ(firstBreakIn(codes), codes.size()) << voice << " Hz: a frame lost, repeated or concealed";
        }
        EXPECT_EQ(heard.client->audioStatistics().framesConcealed, 0);
        EXPECT_EQ(heard.client->audioStatistics().framesSkipped, 0);
    }
}

// A talker leaves the room mid-word, or its link is cut: the listener, told
// on its own link behind the talker's last frame, plays every frame it
// received from the talker, once and in order (a coded voice, every frame
// its own level), then falls silent with nothing concealed, and lets the
// talker go.
TEST_F(TrtcRoomTest, ATalkerWhoLeavesMidWordIsPlayedThroughItsLastFrame)
{
    constexpr double kVoice = 500;
    const auto run = [](const std::function<bool()>& done) { return foundation::RunLoop::main().runUntil(done, std::chrono::seconds(20)); };
    struct Case {
        const char* what;
        bool cut;
    };
    for (const Case& row : { Case { "leaves the room", false }, Case { "its link is cut", true } }) {
        SCOPED_TRACE(row.what);
        media::Microphone::setInjectedSource(std::make_shared<CodedVoices>(std::vector<double> { kVoice }));
        anchorEvents = std::make_shared<RecordingDelegate>();
        audienceEvents = std::make_shared<RecordingDelegate>();
        anchor = std::make_unique<TRTCCloud>();
        audience = std::make_unique<TRTCCloud>();
        anchor->setDelegate(anchorEvents);
        audience->setDelegate(audienceEvents);
        audience->setAudioFrameDelegate(audienceEvents);
        // The listener first and the clock standing, so that every frame the
        // talker sends reaches it.
        audience->enterRoom(paramsFor("listener", 4242, TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
        ASSERT_TRUE(run([&] { return audience->isInRoom(); }));
        anchor->startLocalAudio();
        anchor->enterRoom(paramsFor("anchor", 4242, TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
        ASSERT_TRUE(run([&] { return anchor->isInRoom() && !audienceEvents->audio.empty(); }));
        for (int frame = 0; frame < 30; ++frame) {
            clock.advance(std::chrono::milliseconds(20));
            ASSERT_TRUE(settle({ anchor.get(), audience.get() }));
            ASSERT_TRUE(run([&] { return audience->audioStatistics().framesReceived == anchor->audioStatistics().framesSent; }));
        }
        ASSERT_TRUE(audienceEvents->mixed.anySound());
        ASSERT_GT(audience->audioStatistics().framesWaiting, 0) << "nothing was left to play";

        if (row.cut)
            ASSERT_EQ(server.control("drop", { { "userId", "anchor" } }), 200u);
        else
            anchor->exitRoom();
        ASSERT_TRUE(run([&] { return !audienceEvents->left.empty(); }));
        // Out for good, so that it does not come back in while the clock moves.
        anchor->exitRoom();
        const int64_t received = audience->audioStatistics().framesReceived;
        ASSERT_TRUE(stepUntilSilent(clock, *audienceEvents, { audience.get() }));
        stepFrames(clock, 2, { audience.get() });

        const std::vector<int> codes = codesOf(audienceEvents->mixed.frames(), kVoice);
        EXPECT_EQ(firstBreakIn(codes), codes.size()) << "the talker's frames played in order, once each";
        EXPECT_EQ(static_cast<int64_t>(std::count_if(codes.begin(), codes.end(), [](int code) { return code >= 0; })), received)
            << "frames played of those received";
        EXPECT_EQ(audience->audioStatistics().framesConcealed, 0);
        EXPECT_EQ(audience->audioStatistics().framesSkipped, 0);
        EXPECT_EQ(audience->audioStatistics().remoteUsers, 0) << "the talker is let go once played out";
        audience.reset();
        anchor.reset();
    }
}

// A listener joins a room where two talk, and its sound thread is held up
// in its first frame (as while its sound device opens) while the talkers'
// frames come in. Once it catches up it holds a cushion in each playout
// buffer: a frame of both talkers that comes 20 ms late, later on, is
// absorbed, nothing concealed. Every step waits until every frame sent has
// arrived, so the machine's speed changes nothing.
TEST_F(TrtcRoomTest, AListenerWhoJoinsATalkingRoomKeepsItsCushionFromItsFirstFrames)
{
    // Holds a client's sound thread in its next frame when asked, until
    // released: a sender before it sends the frame, a listener after it
    // played one.
    class HeldFrames final : public vendors::trtc::TRTCAudioFrameDelegate {
    public:
        void hold()
        {
            std::lock_guard lock(m_mutex);
            m_held = true;
        }
        void release()
        {
            {
                std::lock_guard lock(m_mutex);
                m_held = false;
            }
            m_changed.notify_all();
        }
        bool waiting()
        {
            std::lock_guard lock(m_mutex);
            return m_waiting;
        }
        void onLocalProcessedAudioFrame(const int16_t*, int) override { waitIfHeld(); }
        void onMixedPlayAudioFrame(const int16_t*, int) override { waitIfHeld(); }

    private:
        void waitIfHeld()
        {
            std::unique_lock lock(m_mutex);
            m_waiting = m_held;
            m_changed.wait(lock, [&] { return !m_held; });
            m_waiting = false;
        }
        std::mutex m_mutex;
        std::condition_variable m_changed;
        bool m_held = false;
        bool m_waiting = false;
    };
    using namespace std::chrono_literals;
    auto secondEvents = std::make_shared<RecordingDelegate>();
    TRTCCloud second;
    second.setDelegate(secondEvents);
    auto talkerHeld = std::make_shared<HeldFrames>();
    auto secondHeld = std::make_shared<HeldFrames>();
    auto listenerHeld = std::make_shared<HeldFrames>();
    anchor->setAudioFrameDelegate(talkerHeld);
    second.setAudioFrameDelegate(secondHeld);
    audience->setAudioFrameDelegate(listenerHeld);
    anchor->startLocalAudio();
    second.startLocalAudio();
    anchor->enterRoom(paramsFor("anchor", 4242, TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
    second.enterRoom(paramsFor("second", 4242, TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
    const auto run = [](const std::function<bool()>& done) { return foundation::RunLoop::main().runUntil(done, 20s); };
    ASSERT_TRUE(run([&] { return anchor->isInRoom() && second.isInRoom() && secondEvents->audio.size() == 1; }));

    // Everything sent has arrived at the listener, and those clients ran
    // every frame due.
    const auto arrived = [&](std::initializer_list<const TRTCCloud*> ran) {
        return settle(ran) && run([&] {
            return audience->audioStatistics().framesReceived
                == anchor->audioStatistics().framesSent + second.audioStatistics().framesSent;
        });
    };
    audience->enterRoom(paramsFor("listener", 4242, TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(run([&] { return audience->isInRoom() && audienceEvents->audio.size() == 2; }));
    listenerHeld->hold();
    clock.advance(20ms);
    ASSERT_TRUE(run([&] { return listenerHeld->waiting(); }));
    for (int frame = 0; frame < 10; ++frame) {
        clock.advance(20ms);
        ASSERT_TRUE(arrived({ anchor.get(), &second }));
    }
    listenerHeld->release();
    ASSERT_TRUE(arrived({ anchor.get(), &second, audience.get() }));
    EXPECT_GE(audience->audioStatistics().framesWaiting, static_cast<int>(vendors::trtc::TRTCPlayoutBuffer::kStartFrames));

    for (int frame = 0; frame < 75; ++frame) {
        clock.advance(20ms);
        ASSERT_TRUE(arrived({ anchor.get(), &second, audience.get() }));
    }
    const int64_t concealed = audience->audioStatistics().framesConcealed;
    // Both talkers' next frame comes a frame late.
    talkerHeld->hold();
    secondHeld->hold();
    clock.advance(20ms);
    ASSERT_TRUE(run([&] { return talkerHeld->waiting() && secondHeld->waiting(); }));
    ASSERT_TRUE(settle({ audience.get() }));
    talkerHeld->release();
    secondHeld->release();
    for (int frame = 0; frame < 25; ++frame) {
        clock.advance(20ms);
        ASSERT_TRUE(arrived({ anchor.get(), &second, audience.get() }));
    }
    EXPECT_EQ(audience->audioStatistics().framesConcealed, concealed);
    EXPECT_EQ(concealed, 0);
    second.exitRoom();
}

// A listener's frame delegate that keeps the mix and lets the sound thread
// on one frame at a time: after each frame it played, the thread waits for
// the test, so the frames due meanwhile reach its buffers before it plays
// the next one (frames that come just before the listener's frame is due).
class SteppedListener final : public vendors::trtc::TRTCAudioFrameDelegate {
public:
    void onLocalProcessedAudioFrame(const int16_t*, int) override {}
    void onMixedPlayAudioFrame(const int16_t* samples, int count) override
    {
        mixed.add(samples, count);
        std::unique_lock lock(m_mutex);
        ++m_played;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_free || m_allowed >= m_played; });
    }
    // Lets the thread, waiting after a frame, play the frame due and waits
    // (with a generous bound) until it has.
    bool next()
    {
        std::unique_lock lock(m_mutex);
        m_allowed = m_played;
        m_changed.notify_all();
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_played > m_allowed; });
    }
    // Waits (with a generous bound) until the thread played its first frame.
    bool first()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_played > 0; });
    }
    // Lets the thread run freely from now on.
    void free()
    {
        std::lock_guard lock(m_mutex);
        m_free = true;
        m_changed.notify_all();
    }

    FrameLog mixed;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int64_t m_played = 0;
    int64_t m_allowed = 0;
    bool m_free = false;
};

// A listener joins a room where two talk, their frames coming just before
// each of its frames is due, and is seated after two seconds and talks too.
// From its first second on it holds its target depth in every reading of
// its kit's counts, and it plays every frame of both talkers once and in
// order (a coded voice each), around its seating too, with nothing
// concealed or skipped. Started on its depth alone, a buffer whose frames
// come just before they are due keeps one frame less, for good.
TEST_F(TrtcRoomTest, AListenerWhoJoinsATalkingRoomAndIsSeatedHoldsItsTargetDepth)
{
    using namespace std::chrono_literals;
    constexpr double kOwnerVoice = 500;
    constexpr double kSecondVoice = 1200;
    constexpr double kListenerVoice = 2000;
    media::Microphone::setInjectedSource(std::make_shared<CodedVoices>(std::vector<double> { kOwnerVoice, kSecondVoice, kListenerVoice }));
    const auto run = [](const std::function<bool()>& done) { return foundation::RunLoop::main().runUntil(done, 20s); };
    TRTCCloud second;
    auto secondEvents = std::make_shared<RecordingDelegate>();
    second.setDelegate(secondEvents);
    auto listener = std::make_shared<SteppedListener>();
    audience->setAudioFrameDelegate(listener);
    // However the test ends, the listener's thread is let go before the
    // listener leaves.
    const std::unique_ptr<SteppedListener, void (*)(SteppedListener*)> freed(listener.get(), [](SteppedListener* held) { held->free(); });

    // Both in the room, then the owner talks (its sound thread reads the
    // first voice) and the second talker: each hears every frame the other
    // sends.
    anchor->enterRoom(paramsFor("anchor", 4242, TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
    second.enterRoom(paramsFor("second", 4242, TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(run([&] { return anchor->isInRoom() && second.isInRoom(); }));
    anchor->startLocalAudio();
    stepFrames(clock, 1, { anchor.get(), &second });
    second.startLocalAudio();
    ASSERT_TRUE(run([&] { return secondEvents->audio.size() == 1 && anchorEvents->audio.size() == 1; }));
    // The talkers ran the frames due and hold every frame the others sent
    // (the listener's too, once it talks).
    const auto talkersSettled = [&] {
        return settle({ anchor.get(), &second }) && run([&] {
            const int64_t listenerSent = audience->audioStatistics().framesSent;
            return anchor->audioStatistics().framesReceived == second.audioStatistics().framesSent + listenerSent
                && second.audioStatistics().framesReceived == anchor->audioStatistics().framesSent + listenerSent;
        });
    };
    for (int frame = 0; frame < 10; ++frame) {
        clock.advance(20ms);
        ASSERT_TRUE(talkersSettled());
    }

    audience->enterRoom(paramsFor("listener", 4242, TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(run([&] { return audience->isInRoom() && audienceEvents->audio.size() == 2; }));
    const int64_t sentBefore = anchor->audioStatistics().framesSent + second.audioStatistics().framesSent;
    // Each frame: the talkers' frames due reach the listener, then it plays
    // (its first frame runs as soon as it falls due).
    int steps = 0;
    const auto step = [&] {
        clock.advance(20ms);
        EXPECT_TRUE(talkersSettled());
        EXPECT_TRUE(run([&] {
            return audience->audioStatistics().framesReceived
                == anchor->audioStatistics().framesSent + second.audioStatistics().framesSent - sentBefore;
        })) << "received " << audience->audioStatistics().framesReceived << ", sent " << anchor->audioStatistics().framesSent
            << " and " << second.audioStatistics().framesSent << " less " << sentBefore;
        const bool firstFrame = steps++ == 0;
        return !::testing::Test::HasFailure() && (firstFrame ? listener->first() : listener->next());
    };
    std::vector<int> readings;
    for (int frame = 0; frame < 220; ++frame) {
        if (frame == 80) {
            audience->switchRole(TRTCRoleAnchor);
            audience->startLocalAudio();
        }
        ASSERT_TRUE(step()) << "frame " << frame;
        if (frame >= 50)
            readings.push_back(audience->audioStatistics().fewestFramesWaiting);
    }
    listener->free();
    EXPECT_GT(audience->audioStatistics().framesSent, 0) << "the listener never talked";

    const auto shallow = std::count_if(readings.begin(), readings.end(),
        [](int waiting) { return waiting < static_cast<int>(vendors::trtc::TRTCPlayoutBuffer::kStartFrames); });
    EXPECT_EQ(shallow, 0) << "readings under the target depth, of " << readings.size();
    for (const double voice : { kOwnerVoice, kSecondVoice }) {
        const std::vector<int> codes = codesOf(listener->mixed.frames(), voice);
        ASSERT_GT(codes.size(), 200u) << voice << " Hz";
        EXPECT_EQ(firstBreakIn(codes), codes.size()) << voice << " Hz: a frame lost, repeated or concealed";
    }
    EXPECT_EQ(audience->audioStatistics().framesConcealed, 0);
    EXPECT_EQ(audience->audioStatistics().framesSkipped, 0);
    second.exitRoom();
}

// The sound runs on the clients' own threads: with the main loop held up
// for 200 ms of every second, the listener's mix of the anchor's steady tone
// has no gap once its playout buffer has started. The clock moves a frame
// at a time, and each step waits (in real time, without running the main
// loop) until both clients have run the frames due and every frame sent has
// arrived, so the machine's speed changes nothing.
TEST_F(TrtcRoomTest, ABusyMainLoopLeavesNoGapInTheListenersMix)
{
    using namespace std::chrono_literals;
    // The listener first, so that every frame the anchor sends reaches it.
    audience->enterRoom(paramsFor("listener", 4242, TRTCRoleAudience), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(stepUntil(clock, [&] { return !audienceEvents->enterResults.empty(); }));
    anchor->startLocalAudio();
    anchor->enterRoom(paramsFor("anchor", 4242, TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(stepUntil(clock, [&] { return !anchorEvents->enterResults.empty() && !audienceEvents->audio.empty(); }));
    ASSERT_TRUE(audience->isInRoom() && anchor->isInRoom());

    const auto settled = [&] {
        const auto sender = anchor->audioStatistics();
        const auto listener = audience->audioStatistics();
        return sender.framesRun == sender.framesDue && listener.framesRun == listener.framesDue
            && listener.framesReceived == sender.framesSent;
    };
    const auto waitSettled = [&] {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!settled()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    };
    ASSERT_TRUE(waitSettled());
    audienceEvents->mixed.clear();
    constexpr int kFrames = 4 * 50;
    int stalledFrames = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        clock.advance(20ms);
        // The first 10 frames of every 50 the main loop is stuck elsewhere.
        if (frame % 50 < 10)
            ++stalledFrames;
        else
            foundation::RunLoop::main().runOnce(0ms);
        ASSERT_TRUE(waitSettled()) << "frame " << frame;
    }
    EXPECT_EQ(stalledFrames, 40);

    const FrameLog::Frames mix = audienceEvents->mixed.frames();
    ASSERT_EQ(mix.size(), static_cast<size_t>(kFrames));
    const auto start = std::find_if(mix.begin(), mix.end(), [](const auto& frame) { return peakOf(frame) > 0; });
    ASSERT_NE(start, mix.end()) << "the listener heard nothing";
    // The buffer starts within its start depth of the first frames sent.
    EXPECT_LE(start - mix.begin(), static_cast<std::ptrdiff_t>(vendors::trtc::TRTCPlayoutBuffer::kStartFrames + 1));
    for (auto frame = start; frame != mix.end(); ++frame)
        EXPECT_NEAR(peakOf(*frame), 16384, 50) << "frame " << (frame - mix.begin()) << " of the mix";
}

TEST_F(TrtcRoomTest, TheEarMonitorMixesTheOwnCaptureIntoTheOwnOutput)
{
    anchor->enterRoom(paramsFor("anchor", 4242, TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(stepUntil(clock, [&] { return !anchorEvents->enterResults.empty(); }));
    anchor->startLocalAudio();
    stepFrames(clock, 10, { anchor.get() });
    EXPECT_TRUE(!anchorEvents->mixed.anySound());
    anchor->getAudioEffectManager().enableVoiceEarMonitor(true);
    anchorEvents->mixed.clear();
    stepFrames(clock, 10, { anchor.get() });
    ASSERT_FALSE(anchorEvents->mixed.empty());
    EXPECT_NEAR(peakOf(anchorEvents->mixed.back()), 16384, 50);
}

TEST_F(TrtcRoomTest, ARaisedVoiceArrivesRaised)
{
    anchor->getAudioEffectManager().setVoiceChangerType(1);
    anchor->startLocalAudio();
    enterBoth();
    std::vector<int16_t> heard;
    ASSERT_TRUE(stepUntil(clock, [&] {
        heard.clear();
        // Past the pitch shifter's start-up, a quarter second of sound.
        size_t sounding = 0;
        for (const auto& frame : audienceEvents->mixed.frames()) {
            if (peakOf(frame) > 1000 && ++sounding > 10)
                heard.insert(heard.end(), frame.begin(), frame.end());
        }
        return heard.size() >= 12000;
    }));
    EXPECT_GT(medianFrameFrequency(heard), 440 * 1.4);
}

// A client that speaks the room service's protocol by hand, to send what
// the room client never would.
class HandMadeRoomLink final : public foundation::WebSocketClientDelegate {
public:
    void webSocketDidOpen() override { opened = true; }
    void webSocketDidReceiveText(const std::string& text) override
    {
        std::lock_guard lock(mutex);
        replies.push_back(nlohmann::json::parse(text, nullptr, false));
    }
    void webSocketDidReceiveBinary(const std::vector<uint8_t>&) override {}
    void webSocketDidFail(const std::string&) override {}
    void webSocketDidClose(int, const std::string&, bool) override {}

    size_t replyCount()
    {
        std::lock_guard lock(mutex);
        return replies.size();
    }

    std::atomic<bool> opened { false };
    std::mutex mutex;
    std::vector<nlohmann::json> replies;
};

TEST_F(TrtcRoomTest, TheServiceRelaysNoSoundOfAMemberWhoseAudioIsNotAvailable)
{
    anchor->enterRoom(paramsFor("anchor", 4242, TRTCRoleAnchor), TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(stepUntil(clock, [&] { return !anchorEvents->enterResults.empty(); }));

    foundation::SerialQueue queue("hand-made-link");
    auto link = std::make_shared<HandMadeRoomLink>();
    foundation::WebSocketClient socket(foundation::Settings::shared().stringForKey(TRTCCloud::kServiceUrlSetting));
    socket.setDelegate(link, &queue);
    socket.open();
    ASSERT_TRUE(stepUntil(clock, [&] { return link->opened.load(); }));
    const auto params = paramsFor("sneaky", 4242, TRTCRoleAudience);
    socket.sendText(nlohmann::json { { "op", "enter" }, { "sdkAppId", params.sdkAppId }, { "userId", params.userId },
        { "userSig", params.userSig }, { "roomId", 4242 }, { "role", 21 }, { "scene", 3 } }
                        .dump());
    ASSERT_TRUE(stepUntil(clock, [&] { return link->replyCount() == 1 && !anchorEvents->entered.empty(); }));

    std::vector<uint8_t> loud(TRTCCloud::kFrameSamples * 2, 0);
    for (size_t i = 1; i < loud.size(); i += 2)
        loud[i] = 0x40;
    // Sends frames, then a role request as a marker: its answer comes once
    // the service has handled every frame before it. Then a role request of
    // the anchor's own, whose answer travels on the anchor's link behind
    // anything the service relayed to it meanwhile: once it is back, every
    // such frame is in the anchor's playout buffer, which plays a kept burst
    // from its first frame on. Whether the anchor heard anything in the
    // frames that follow.
    auto sendAndListen = [&](int role) {
        anchorEvents->mixed.clear();
        const size_t replies = link->replyCount();
        for (int i = 0; i < 20; ++i)
            socket.sendBinary(loud);
        socket.sendText(nlohmann::json { { "op", "switchRole" }, { "role", role } }.dump());
        EXPECT_TRUE(stepUntil(clock, [&] { return link->replyCount() > replies; }));
        const size_t anchorReplies = anchorEvents->switchResults.size();
        anchor->switchRole(TRTCRoleAnchor);
        EXPECT_TRUE(stepUntil(clock, [&] { return anchorEvents->switchResults.size() > anchorReplies; }));
        stepFrames(clock, 5, { anchor.get(), audience.get() });
        return anchorEvents->mixed.anySound();
    };
    // In the audience, with its sound said to be on, and as an anchor that
    // has not turned its sound on: nothing reaches the room.
    socket.sendText(R"({"op":"audio","on":true})");
    EXPECT_FALSE(sendAndListen(21));
    socket.sendText(R"({"op":"switchRole","role":20})");
    socket.sendText(R"({"op":"audio","on":false})");
    EXPECT_FALSE(sendAndListen(20));
    // The anchor heard the sound become available with the role and go
    // again with the switch; the second notice travels on the anchor's own
    // link, so it may still be on its way.
    EXPECT_TRUE(stepUntil(clock, [&] {
        return anchorEvents->audio.size() == 2 && anchorEvents->audio.back() == std::make_pair(std::string("sneaky"), false);
    })) << "audio available again";
    // An anchor with its sound on is heard: the refusals above were real.
    socket.sendText(R"({"op":"audio","on":true})");
    for (int i = 0; i < 10; ++i)
        socket.sendBinary(loud);
    EXPECT_TRUE(stepUntil(clock, [&] {
        return anchorEvents->mixed.anySound();
    }));
    socket.close();
}

// The sound reaches OpenAL: a second run of this test program plays the
// room through OpenAL's wave-file driver (chosen when OpenAL starts, so it
// takes a fresh process), moving the clock by what the device has taken.
TEST_F(TrtcRoomTest, TheMixReachesTheSoundDevice)
{
    constexpr int kBytesPerSecond = 48000 * 2;
    if (const char* childWave = std::getenv("OSTREL_TRTC_WAVE_CHILD")) {
        anchor->startLocalAudio();
        enterBoth();
        const auto written = [&] {
            std::error_code error;
            const auto size = std::filesystem::file_size(childWave, error);
            return error ? uintmax_t { 0 } : size;
        };
        uintmax_t counted = written();
        uintmax_t heardFrom = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const uintmax_t now = written();
            if (now == 0) {
                // No device yet: it opens once there is sound to play.
                clock.advance(std::chrono::milliseconds(20));
            } else if (now > counted) {
                const double seconds = static_cast<double>(now - counted) / kBytesPerSecond;
                clock.advance(std::min<std::chrono::nanoseconds>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)),
                    std::chrono::milliseconds(20)));
                counted = now;
            }
            foundation::RunLoop::main().runOnce(std::chrono::milliseconds(5));
            if (!heardFrom && !audienceEvents->mixed.empty() && peakOf(audienceEvents->mixed.back()) > 0)
                heardFrom = now;
            if (heardFrom && now >= heardFrom + kBytesPerSecond)
                break;
        }
        EXPECT_TRUE(heardFrom) << "the audience heard nothing";
        return;
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("trtc-wave-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string wave = (folder / "out.wav").string();
    ASSERT_TRUE(testsupport::rerunWithWaveDriver("TrtcRoomTest.TheMixReachesTheSoundDevice", folder / "alsoft.conf",
        "[general]\nsample-type = int16\nchannels = mono\nfrequency = 48000\n[wave]\nfile = " + wave + "\n",
        "OSTREL_TRTC_WAVE_CHILD", wave))
        << "the child run failed";

    media::AudioDecoderResult opened = media::AudioDecoder::openFile(wave);
    ASSERT_TRUE(opened.decoder) << opened.errorMessage;
    ASSERT_TRUE(opened.decoder->setOutputFormat(1, 48000));
    std::vector<int16_t> samples(48000 * 10);
    const int64_t count = opened.decoder->read(samples.data(), static_cast<int64_t>(samples.size()));
    std::filesystem::remove_all(folder);
    ASSERT_GT(count, 0);
    samples.resize(static_cast<size_t>(count));
    // The tone at the anchor's level: the device may have played gaps (a
    // frame late on the network), so the frames are measured one by one.
    ASSERT_GT(peakOf(samples), 8000) << "no loud sound in the file";
    EXPECT_NEAR(medianFrameFrequency(samples), 440, 15);
    EXPECT_NEAR(peakOf(samples), 16384, 400);
}

} // namespace
