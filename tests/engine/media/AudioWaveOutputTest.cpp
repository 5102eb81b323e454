#include "engine/media/AudioClip.h"
#include "engine/media/AudioDevice.h"
#include "engine/media/AudioVoice.h"
#include "engine/media/OpenALAudioEngine.h"

#include "os/media/AudioDecoder.h"
#include "os/media/AudioTestFiles.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace ostrel::testing {
namespace {

constexpr const char* kChildVariable = "OSTREL_AUDIO_WAVE_CHILD";

// OpenAL reads its driver choice once per process, so the check on the real
// default device runs the child test below in a new process of this program
// with OpenAL's wave driver writing everything it plays to a file.
TEST(AudioWaveOutputTest, DefaultDevicePlaysTheSoundIntoTheWaveDriversFile)
{
    TestFolder folder;
    const std::string output = (folder.path() / "out.wav").string();
    const std::string config = folder.write("alsoft.conf", "[wave]\nfile = " + output + "\n").string();
    const std::string sound = (folder.path() / "tone.wav").string();
    ASSERT_TRUE(writeWav(sound, 1, 22050, 4410));

    std::vector<std::string> variables = { "ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + config,
        std::string(kChildVariable) + "=" + sound };
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (!text.starts_with("ALSOFT_") && !text.starts_with(kChildVariable))
            variables.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& text : variables)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=AudioWaveOutputChild.*";
    std::string program = "/proc/self/exe";
    char* argv[] = { program.data(), filter.data(), nullptr };
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child test failed";

    auto opened = media::AudioDecoder::openFile(output);
    ASSERT_TRUE(opened.decoder) << "the wave driver wrote no file: " << opened.errorMessage;
    std::vector<int16_t> samples(static_cast<size_t>(opened.decoder->outputChannels()) * 200000);
    const int64_t frames = opened.decoder->read(samples.data(), 200000);
    ASSERT_GT(frames, 0);
    samples.resize(static_cast<size_t>(frames * opened.decoder->outputChannels()));
    int loud = 0;
    for (int16_t s : samples)
        loud += std::abs(s) > 4000;
    // 0.2 s of a half-scale tone: a good share of the samples are loud.
    EXPECT_GT(loud, opened.decoder->info().sampleRate / 20) << "the tone reached the device";
}

TEST(AudioWaveOutputChild, PlaysTheSoundOnTheDefaultDevice)
{
    const char* sound = std::getenv(kChildVariable);
    if (!sound)
        GTEST_SKIP() << "runs only as the child of AudioWaveOutputTest";
    OpenALAudioEngine engine(0, AudioDevice::openDefault());
    ASSERT_TRUE(engine.hasDevice());
    std::unique_ptr<AudioVoice> voice = engine.createVoice(nullptr);
    voice->setPath(sound);
    voice->setClip(engine.loadClip(sound, voice.get()));
    voice->setStopped(false);
    engine.update(0);
    engine.update(0);
    engine.play(voice.get(), false);
    ASSERT_TRUE(voice->isStarted());
    // The device plays in real time; the bound only ends a sound that never
    // would.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine.activeCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        engine.update(0.02f);
    }
    EXPECT_EQ(engine.activeCount(), 0u) << "the sound played to its end";
    engine.destroyVoice(voice.get());
}

} // namespace
} // namespace ostrel::testing
