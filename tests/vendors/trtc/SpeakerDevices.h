#pragma once

// Room clients judged by what their speakers play. OpenAL's wave driver
// writes one file per process, so each client runs in a process of its own:
// a second run of the test program, filtered to the test, that serves one
// room client on a manual clock of its own over a pair of pipes (JSON lines),
// its sound device writing into a named pipe that process reads. The test's
// own process holds the room service and steps the clients a frame at a
// time, each in turn, and waits after each until every frame it sent has
// arrived, so no client's sound depends on how fast the machine is: each
// client's frames come exactly when the test says.
//
// The device itself plays in real time. A client's clock moves a frame only
// once its device has played what the kit queued on it beyond its lead, so
// the kit never has a frame to drop for want of room; a client held up
// longer leaves the device to run dry, which is silence between frames at
// the speaker, never a frame lost or played twice. The device writes in
// periods of one frame (960 samples), sample for sample what the kit queued
// (no output limiter, no dither), so the frames the kit queued stand at
// whole frames from the start of the device's samples, gaps included.

#include "TrtcTestSupport.h"

#include "support/WaveDriverRun.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Settings.h"
#include "os/media/Microphone.h"
#include "vendors/trtc/TRTCAudioPipeline.h"
#include "vendors/trtc/TRTCCloud.h"
#include "vendors/trtc/TRTCCloudDelegate.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace trtctest {

inline constexpr const char* kDeviceChild = "OSTREL_TRTC_DEVICE_CHILD";
inline constexpr const char* kDeviceFifo = "OSTREL_TRTC_DEVICE_FIFO";
inline constexpr const char* kDeviceService = "OSTREL_TRTC_DEVICE_SERVICE";
inline constexpr const char* kDeviceVoice = "OSTREL_TRTC_DEVICE_VOICE";
inline constexpr int kDeviceCommandFd = 3;
inline constexpr int kDeviceReplyFd = 4;
inline constexpr size_t kFrame = 960;

// A microphone whose sound is a function of the sample's number from the
// first read on.
class SampledVoice final : public media::AudioInputSource {
public:
    explicit SampledVoice(std::function<double(int64_t)> sample)
        : m_sample(std::move(sample))
    {
    }
    void read(int16_t* out, int64_t frames, int, int channels) override
    {
        for (int64_t i = 0; i < frames; ++i) {
            const auto value = static_cast<int16_t>(std::lround(std::clamp(m_sample(m_position++), -32768.0, 32767.0)));
            for (int channel = 0; channel < channels; ++channel)
                out[i * channels + channel] = value;
        }
    }

private:
    std::function<double(int64_t)> m_sample;
    int64_t m_position = 0;
};

// Sample `n` of a coded voice of `frequency` Hz (as CodedVoices speaks
// it: frame k at the level of code k) that talks `talk` frames, then
// pauses `pause` frames in silence, and so on; the frames of a pause keep
// their numbers, so the codes after it show how long it was.
inline double talkSample(double frequency, int64_t talk, int64_t pause, int64_t n)
{
    const int64_t frame = n / static_cast<int64_t>(kFrame);
    if (frame % (talk + pause) >= talk)
        return 0;
    const double level = CodedVoices::kCodeBase + CodedVoices::kCodeStep * static_cast<double>(frame % CodedVoices::kCodes);
    return level * std::sin(2 * M_PI * frequency * static_cast<double>(n % static_cast<int64_t>(kFrame)) / 48000.0);
}

// The voices a device's microphone can speak, by name: "coded:F" (a coded
// voice of F Hz, see CodedVoices), "talk:F:TALK:PAUSE" (talkSample),
// "tone:F:LEVEL" (toneSample) and "vowel:FROM:TO:LEVEL" (vowelSample).
inline std::shared_ptr<media::AudioInputSource> voiceNamed(const std::string& name)
{
    std::vector<double> numbers;
    for (size_t at = name.find(':'); at != std::string::npos; at = name.find(':', at + 1))
        numbers.push_back(std::atof(name.c_str() + at + 1));
    if (name.rfind("coded:", 0) == 0 && numbers.size() == 1)
        return std::make_shared<CodedVoices>(numbers);
    if (name.rfind("talk:", 0) == 0 && numbers.size() == 3) {
        const auto talk = static_cast<int64_t>(numbers[1]);
        const auto pause = static_cast<int64_t>(numbers[2]);
        return std::make_shared<SampledVoice>([=](int64_t n) { return talkSample(numbers[0], talk, pause, n); });
    }
    if (name.rfind("tone:", 0) == 0 && numbers.size() == 2)
        return std::make_shared<SampledVoice>([=](int64_t n) { return toneSample(numbers[0], numbers[1], n); });
    if (name.rfind("vowel:", 0) == 0 && numbers.size() == 3)
        return std::make_shared<SampledVoice>([=](int64_t n) { return vowelSample(numbers[0], numbers[1], numbers[2], n); });
    return std::make_shared<media::AudioInputSilence>();
}

