#pragma once

// A built program run as a child process by the tests that check what
// scripts and people see of it.

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

// A program as a child process with its stdout on a pipe and its stderr in a
// file; killed when still running at destruction.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> arguments, const std::filesystem::path& stderrFile)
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
    ~ChildProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_stdout >= 0)
            close(m_stdout);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    // The child's process id; -1 when it did not start or was waited for.
    pid_t pid() const { return m_pid; }

    // The next stdout line; "" when the program ends or stays silent too long.
    std::string readLine()
    {
        std::string line;
        char c = 0;
        pollfd poller { m_stdout, POLLIN, 0 };
        while (poll(&poller, 1, 30000) == 1 && read(m_stdout, &c, 1) == 1 && c != '\n')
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

    // Sends the signal and gives the exit status; -1 when it did not exit
    // normally.
    int stopWith(int signal)
    {
        kill(m_pid, signal);
        int status = 0;
        const pid_t waited = waitpid(m_pid, &status, 0);
        m_pid = -1;
        return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
};

} // namespace testsupport
