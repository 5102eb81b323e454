// Room clients judged by what their speakers play: each client in a process
// of its own, its sound device OpenAL's wave driver, stepped a frame at a
// time against the room service in this process (see SpeakerDevices.h).
// The talkers speak coded voices (every frame its own level), a loud tone or
// a gliding vowel, so each frame the speaker played tells which it was.

#include "SpeakerDevices.h"

#include "vendors/trtc/TRTCPlayoutBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// `frames` frames of a coded voice of `frequency` Hz, from its frame 0, as
// the raw samples a capture device hears.
std::string capturedVoice(double frequency, int64_t frames)
{
    std::string bytes;
    for (int64_t n = 0; n < frames * static_cast<int64_t>(kFrame); ++n) {
        const auto sample = static_cast<int16_t>(std::lround(talkSample(frequency, frames, 1, n)));
        bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
    }
    return bytes;
}

int peakIn(const std::vector<int16_t>& samples)
{
    int peak = 0;
    for (int16_t sample : samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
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

// A talker whose microphone is the machine's capture device, with no sound
// file and never asked for the microphone before, as every player's
// machine is: starting its audio asks (a player never asked says yes),
// opens the device, and both listeners hear every frame the device heard,
// from its first. Told "NO" (as a command line gives it), the talker sends
// silence and says why once; "YES" is a yes.
TEST(TrtcSpeakerTest, ATalkerIsHeardThroughItsCaptureDeviceUnlessTheMicrophoneIsRefused)
{
    if (servesDevice())
        return;
    constexpr double kVoice = 1500;
    const char* const kRefused = "Microphone: the microphone is not allowed; recording silence";
    const struct {
        const char* allowed;
        bool heard;
    } cases[] = { { nullptr, true }, { "YES", true }, { "NO", false } };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.allowed ? row.allowed : "never asked");
        SpeakerRoom room("TrtcSpeakerTest.ATalkerIsHeardThroughItsCaptureDeviceUnlessTheMicrophoneIsRefused");
        ASSERT_TRUE(room.ready());
        const std::filesystem::path microphone = room.folder() / "microphone.raw";
        std::ofstream(microphone, std::ios::binary) << capturedVoice(kVoice, 200);
        DeviceProcess& talker = room.addWithCaptureDevice("talker", microphone.string());
        DeviceProcess& first = room.add("first");
        DeviceProcess& second = room.add("second");
        if (row.allowed)
            talker.command({ { "op", "setting" }, { "key", "media.microphoneAllowed" }, { "value", row.allowed } });
        ASSERT_TRUE(talker.command(enter(talker, TRTCRoleAnchor))["ok"]) << talker.errors();
        ASSERT_TRUE(first.command(enter(first, TRTCRoleAudience))["ok"]) << first.errors();
        ASSERT_TRUE(second.command(enter(second, TRTCRoleAudience))["ok"]) << second.errors();
        talker.command(kStart);
        ASSERT_TRUE(first.command(heard(talker))["ok"] && second.command(heard(talker))["ok"]);
        ASSERT_TRUE(room.tick(60));
        for (DeviceProcess* listener : { &first, &second }) {
            SCOPED_TRACE(listener->name());
            const std::vector<int16_t> samples = room.samplesOf(*listener);
            const std::vector<int> codes = codesOf(framesOf(samples), kVoice);
            if (!row.heard) {
                EXPECT_EQ(peakIn(samples), 0) << "the refused microphone was heard";
                continue;
            }
            ASSERT_FALSE(codes.empty()) << "the talker's device was not heard";
            EXPECT_EQ(codes.front(), 0) << "the device's first frame";
            EXPECT_EQ(firstLossIn(codes), codes.size());
            EXPECT_GT(heardIn(codes), 40u);
        }
        const std::string log = talker.errors();
        size_t said = 0;
        for (size_t at = log.find(kRefused); at != std::string::npos; at = log.find(kRefused, at + 1))
            ++said;
        EXPECT_EQ(said, row.heard ? 0u : 1u) << log;
    }
}