// The samples of a RIFF wave stream (16-bit mono) after its header.
inline std::vector<int16_t> waveSamples(const std::string& bytes)
{
    const size_t data = bytes.find("data", 12);
    std::vector<int16_t> samples;
    if (data == std::string::npos)
        return samples;
    for (size_t i = data + 8; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8))));
    return samples;
}

// The device's samples cut into frames from their start.
inline std::vector<std::vector<int16_t>> framesOf(const std::vector<int16_t>& samples)
{
    std::vector<std::vector<int16_t>> frames;
    for (size_t start = 0; start + kFrame <= samples.size(); start += kFrame)
        frames.emplace_back(samples.begin() + static_cast<std::ptrdiff_t>(start), samples.begin() + static_cast<std::ptrdiff_t>(start + kFrame));
    return frames;
}

// ---- the client's side, in its own process ----

// Serves one room client over the pipes until told to quit; true when every
// command could be carried out.
class DeviceServer {
public:
    DeviceServer()
        : m_reader(std::getenv(kDeviceFifo))
    {
        foundation::setClock(&m_clock);
        foundation::Settings::shared().setOverride(vendors::trtc::TRTCCloud::kServiceUrlSetting, std::getenv(kDeviceService));
        // Without a voice the microphone is the machine's: the capture device
        // the process was given, if any.
        if (const char* voice = std::getenv(kDeviceVoice); voice && *voice)
            media::Microphone::setInjectedSource(voiceNamed(voice));
        m_client = std::make_unique<vendors::trtc::TRTCCloud>();
        m_client->setDelegate(m_events);
        m_client->setAudioFrameDelegate(m_events);
    }
    ~DeviceServer()
    {
        m_reader.start();
        m_client.reset();
        vendors::trtc::TRTCAudioPipeline::waitForDevicesOpening(std::chrono::seconds(20));
        m_reader.stop();
        media::Microphone::setInjectedSource(nullptr);
        foundation::Settings::shared().removeAllOverrides();
        foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));
        foundation::setClock(nullptr);
    }
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    bool serve()
    {
        FILE* in = fdopen(kDeviceCommandFd, "r");
        FILE* out = fdopen(kDeviceReplyFd, "w");
        if (!in || !out)
            return false;
        bool good = true;
        std::vector<char> line(1 << 16);
        while (std::fgets(line.data(), static_cast<int>(line.size()), in)) {
            const nlohmann::json command = nlohmann::json::parse(line.data(), nullptr, false);
            nlohmann::json reply = handle(command);
            good = good && reply.value("ok", false);
            const std::string text = reply.dump() + "\n";
            std::fputs(text.c_str(), out);
            std::fflush(out);
            if (command.value("op", "") == "quit")
                break;
        }
        std::fclose(in);
        std::fclose(out);
        return good;
    }

