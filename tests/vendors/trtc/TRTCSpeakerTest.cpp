// Room clients judged by what their speakers play: each client in a process
// of its own, its sound device OpenAL's wave driver, stepped a frame at a
// time against the room service in this process (see SpeakerDevices.h).
// The talkers speak coded voices (every frame its own level), a loud tone or
// a gliding vowel, so each frame the speaker played tells which it was.

#include "SpeakerDevices.h"

#include "vendors/trtc/TRTCPlayoutBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace trtctest;
using vendors::trtc::TRTCPlayoutBuffer;
using vendors::trtc::TRTCRoleAnchor;
using vendors::trtc::TRTCRoleAudience;

// The first of the codes (-1 where a frame carries none: silence while the
// device waited for the kit) that does not follow the code before it: a
// frame lost, played twice or out of order; codes.size() when none. Up to
// `stretched` codes may come again: a stretched frame holds the sound of
// the frame before it for a frame more.
size_t firstLossIn(const std::vector<int>& codes, int64_t stretched = 0)
{
    int last = -1;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] < 0)
            continue;
        if (last >= 0 && codes[i] == last && stretched-- > 0)
            continue;
        if (last >= 0 && codes[i] != (last + 1) % CodedVoices::kCodes)
            return i;
        last = codes[i];
    }
    return codes.size();
}

size_t heardIn(const std::vector<int>& codes)
{
    return static_cast<size_t>(std::count_if(codes.begin(), codes.end(), [](int code) { return code >= 0; }));
}

// How a client's sound device opens: at once, or only once the test lets
// it (nobody reads its pipe until then).
enum class Speaker { OpensAtOnce, SlowToOpen };

nlohmann::json enter(const DeviceProcess& device, vendors::trtc::TRTCRoleType role, Speaker speaker = Speaker::OpensAtOnce)
{
    return { { "op", "enter" }, { "user", device.name() }, { "room", SpeakerRoom::kRoom }, { "role", static_cast<int>(role) },
        { "device", speaker == Speaker::OpensAtOnce } };
}

nlohmann::json heard(const DeviceProcess& talker, bool available = true)
{
    return { { "op", "waitAudio" }, { "user", talker.name() }, { "available", available } };
}

const nlohmann::json kStart { { "op", "startLocalAudio" } };
const nlohmann::json kStop { { "op", "stopLocalAudio" } };
const nlohmann::json kSeat { { "op", "switchRole" }, { "role", static_cast<int>(TRTCRoleAnchor) } };

