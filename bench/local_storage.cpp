// Main-thread cost of one localStorage.setItem of a 1 KiB value into a store
// that already holds 4,000 such items, together with the hand-over of the
// frame's changes to the store's writer that the runtime makes once a frame:
// what a game's frame pays for storing an item every frame.
//
// setItemAtFourThousandKeys paces its frames at 60 a second, as a game runs,
// and counts only the main thread's time in each. setItemEveryBackToBackFrame
// runs the frames without a pause, so each frame also waits for the write of
// the frame before it: the cost when the disk cannot keep up.

#include "engine/base/RuntimeOptions.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/LocalStorage.h"
#include "os/foundation/Sandbox.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace ostrel;

constexpr int kStoredKeys = 4000;
constexpr size_t kValueBytes = 1024;

// A home folder of its own, removed afterwards.
class TemporaryHome {
public:
    TemporaryHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TemporaryHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

constexpr std::chrono::microseconds kFrameTime { 16667 };

// Opens the store of a fresh home, fills it with 4,000 items and saves them.
LocalStorage* openFullStore(const TemporaryHome& home)
{
    foundation::setHomeDirectory(home.path() + "/home");
    FileUtils::shared().setWorkDirectory(home.path() + "/work/");
    setOption("runtime.mode", "1");
    setOption("wx.identification", "bench.local-storage");
    LocalStorage* storage = LocalStorage::open("");
    const std::string value(kValueBytes, 'v');
    for (int key = 0; key < kStoredKeys; ++key)
        storage->setItem("key " + std::to_string(key), value);
    LocalStorage::writeCurrentChangesNow();
    return storage;
}

void closeStore()
{
    LocalStorage::close();
    clearOptions();
    FileUtils::shared().reset();
    foundation::setHomeDirectory("");
}

// One frame: a setItem and the frame's hand-over, timed on this thread.
std::chrono::duration<double> storeInAFrame(LocalStorage& storage, int key, const std::string& value)
{
    const auto start = std::chrono::steady_clock::now();
    const bool stored = storage.setItem("key " + std::to_string(key), value);
    benchmark::DoNotOptimize(stored);
    LocalStorage::writeCurrentFrameChanges();
    return std::chrono::steady_clock::now() - start;
}

void setItemAtFourThousandKeys(benchmark::State& state)
{
    TemporaryHome home;
    LocalStorage* storage = openFullStore(home);
    const std::string value(kValueBytes, 'v');
    int next = 0;
    for (auto _ : state) {
        const auto frameStart = std::chrono::steady_clock::now();
        const std::chrono::duration<double> spent = storeInAFrame(*storage, next, value);
        state.SetIterationTime(spent.count());
        next = (next + 1) % kStoredKeys;
        // The rest of the frame, in which the writer works as it would while
        // the game draws.
        std::this_thread::sleep_until(frameStart + kFrameTime);
    }
    closeStore();
}
BENCHMARK(setItemAtFourThousandKeys)->Unit(benchmark::kMillisecond)->UseManualTime();

void setItemEveryBackToBackFrame(benchmark::State& state)
{
    TemporaryHome home;
    LocalStorage* storage = openFullStore(home);
    const std::string value(kValueBytes, 'v');
    int next = 0;
    for (auto _ : state) {
        state.SetIterationTime(storeInAFrame(*storage, next, value).count());
        next = (next + 1) % kStoredKeys;
    }
    closeStore();
}
BENCHMARK(setItemEveryBackToBackFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
