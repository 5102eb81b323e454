#pragma once

// The programs the benchmarks that run pages start: the built player (or
// another build of it) and the browser they compare it with, and how they
// run them.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// Chromium: the program OSTREL_BENCH_CHROMIUM names, else /usr/bin/chromium
// when it exists; empty when there is none (the player then runs alone).
inline std::string chromiumProgram()
{
    if (const char* named = std::getenv("OSTREL_BENCH_CHROMIUM"))
        return named;
    return access("/usr/bin/chromium", X_OK) == 0 ? "/usr/bin/chromium" : "";
}

// The built player, or another build of it named by OSTREL_BENCH_PLAYER (to
// compare two builds on the same page).
inline std::string playerProgram()
{
    if (const char* named = std::getenv("OSTREL_BENCH_PLAYER"))
        return named;
    return OSTREL_PLAYER_PROGRAM;
}

// A page's program (the player or a browser) with its output in a log file;
// ended at destruction.
class ProgramRun {
public:
    ProgramRun(std::vector<std::string> arguments, const std::filesystem::path& logFile)
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramRun()
    {
        if (m_pid <= 0)
            return;
        // Chromium starts helper processes of its own; ending its main
        // process makes them go too. The player ends on SIGTERM.
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return;
            usleep(50'000);
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// A temporary folder for one run: the player's home, Chromium's profile.
class RunFolder {
public:
    RunFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~RunFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::vector<std::string> playerCommand(const std::string& url, const std::filesystem::path& folder)
{
    return { bench::playerProgram(), "--entry", url, "--headless", "--seconds", "600", "--screen", "200x100",
        "--home", (folder / "home").string() };
}

} // namespace bench