private:
    using Clock = std::chrono::steady_clock;

    nlohmann::json handle(const nlohmann::json& command)
    {
        using vendors::trtc::TRTCRoleType;
        const std::string op = command.is_object() ? command.value("op", "") : "";
        nlohmann::json reply { { "ok", true } };
        if (op == "enter") {
            if (command.value("device", true))
                m_reader.start();
            m_client->enterRoom(paramsFor(command.value("user", ""), command.value("room", 0u),
                                    static_cast<TRTCRoleType>(command.value("role", 21))),
                vendors::trtc::TRTCAppSceneVoiceChatRoom);
            reply["ok"] = runUntil([&] { return m_client->isInRoom(); });
        } else if (op == "setting") {
            foundation::Settings::shared().setOverride(command.value("key", ""), command.value("value", nlohmann::json()));
        } else if (op == "startLocalAudio") {
            m_client->startLocalAudio();
        } else if (op == "stopLocalAudio") {
            m_client->stopLocalAudio();
        } else if (op == "switchRole") {
            m_client->switchRole(static_cast<TRTCRoleType>(command.value("role", 21)));
        } else if (op == "waitAudio") {
            const auto wanted = std::make_pair(command.value("user", ""), command.value("available", true));
            reply["ok"] = runUntil([&] { return std::find(m_events->audio.begin(), m_events->audio.end(), wanted) != m_events->audio.end(); });
        } else if (op == "pace") {
            reply["ok"] = pace();
        } else if (op == "step") {
            reply["ok"] = step();
        } else if (op == "releaseDevice") {
            m_reader.start();
        } else if (op == "exitRoom") {
            reply = exitRoom(std::chrono::milliseconds(command.value("releaseAfterMs", 0)));
        } else if (op == "waitDeviceClosed") {
            reply["ok"] = waitFor([&] { return m_reader.closed(); });
        } else if (op == "save") {
            std::ofstream(command.value("path", ""), std::ios::binary) << m_reader.bytes();
        } else if (op == "quit") {
            m_client->exitRoom();
            runUntil([&] { return !m_client->isInRoom(); });
        } else if (op != "stats") {
            reply["ok"] = false;
        }
        foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));
        const vendors::trtc::TRTCAudioStatistics counts = m_client->audioStatistics();
        reply["stats"] = { { "framesRun", counts.framesRun }, { "framesSent", counts.framesSent },
            { "framesReceived", counts.framesReceived }, { "framesConcealed", counts.framesConcealed },
            { "framesSkipped", counts.framesSkipped }, { "framesStretched", counts.framesStretched },
            { "framesPlayed", counts.framesPlayed }, { "framesDropped", counts.framesDropped },
            { "framesKept", counts.framesKept }, { "outputOpening", counts.outputOpening } };
        return reply;
    }

    // Waits until a device being opened has opened (unless nobody reads it
    // yet) and the device has played what the kit queued on it beyond its
    // lead: the next frame then finds room within the lead (and a frame of
    // slack). What the device played shows in the pipe a few frames at a
    // time (its writes are buffered), so this waits longer rather than
    // less; a device left to run dry meanwhile plays silence.
    bool pace()
    {
        return waitFor([&] {
            const auto counts = m_client->audioStatistics();
            if (counts.outputOpening)
                return !m_reader.started();
            return m_reader.frames(2 * kFrame) - m_framesAtStep >= counts.outputQueued - counts.outputLead;
        });
    }

    // One frame: the clock moves and the client's sound runs the frame.
    bool step()
    {
        m_clock.advance(std::chrono::milliseconds(20));
        foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));
        const bool ran = settle({ m_client.get() });
        m_framesAtStep = m_reader.frames(2 * kFrame);
        return ran;
    }

    // Leaves the room; whether the call came back before the device, which
    // nobody reads, could have opened: after `releaseAfter` a watchdog reads
    // it, so that a leave that waits for the device comes back at all.
    nlohmann::json exitRoom(std::chrono::milliseconds releaseAfter)
    {
        std::atomic<bool> returned { false };
        std::atomic<bool> released { false };
        std::thread watchdog([&] {
            const auto deadline = Clock::now() + releaseAfter;
            while (!returned && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!returned) {
                released = true;
                m_reader.start();
            }
        });
        m_client->exitRoom();
        returned = true;
        watchdog.join();
        const bool left = runUntil([&] { return !m_events->exitReasons.empty(); });
        return { { "ok", left }, { "returnedBeforeDeviceOpened", !released.load() } };
    }

    template<typename Done>
    bool runUntil(Done done)
    {
        return foundation::RunLoop::main().runUntil(done, std::chrono::seconds(20));
    }
    template<typename Done>
    static bool waitFor(Done done)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    foundation::ManualClock m_clock;
    testsupport::WavePipeReader m_reader;
    std::shared_ptr<RecordingDelegate> m_events = std::make_shared<RecordingDelegate>();
    std::unique_ptr<vendors::trtc::TRTCCloud> m_client;
    int64_t m_framesAtStep = 0;
};

// Whether this run of the program serves a device; call first in a test
// that uses SpeakerRoom, and end the test when it does.
inline bool servesDevice()
{
    if (!std::getenv(kDeviceChild))
        return false;
    DeviceServer server;
    EXPECT_TRUE(server.serve());
    return true;
}