// The owner talks, a member is seated and talks too, and from a few frames
// on every frame of the member comes a frame early (its clock a frame ahead
// of everyone's), which leaves each listener's buffer of the member a frame
// over its target for good. Every speaker plays every frame of every voice
// it hears, once and in order, for three seconds after: a frame or two
// over the target is no backlog to cut out of a sound. (The member, its
// clock ahead, gets the owner's frames a frame late and builds its cushion
// back with a stretched frame, which holds the frame before it once more:
// nothing lost.)
TEST(TrtcSpeakerTest, AMemberSeatedWithItsFramesEarlyIsHeardWholeAtEverySpeaker)
{
    if (servesDevice())
        return;
    constexpr double kOwnerVoice = 500;
    constexpr double kMemberVoice = 1200;
    SpeakerRoom room("TrtcSpeakerTest.AMemberSeatedWithItsFramesEarlyIsHeardWholeAtEverySpeaker");
    ASSERT_TRUE(room.ready());
    DeviceProcess& listener = room.add("listener");
    DeviceProcess& owner = room.add("owner", "coded:500");
    DeviceProcess& member = room.add("member", "coded:1200");
    ASSERT_TRUE(listener.command(enter(listener, TRTCRoleAudience))["ok"]) << listener.errors();
    ASSERT_TRUE(owner.command(enter(owner, TRTCRoleAnchor))["ok"]) << owner.errors();
    ASSERT_TRUE(member.command(enter(member, TRTCRoleAudience))["ok"]) << member.errors();
    owner.command(kStart);
    ASSERT_TRUE(listener.command(heard(owner))["ok"] && member.command(heard(owner))["ok"]);
    ASSERT_TRUE(room.tick(50)) << "the owner talking alone";
    member.command(kSeat);
    member.command(kStart);
    ASSERT_TRUE(listener.command(heard(member))["ok"] && owner.command(heard(member))["ok"]);
    ASSERT_TRUE(room.tick(10)) << "the member seated";
    ASSERT_TRUE(room.stepAlone(member));
    ASSERT_TRUE(room.tick(150)) << "the member's frames early";

    const struct {
        DeviceProcess* speaker;
        std::vector<double> voices;
    } speakers[] = { { &listener, { kOwnerVoice, kMemberVoice } }, { &owner, { kMemberVoice } }, { &member, { kOwnerVoice } } };
    for (const auto& [speaker, voices] : speakers) {
        SCOPED_TRACE(speaker->name());
        const auto frames = framesOf(room.samplesOf(*speaker));
        for (const double voice : voices) {
            const std::vector<int> codes = codesOf(frames, voice);
            EXPECT_GT(heardIn(codes), 150u) << voice << " Hz";
            EXPECT_EQ(firstLossIn(codes, speaker->count("framesStretched")), codes.size())
                << voice << " Hz: a frame lost, played twice or out of order";
        }
        EXPECT_EQ(speaker->count("framesSkipped"), 0);
        EXPECT_EQ(speaker->count("framesConcealed"), 0);
    }
}