// A capture device that takes its time to open (nobody writes its pipe
// yet): the talker's sound runs on meanwhile (its frames sent, of silence,
// and the app answering every command), the device's sound is heard from
// its first frame once it opens, and a second talker whose device never
// opens leaves the room at once.
TEST(TrtcSpeakerTest, ACaptureDeviceSlowToOpenHoldsNothingUpAndIsHeardOnceOpen)
{
    if (servesDevice())
        return;
    constexpr double kVoice = 1500;
    constexpr int kHeldFrames = 50;
    SpeakerRoom room("TrtcSpeakerTest.ACaptureDeviceSlowToOpenHoldsNothingUpAndIsHeardOnceOpen");
    ASSERT_TRUE(room.ready());
    const std::filesystem::path slow = room.folder() / "slow.fifo";
    const std::filesystem::path never = room.folder() / "never.fifo";
    ASSERT_EQ(::mkfifo(slow.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(never.c_str(), 0600), 0);
    DeviceProcess& talker = room.addWithCaptureDevice("talker", slow.string());
    DeviceProcess& guest = room.addWithCaptureDevice("guest", never.string());
    DeviceProcess& listener = room.add("listener");
    // The talker is asked as capture starts; the guest allowed the
    // microphone beforehand, so its device is opened at once.
    guest.command({ { "op", "setting" }, { "key", "media.microphoneAllowed" }, { "value", "YES" } });
    for (DeviceProcess* device : { &talker, &guest })
        ASSERT_TRUE(device->command(enter(*device, TRTCRoleAnchor))["ok"]) << device->errors();
    ASSERT_TRUE(listener.command(enter(listener, TRTCRoleAudience))["ok"]) << listener.errors();
    ASSERT_TRUE(talker.command(kStart)["ok"]) << talker.errors();
    ASSERT_TRUE(guest.command(kStart)["ok"]) << guest.errors();
    ASSERT_TRUE(listener.command(heard(talker))["ok"]);
    ASSERT_TRUE(room.tick(kHeldFrames)) << "a client held up by its microphone";
    EXPECT_GE(talker.count("framesSent"), kHeldFrames);

    // The talker's device answers: less than a pipe holds, so the write
    // never waits for the reader.
    const int writer = ::open(slow.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0) << "the device is not being opened";
    const std::string voice = capturedVoice(kVoice, 30);
    EXPECT_EQ(::write(writer, voice.data(), voice.size()), static_cast<ssize_t>(voice.size()));
    ::close(writer);
    ASSERT_TRUE(room.tick(60));
    const std::vector<int> codes = codesOf(framesOf(room.samplesOf(listener)), kVoice);
    ASSERT_FALSE(codes.empty()) << "the device was not heard once open";
    EXPECT_EQ(codes.front(), 0) << "the device's first frame";
    EXPECT_EQ(firstLossIn(codes), codes.size());
    EXPECT_EQ(heardIn(codes), 30u);

    // The guest leaves while its device still opens.
    const nlohmann::json left = guest.command({ { "op", "exitRoom" } });
    EXPECT_TRUE(left["ok"]) << guest.errors();
    const nlohmann::json rooms = room.server().rooms();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0]["members"].size(), 2u);
    // Its device answers at last, and its process ends cleanly.
    const int late = ::open(never.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(late, 0) << "the guest's device is not being opened";
    ::close(late);
}

// A speaker slow to open (300 ms, then 3 s) while a member talks with a
// talker's pauses: what was kept meanwhile is heard whole, every loud frame
// once and in order, and the delay it left is played away in the pauses,
// gone within ten seconds.
TEST(TrtcSpeakerTest, TheDelayOfASpeakerSlowToOpenGoesInTheTalkersPausesWithNothingCut)
{
    if (servesDevice())
        return;
    constexpr double kVoice = 1200;
    constexpr int kTalk = 30;
    constexpr int kPause = 20;
    for (const int openFrames : { 15, 150 }) {
        SCOPED_TRACE(std::to_string(openFrames * 20) + " ms to open");
        SpeakerRoom room("TrtcSpeakerTest.TheDelayOfASpeakerSlowToOpenGoesInTheTalkersPausesWithNothingCut");
        ASSERT_TRUE(room.ready());
        DeviceProcess& owner = room.add("owner");
        DeviceProcess& member = room.add("member", "talk:1200:" + std::to_string(kTalk) + ":" + std::to_string(kPause));
        ASSERT_TRUE(owner.command(enter(owner, TRTCRoleAnchor, Speaker::SlowToOpen))["ok"]) << owner.errors();
        ASSERT_TRUE(member.command(enter(member, TRTCRoleAudience))["ok"]) << member.errors();
        member.command(kSeat);
        member.command(kStart);
        ASSERT_TRUE(owner.command(heard(member))["ok"]);
        ASSERT_TRUE(room.tick(openFrames));
        EXPECT_TRUE(owner.counts().value("outputOpening", false));
        owner.command({ { "op", "releaseDevice" } });
        ASSERT_TRUE(room.tick(500));
        EXPECT_LE(owner.count("framesKept"), 1) << "the delay still stands after ten seconds";

        // Every loud frame the member sent, in order, once.
        const std::vector<int> codes = codesOf(framesOf(room.samplesOf(owner)), kVoice);
        std::vector<int> loud;
        for (int frame = 0; frame < member.count("framesSent"); ++frame) {
            if (frame % (kTalk + kPause) < kTalk)
                loud.push_back(frame % CodedVoices::kCodes);
        }
        std::vector<int> played;
        std::copy_if(codes.begin(), codes.end(), std::back_inserter(played), [](int code) { return code >= 0; });
        // The last few are still on their way: the cushion and the lead.
        ASSERT_LE(played.size(), loud.size());
        EXPECT_GE(played.size() + 10, loud.size()) << "frames missing";
        EXPECT_TRUE(std::equal(played.begin(), played.end(), loud.begin())) << "a loud frame cut, repeated or out of order";
        EXPECT_EQ(owner.count("framesConcealed"), 0);
    }
}

} // namespace