// ---- the test's side ----

// One client in a process of its own.
class DeviceProcess {
public:
    // `microphone`: the stream its capture device reads (see
    // AudioInputCaptureDevice::kStreamEnvironment), or none.
    DeviceProcess(const std::string& testName, const std::filesystem::path& folder, const std::string& name,
        const std::string& serviceUrl, const std::string& voice, const std::string& microphone = {})
        : m_name(name)
        , m_fifo((folder / (name + ".wav")).string())
        , m_errors((folder / (name + ".stderr")).string())
    {
        if (::mkfifo(m_fifo.c_str(), 0600) != 0)
            return;
        const std::filesystem::path config = folder / (name + ".conf");
        // Without the output limiter (which delays everything by its look
        // ahead and rides loud sound down) and dither, the device writes
        // what the kit queued, sample for sample.
        std::ofstream(config) << "[general]\nsample-type = int16\nchannels = mono\nfrequency = 48000\nperiod_size = 960\n"
                                 "output-limiter = false\ndither = false\n[wave]\nfile = "
                              << m_fifo << "\n";
        int commands[2];
        int replies[2];
        if (!pipeAboveChildFds(commands) || !pipeAboveChildFds(replies))
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, commands[0], kDeviceCommandFd);
        posix_spawn_file_actions_adddup2(&actions, replies[1], kDeviceReplyFd);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> variables { std::string(kDeviceChild) + "=1", std::string(kDeviceFifo) + "=" + m_fifo,
            std::string(kDeviceService) + "=" + serviceUrl, std::string(kDeviceVoice) + "=" + voice };
        if (!microphone.empty())
            variables.push_back(std::string(media::AudioInputCaptureDevice::kStreamEnvironment) + "=" + microphone);
        m_pid = testsupport::spawnWithWaveDriver(testName, config, variables, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(commands[0]);
        ::close(replies[1]);
        m_commands = commands[1];
        m_replies = replies[0];
    }
    ~DeviceProcess()
    {
        if (m_pid > 0) {
            if (m_commands >= 0)
                command({ { "op", "quit" } });
            ::close(m_commands);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_replies >= 0)
            ::close(m_replies);
    }
    DeviceProcess(const DeviceProcess&) = delete;
    DeviceProcess& operator=(const DeviceProcess&) = delete;

    const std::string& name() const { return m_name; }

