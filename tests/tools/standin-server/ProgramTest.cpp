#include "HttpTestClient.h"
#include "RunningServer.h"
#include "TempFolder.h"

#include "tools/standin-server/Program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace standin::test {
namespace {

// The built program as a child process, its stdout on a pipe and its stderr
// in a file. A child still running at destruction is killed.
class ChildServer {
public:
    ChildServer(std::vector<std::string> arguments, const std::filesystem::path& stderrFile)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_stdout = fds[0];
        arguments.insert(arguments.begin(), STANDIN_SERVER_PROGRAM);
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
    ~ChildServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_stdout >= 0)
            close(m_stdout);
    }

    [[nodiscard]] bool started() const { return m_pid > 0; }

    // The next stdout line; "" when the program ends (or says nothing for
    // a long while, so that a broken program fails the test, not hangs it).
    std::string readLine()
    {
        std::string line;
        char c = 0;
        pollfd poller{m_stdout, POLLIN, 0};
        while (poll(&poller, 1, 20000) == 1 && read(m_stdout, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        return line;
    }

    // Sends signal and returns the exit status, or -1 when it did not exit.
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

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(Program, AnnouncesItsPortServesAndStopsCleanlyOnSignals)
{
    struct Case {
        int signal;
        bool quiet;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, true}}) {
        SCOPED_TRACE(strsignal(c.signal));
        TempFolder folder;
        folder.write("game/index.html", "<p>game</p>");
        std::vector<std::string> arguments = {"--port", "0", "--root", (folder.path() / "game").string(), "--port-file",
            (folder.path() / "port").string()};
        if (c.quiet)
            arguments.push_back("--quiet");
        ChildServer child(arguments, folder.path() / "stderr");
        ASSERT_TRUE(child.started());

        const std::string line = child.readLine();
        const std::string announced = "listening on 127.0.0.1:";
        ASSERT_EQ(line.rfind(announced, 0), 0u) << line;
        const std::string port = line.substr(announced.size());
        EXPECT_EQ(readFile(folder.path() / "port"), port + "\n");
        {
            HttpTestClient client(static_cast<std::uint16_t>(std::stoi(port)));
            EXPECT_EQ(client.get("/").body(), "<p>game</p>");
            EXPECT_EQ(client.get("/missing").result_int(), 404u);
        }
        EXPECT_EQ(child.stopWith(c.signal), 0);
        EXPECT_EQ(readFile(folder.path() / "stderr"), c.quiet ? "" : "GET / 200\nGET /missing 404\n");
    }
}

TEST(Program, FailsWithoutServingWhenItCannotStart)
{
    TempFolder folder;
    folder.write("game/index.html", "x");
    const std::string game = (folder.path() / "game").string();
    RunningServer occupant{Router()};
    ASSERT_TRUE(occupant.listening());

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* errorPart;
    };
    const Case cases[] = {
        {"bad command line", {"--root", game, "--port", "http"}, 2, "usage:"},
        {"missing root", {"--root", (folder.path() / "none").string()}, 1, "cannot serve"},
        {"root is a file", {"--root", game + "/index.html"}, 1, "cannot serve"},
        {"port taken", {"--root", game, "--port", std::to_string(occupant.port())}, 1, "cannot listen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runProgram(c.arguments, out, err), c.status);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find(c.errorPart), std::string::npos) << err.str();
    }
}

} // namespace
} // namespace standin::test
