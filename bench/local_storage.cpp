// Main-thread cost of one localStorage.setItem of a 1 KiB value into a store
// that already holds 4,000 such items: the time the call takes, which is what
// a game's frame pays.

#include "engine/base/RuntimeOptions.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/LocalStorage.h"
#include "os/foundation/Sandbox.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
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

void setItemAtFourThousandKeys(benchmark::State& state)
{
    TemporaryHome home;
    foundation::setHomeDirectory(home.path() + "/home");
    FileUtils::shared().setWorkDirectory(home.path() + "/work/");
    setOption("runtime.mode", "1");
    setOption("wx.identification", "bench.local-storage");
    LocalStorage* storage = LocalStorage::open("");
    const std::string value(kValueBytes, 'v');
    for (int key = 0; key < kStoredKeys; ++key)
        storage->setItem("key " + std::to_string(key), value);

    int next = 0;
    for (auto _ : state) {
        const bool stored = storage->setItem("key " + std::to_string(next), value);
        benchmark::DoNotOptimize(stored);
        next = (next + 1) % kStoredKeys;
    }
    LocalStorage::close();
    clearOptions();
    FileUtils::shared().reset();
    foundation::setHomeDirectory("");
}
BENCHMARK(setItemAtFourThousandKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