// A talker's frames come a frame late from some moment on (its clock a
// frame behind), which leaves the listener's buffer a frame short; with a
// loud voice that never falls quiet the buffer builds its cushion back with
// a stretched frame after its longest wait. Twice over, on a steady
// 520 Hz tone and on a vowel whose pitch glides, the speaker plays the
// stretched frame with no step at its joins larger than the voice's own
// largest step from one sample to the next, nor one inside it beyond what
// the few per cent its held pitch moves add.
TEST(TrtcSpeakerTest, AStretchedFrameOnALoudVoiceJoinsTheFramesBesideItWithoutAStep)
{
    if (servesDevice())
        return;
    struct Case {
        const char* voice;
        std::function<double(int64_t)> sample;
    };
    const Case cases[] = {
        { "tone:520:26000", [](int64_t n) { return toneSample(520, 26000, n); } },
        { "vowel:120:220:9000", [](int64_t n) { return vowelSample(120, 220, 9000, n); } },
    };
    constexpr int kStretches = 2;
    constexpr int kFramesToStretch = static_cast<int>(TRTCPlayoutBuffer::kWindowFrames + TRTCPlayoutBuffer::kMostStretchWait) + 10;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.voice);
        SpeakerRoom room("TrtcSpeakerTest.AStretchedFrameOnALoudVoiceJoinsTheFramesBesideItWithoutAStep");
        ASSERT_TRUE(room.ready());
        DeviceProcess& listener = room.add("listener");
        DeviceProcess& talker = room.add("talker", row.voice);
        ASSERT_TRUE(listener.command(enter(listener, TRTCRoleAudience))["ok"]) << listener.errors();
        ASSERT_TRUE(talker.command(enter(talker, TRTCRoleAnchor))["ok"]) << talker.errors();
        talker.command(kStart);
        ASSERT_TRUE(listener.command(heard(talker))["ok"]);
        ASSERT_TRUE(room.tick(40));
        for (int stretch = 1; stretch <= kStretches; ++stretch) {
            ASSERT_TRUE(room.tick(kFramesToStretch + 7 * stretch, &talker));
            ASSERT_EQ(listener.count("framesStretched"), stretch);
        }
        ASSERT_TRUE(room.tick(10));
        EXPECT_EQ(listener.count("framesConcealed"), 0);
        EXPECT_EQ(listener.count("framesSkipped"), 0);

        // The frames the talker sent, and its voice's largest step.
        const int64_t sentFrames = talker.count("framesSent");
        std::vector<std::vector<int16_t>> sent;
        int ownStep = 0;
        int16_t previous = 0;
        for (int64_t frame = 0; frame < sentFrames; ++frame) {
            std::vector<int16_t> samples(kFrame);
            for (size_t i = 0; i < kFrame; ++i) {
                const int64_t n = frame * static_cast<int64_t>(kFrame) + static_cast<int64_t>(i);
                samples[i] = static_cast<int16_t>(std::lround(std::clamp(row.sample(n), -32768.0, 32767.0)));
                if (n > 0)
                    ownStep = std::max(ownStep, std::abs(samples[i] - previous));
                previous = samples[i];
            }
            sent.push_back(std::move(samples));
        }
        // Each frame the speaker played is one the talker sent (at most a
        // count or two apart: the device mixes in floating point), silence
        // while it waited, or a stretched frame, played between the frame
        // before it and the one after.
        const auto matches = [](const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
            for (size_t i = 0; i < kFrame; ++i) {
                if (std::abs(a[i] - b[i]) > 2)
                    return false;
            }
            return true;
        };
        const auto played = framesOf(room.samplesOf(listener));
        int64_t next = -1;
        int stretched = 0;
        for (size_t i = 0; i < played.size(); ++i) {
            if (peakOf(played[i]) < 100)
                continue;
            if (next < 0) {
                for (int64_t k = 0; k < sentFrames && next < 0; ++k) {
                    if (matches(played[i], sent[static_cast<size_t>(k)]))
                        next = k + 1;
                }
                ASSERT_GE(next, 0) << "frame " << i << " is none the talker sent";
                continue;
            }
            if (next < sentFrames && matches(played[i], sent[static_cast<size_t>(next)])) {
                ++next;
                continue;
            }
            ASSERT_GT(next, 0);
            ASSERT_LT(next, sentFrames) << "frame " << i;
            ++stretched;
            const std::vector<int16_t>& stretchedFrame = played[i];
            const int into = std::abs(stretchedFrame.front() - sent[static_cast<size_t>(next - 1)].back());
            const int outOf = std::abs(sent[static_cast<size_t>(next)].front() - stretchedFrame.back());
            EXPECT_LE(std::max(into, outOf), ownStep) << "the joins of the stretched frame at " << i << " after frame " << next - 1;
            int inside = 0;
            for (size_t at = 1; at < kFrame; ++at)
                inside = std::max(inside, std::abs(stretchedFrame[at] - stretchedFrame[at - 1]));
            EXPECT_LE(inside, ownStep * 1.1) << "the stretched frame at " << i << " after frame " << next - 1;
        }
        EXPECT_EQ(stretched, kStretches) << "stretched frames played";
    }
}

