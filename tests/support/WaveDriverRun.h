#pragma once

// Sound that must really reach OpenAL is checked in a second run of the test
// program with OpenAL's wave-file driver, which writes everything played to
// a file. The driver is chosen when OpenAL starts, so it takes a fresh
// process: the test runs itself again, filtered to one test, with the
// driver's configuration and a variable that tells the second run it is the
// one that plays.

#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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

// Runs this program's test `testName` (Suite.Name) again with OpenAL's
// `alsoftConfig` text (its wave file named in it) and `childVariable` set to
// `childValue`; the ALSOFT_ variables of this process are left out. With
// `errorsPath`, the second run's stderr goes to that file and comes back in
// the answer.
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
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "ALSOFT_", 7) != 0)
            environment.emplace_back(*entry);
    }
    environment.push_back("ALSOFT_DRIVERS=wave");
    environment.push_back("ALSOFT_CONF=" + configPath.string());
    environment.push_back(childVariable + "=" + childValue);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + testName;
    char* argv[] = { program.data(), filter.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorsPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned || waitpid(pid, &end.status, 0) != pid)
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

} // namespace testsupport
