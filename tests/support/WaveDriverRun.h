#pragma once

// Sound that must really reach OpenAL is checked in a second run of the test
// program with OpenAL's wave-file driver, which writes everything played to
// a file. The driver is chosen when OpenAL starts, so it takes a fresh
// process: the test runs itself again, filtered to one test, with the
// driver's configuration and a variable that tells the second run it is the
// one that plays.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace testsupport {

// Runs this program's test `testName` (Suite.Name) again with OpenAL's
// `alsoftConfig` text (its wave file named in it) and `childVariable` set to
// `childValue`; the ALSOFT_ variables of this process are left out. True
// when the second run exited with 0.
inline bool rerunWithWaveDriver(const std::string& testName, const std::filesystem::path& configPath,
    const std::string& alsoftConfig, const std::string& childVariable, const std::string& childValue)
{
    {
        FILE* file = std::fopen(configPath.c_str(), "w");
        if (!file)
            return false;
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
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testsupport