    // Sends a command; its reply, or {"ok": false} when the process gave
    // none within a generous bound.
    nlohmann::json command(const nlohmann::json& request)
    {
        send(request);
        return reply();
    }
    void send(const nlohmann::json& request)
    {
        const std::string text = request.dump() + "\n";
        if (m_commands < 0 || ::write(m_commands, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            m_broken = true;
    }
    nlohmann::json reply()
    {
        while (!m_broken) {
            const size_t end = m_pending.find('\n');
            if (end != std::string::npos) {
                nlohmann::json answer = nlohmann::json::parse(m_pending.substr(0, end), nullptr, false);
                m_pending.erase(0, end + 1);
                if (answer.is_object())
                    m_last = answer["stats"];
                return answer.is_object() ? answer : nlohmann::json { { "ok", false } };
            }
            pollfd ready { m_replies, POLLIN, 0 };
            if (::poll(&ready, 1, 60000) <= 0) {
                m_broken = true;
                break;
            }
            char chunk[4096];
            const ssize_t got = ::read(m_replies, chunk, sizeof chunk);
            if (got <= 0) {
                m_broken = true;
                break;
            }
            m_pending.append(chunk, static_cast<size_t>(got));
        }
        return { { "ok", false } };
    }
    // The counts of the last reply.
    const nlohmann::json& counts() const { return m_last; }
    int64_t count(const char* name) const { return m_last.value(name, int64_t { 0 }); }
    // What the process wrote to stderr, for a failure's message.
    std::string errors() const
    {
        std::ifstream in(m_errors);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    // A pipe whose ends are not among the descriptors the child is given,
    // closed in the child but where handed over.
    static bool pipeAboveChildFds(int ends[2])
    {
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        for (int i = 0; i < 2; ++i) {
            if (ends[i] > kDeviceReplyFd)
                continue;
            const int moved = ::fcntl(ends[i], F_DUPFD_CLOEXEC, kDeviceReplyFd + 1);
            ::close(ends[i]);
            ends[i] = moved;
        }
        return ends[0] >= 0 && ends[1] >= 0;
    }

    std::string m_name;
    std::string m_fifo;
    std::string m_errors;
    pid_t m_pid = 0;
    int m_commands = -1;
    int m_replies = -1;
    bool m_broken = false;
    std::string m_pending;
    nlohmann::json m_last = nlohmann::json::object();
};

// A room of device processes against the room service in this process.
class SpeakerRoom {
public:
    static constexpr uint32_t kRoom = 4242;

    explicit SpeakerRoom(std::string testName)
        : m_testName(std::move(testName))
        , m_folder(std::filesystem::temp_directory_path() / ("trtc-speakers-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_folder);
    }
    ~SpeakerRoom()
    {
        m_devices.clear();
        std::filesystem::remove_all(m_folder);
    }
    SpeakerRoom(const SpeakerRoom&) = delete;
    SpeakerRoom& operator=(const SpeakerRoom&) = delete;

    bool ready() const { return m_server.ready(); }

    // A client speaking `voice` (see voiceNamed) into its microphone.
    DeviceProcess& add(const std::string& name, const std::string& voice = "")
    {
        const std::string url = foundation::Settings::shared().stringForKey(vendors::trtc::TRTCCloud::kServiceUrlSetting);
        m_devices.push_back(std::make_unique<DeviceProcess>(m_testName, m_folder, name, url, voice));
        return *m_devices.back();
    }
    // A client whose microphone is the machine's capture device, which
    // hears the stream at `microphone` (a file, or a pipe: the device opens
    // once someone writes to it).
    DeviceProcess& addWithCaptureDevice(const std::string& name, const std::string& microphone)
    {
        const std::string url = foundation::Settings::shared().stringForKey(vendors::trtc::TRTCCloud::kServiceUrlSetting);
        m_devices.push_back(std::make_unique<DeviceProcess>(m_testName, m_folder, name, url, "", microphone));
        return *m_devices.back();
    }

    const std::filesystem::path& folder() const { return m_folder; }

    // `frames` times, each client in turn runs a frame (but `resting`, the
    // first time: its clock is a frame behind the others' from then on, so
    // its frames come a frame late); after each client's turn, every frame
    // sent so far has reached every other client. False when a client
    // failed to.
    bool tick(int frames = 1, const DeviceProcess* resting = nullptr)
    {
        for (int frame = 0; frame < frames; ++frame) {
            // No client's clock runs ahead of its device: each waits, all at
            // once, until its device has room for the next frame.
            for (const auto& device : m_devices)
                device->send({ { "op", "pace" } });
            for (const auto& device : m_devices) {
                if (!device->reply()["ok"])
                    return false;
            }
            for (const auto& device : m_devices) {
                if (frame == 0 && device.get() == resting)
                    continue;
                if (!device->command({ { "op", "step" } })["ok"] || !arrived())
                    return false;
            }
        }
        return true;
    }
    // One client runs a frame on its own: its clock is a frame ahead of the
    // others' from then on, so its frames come a frame early.
    bool stepAlone(DeviceProcess& device) { return device.command({ { "op", "step" } })["ok"] && arrived(); }

    // Every client has every frame the others sent (the service relays each
    // frame to everyone else in the room, and every client entered before
    // anyone sent one).
    bool arrived()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            int64_t sent = 0;
            for (const auto& device : m_devices)
                sent += device->count("framesSent");
            bool all = true;
            for (const auto& device : m_devices)
                all = all && device->count("framesReceived") == sent - device->count("framesSent");
            if (all)
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            for (const auto& device : m_devices)
                device->command({ { "op", "stats" } });
        }
        return false;
    }

    // The device's samples so far.
    std::vector<int16_t> samplesOf(DeviceProcess& device)
    {
        const std::filesystem::path path = m_folder / (device.name() + ".out");
        if (!device.command({ { "op", "save" }, { "path", path.string() } })["ok"])
            return {};
        std::ifstream in(path, std::ios::binary);
        return waveSamples(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    InProcessRoomServer& server() { return m_server; }

private:
    std::string m_testName;
    std::filesystem::path m_folder;
    InProcessRoomServer m_server { InProcessRoomServer::ServiceThread::Raised };
    std::vector<std::unique_ptr<DeviceProcess>> m_devices;
};

} // namespace trtctest
