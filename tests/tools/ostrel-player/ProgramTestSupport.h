#pragma once

// Helpers for tests that run the built programs as child processes: a
// temporary folder, a child process with its output captured, and the
// stand-in server serving a folder on a loopback port of its choosing.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace programtest {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A temporary folder removed with its contents.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-player-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A program as a child process with its stdout on a pipe and its stderr in a
// file; killed when still running at destruction.
class Child {
public:
    Child(std::vector<std::string> arguments, const std::filesystem::path& stderrFile)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_stdout = fds[0];
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
    }
    ~Child()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_stdout >= 0)
            close(m_stdout);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_pid > 0; }

    // The next stdout line; "" when the program ends or stays silent too long.
    std::string readLine()
    {
        std::string line;
        char c = 0;
        pollfd poller { m_stdout, POLLIN, 0 };
        while (poll(&poller, 1, 20000) == 1 && read(m_stdout, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        return line;
    }

    // Waits for the exit (at most `seconds`) and gives the exit status; -1
    // when it did not exit normally in time.
    int wait(int seconds)
    {
        for (int i = 0; i < seconds * 20; ++i) {
            int status = 0;
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(50'000);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
};

// The stand-in server serving `root` on a loopback port; its log goes to
// `logFile`. origin() is empty when it did not come up.
class StandinServer {
public:
    StandinServer(const std::filesystem::path& root, const std::filesystem::path& logFile)
        : m_child({ STANDIN_SERVER_PROGRAM, "--port", "0", "--root", root.string(), "--quiet" }, logFile)
    {
        if (!m_child.started())
            return;
        const std::string line = m_child.readLine();
        const std::string announced = "listening on 127.0.0.1:";
        if (line.rfind(announced, 0) == 0)
            m_origin = "http://127.0.0.1:" + line.substr(announced.size());
    }

    // "http://127.0.0.1:<port>".
    const std::string& origin() const { return m_origin; }

private:
    Child m_child;
    std::string m_origin;
};

} // namespace programtest
