#pragma once

// Sound that must really reach OpenAL is checked in a second run of the test
// program with OpenAL's wave-file driver, which writes everything played to
// a file. The driver is chosen when OpenAL starts, so it takes a fresh
// process: the test runs itself again, filtered to one test, with the
// driver's configuration and a variable that tells the second run it is the
// one that plays.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

// The end of a second run: its wait status and what it wrote to stderr
// (kept only when asked for).
struct WaveDriverRunEnd {
    bool started = false;
    int status = 0;
    std::string errors;

    bool exitedCleanly() const { return started && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Starts this program's test `testName` (Suite.Name) again with OpenAL's
// wave driver set up by the configuration file `configPath`, the variables
// `variables` ("NAME=VALUE") set and `actions` done on its descriptors; the
// ALSOFT_ variables of this process are left out. The child's pid, or 0
// when it could not start.
inline pid_t spawnWithWaveDriver(const std::string& testName, const std::filesystem::path& configPath,
    const std::vector<std::string>& variables, const posix_spawn_file_actions_t* actions)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "ALSOFT_", 7) != 0)
            environment.emplace_back(*entry);
    }
    environment.push_back("ALSOFT_DRIVERS=wave");
    environment.push_back("ALSOFT_CONF=" + configPath.string());
    environment.insert(environment.end(), variables.begin(), variables.end());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + testName;
    char* argv[] = { program.data(), filter.data(), nullptr };
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), actions, nullptr, argv, envp.data()) == 0 ? pid : 0;
}

// Runs this program's test `testName` (Suite.Name) again with OpenAL's
// `alsoftConfig` text (its wave file named in it) and `childVariable` set to
// `childValue`. With `errorsPath`, the second run's stderr goes to that file
// and comes back in the answer.
inline WaveDriverRunEnd runWithWaveDriver(const std::string& testName, const std::filesystem::path& configPath,
    const std::string& alsoftConfig, const std::string& childVariable, const std::string& childValue,
    const std::filesystem::path& errorsPath = {})
{
    WaveDriverRunEnd end;
    {
        FILE* file = std::fopen(configPath.c_str(), "w");
        if (!file)
            return end;
        std::fputs(alsoftConfig.c_str(), file);
        std::fclose(file);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorsPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = spawnWithWaveDriver(testName, configPath, { childVariable + "=" + childValue }, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid == 0 || waitpid(pid, &end.status, 0) != pid)
        return end;
    end.started = true;
    if (!errorsPath.empty()) {
        std::ifstream in(errorsPath);
        end.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return end;
}

// The same without stderr; true when the second run exited with 0.
inline bool rerunWithWaveDriver(const std::string& testName, const std::filesystem::path& configPath,
    const std::string& alsoftConfig, const std::string& childVariable, const std::string& childValue)
{
    return runWithWaveDriver(testName, configPath, alsoftConfig, childVariable, childValue).exitedCleanly();
}

// Reads what a wave driver's sound device writes into a named pipe, once
// started, and keeps it: a device writing into a pipe opens only once
// someone reads it, so until start() its open waits.
class WavePipeReader {
public:
    explicit WavePipeReader(std::string path)
        : m_path(std::move(path))
    {
    }
    ~WavePipeReader() { stop(); }
    WavePipeReader(const WavePipeReader&) = delete;
    WavePipeReader& operator=(const WavePipeReader&) = delete;

    void start()
    {
        if (m_thread.joinable())
            return;
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
        m_thread = std::thread([this] {
            std::vector<char> chunk(65536);
            bool written = false;
            while (!m_stopping) {
                const ssize_t got = ::read(m_fd, chunk.data(), chunk.size());
                if (got > 0) {
                    written = true;
                    std::lock_guard lock(m_mutex);
                    m_bytes.append(chunk.data(), static_cast<size_t>(got));
                } else {
                    // No writer left after one wrote: the device closed.
                    if (got == 0 && written)
                        m_closed = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
    }
    void stop()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool started() const { return m_thread.joinable(); }
    bool closed() const { return m_closed; }
    // What was written so far: the wave file's header, then its samples.
    std::string bytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }
    // Whole frames of `frameBytes` bytes of samples written so far.
    int64_t frames(size_t frameBytes) const
    {
        std::lock_guard lock(m_mutex);
        const size_t data = m_bytes.find("data", 12);
        return data == std::string::npos ? 0 : static_cast<int64_t>((m_bytes.size() - data - 8) / frameBytes);
    }

private:
    std::string m_path;
    int m_fd = -1;
    std::atomic<bool> m_stopping { false };
    std::atomic<bool> m_closed { false };
    mutable std::mutex m_mutex;
    std::string m_bytes;
    std::thread m_thread;
};

} // namespace testsupport