// The owner's speaker takes 300 ms to open (its device writes into a pipe
// nobody reads until then) as the first member seated talks: the owner
// hears the member's first frame, late, and then every frame in order, with
// the delay played away; what it never hears, the kit counts as dropped,
// and while the device opens it counts nothing as played.
TEST(TrtcSpeakerTest, ASpeakerSlowToOpenPlaysTheFirstSeatedMembersFirstFrame)
{
    if (servesDevice())
        return;
    constexpr double kMemberVoice = 1200;
    constexpr int kOpenFrames = 15;
    SpeakerRoom room("TrtcSpeakerTest.ASpeakerSlowToOpenPlaysTheFirstSeatedMembersFirstFrame");
    ASSERT_TRUE(room.ready());
    DeviceProcess& owner = room.add("owner");
    DeviceProcess& member = room.add("member", "coded:1200");
    ASSERT_TRUE(owner.command(enter(owner, TRTCRoleAnchor, Speaker::SlowToOpen))["ok"]) << owner.errors();
    ASSERT_TRUE(member.command(enter(member, TRTCRoleAudience))["ok"]) << member.errors();
    member.command(kSeat);
    member.command(kStart);
    ASSERT_TRUE(owner.command(heard(member))["ok"]);
    ASSERT_TRUE(room.tick(kOpenFrames));
    EXPECT_TRUE(owner.counts().value("outputOpening", false));
    EXPECT_EQ(owner.count("framesPlayed"), 0);
    EXPECT_GE(owner.count("framesKept"), kOpenFrames - 1);
    owner.command({ { "op", "releaseDevice" } });
    ASSERT_TRUE(room.tick(150));
    member.command(kStop);
    ASSERT_TRUE(owner.command(heard(member, false))["ok"]);
    ASSERT_TRUE(room.tick(20));

    const std::vector<int> codes = codesOf(framesOf(room.samplesOf(owner)), kMemberVoice);
    ASSERT_FALSE(codes.empty()) << "the owner heard nothing of the member";
    EXPECT_EQ(codes.front(), 0) << "the member's first frame";
    // In order, with nothing repeated; what is missing is what the delay
    // was played away by.
    int last = -1;
    int64_t missing = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] < 0)
            continue;
        if (last >= 0) {
            const int forward = (codes[i] - last + CodedVoices::kCodes) % CodedVoices::kCodes;
            EXPECT_TRUE(forward >= 1 && forward <= TRTCPlayoutBuffer::kWindowFrames) << "frame " << i << ": " << last << " then " << codes[i];
            missing += forward - 1;
        }
        last = codes[i];
    }
    const int64_t sent = member.count("framesSent");
    EXPECT_EQ(last, (sent - 1) % CodedVoices::kCodes) << "the member's last frame";
    EXPECT_EQ(static_cast<int64_t>(heardIn(codes)) + missing, sent);
    EXPECT_LE(missing, owner.count("framesDropped")) << "frames never heard that the kit counts as played";
    EXPECT_LT(missing, kOpenFrames) << "the delay is played away, not the first words";
    EXPECT_EQ(owner.count("framesKept"), 0);
    EXPECT_EQ(owner.count("framesConcealed"), 0);
}

// The owner leaves while its speaker is still opening (nobody reads its
// pipe): the leave comes back at once, the room lets the owner go, and once
// the device's open returns, the device is closed.
TEST(TrtcSpeakerTest, LeavingWhileTheSpeakerOpensReturnsAtOnceAndClosesItOnceOpen)
{
    if (servesDevice())
        return;
    SpeakerRoom room("TrtcSpeakerTest.LeavingWhileTheSpeakerOpensReturnsAtOnceAndClosesItOnceOpen");
    ASSERT_TRUE(room.ready());
    DeviceProcess& owner = room.add("owner");
    DeviceProcess& member = room.add("member", "coded:1200");
    ASSERT_TRUE(owner.command(enter(owner, TRTCRoleAnchor, Speaker::SlowToOpen))["ok"]) << owner.errors();
    ASSERT_TRUE(member.command(enter(member, TRTCRoleAnchor))["ok"]) << member.errors();
    member.command(kStart);
    ASSERT_TRUE(owner.command(heard(member))["ok"]);
    ASSERT_TRUE(room.tick(5));
    ASSERT_TRUE(owner.counts().value("outputOpening", false));

    const nlohmann::json left = owner.command({ { "op", "exitRoom" }, { "releaseAfterMs", 10000 } });
    EXPECT_TRUE(left["ok"]) << owner.errors();
    EXPECT_TRUE(left.value("returnedBeforeDeviceOpened", false)) << "the leave waited for the device";
    const nlohmann::json rooms = room.server().rooms();
    ASSERT_EQ(rooms.size(), 1u);
    ASSERT_EQ(rooms[0]["members"].size(), 1u);
    EXPECT_EQ(rooms[0]["members"][0]["userId"], "member");

    owner.command({ { "op", "releaseDevice" } });
    EXPECT_TRUE(owner.command({ { "op", "waitDeviceClosed" } })["ok"]) << "the device opened after the leave stays open";
    EXPECT_FALSE(owner.counts().value("outputOpening", true));
}

} // namespace
