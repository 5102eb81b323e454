// Runs the built ostrel-player headless against the stand-in server serving
// the demo game.

#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string readFile(const std::filesystem::path& path)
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

class PlayerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<Child>(std::vector<std::string> { STANDIN_SERVER_PROGRAM, "--port", "0", "--root",
                                               std::string(OSTREL_SOURCE_DIR) + "/demo/game", "--quiet" },
            folder.path() / "server.log");
        ASSERT_TRUE(m_server->started());
        const std::string line = m_server->readLine();
        const std::string announced = "listening on 127.0.0.1:";
        ASSERT_EQ(line.rfind(announced, 0), 0u) << line;
        entry = "http://127.0.0.1:" + line.substr(announced.size()) + "/index.html";
    }

    // Runs the player headless with the arguments; gives its exit status.
    int runPlayer(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), { OSTREL_PLAYER_PROGRAM, "--entry", entry, "--headless", "--home", (folder.path() / "home").string() });
        Child player(arguments, folder.path() / "player.log");
        EXPECT_TRUE(player.started());
        return player.wait(60);
    }

    std::string playerLog() const { return readFile(folder.path() / "player.log"); }

    TempFolder folder;
    std::string entry;

private:
    std::unique_ptr<Child> m_server;
};

TEST_F(PlayerProgramTest, HeadlessRunPresentsFramesWritesASnapshotAndExitsCleanly)
{
    const std::filesystem::path snapshot = folder.path() / "out" / "shot.png";
    std::filesystem::create_directories(snapshot.parent_path());
    ASSERT_EQ(runPlayer({ "--frames", "90", "--screen", "400x300", "--scale", "1", "--snapshot", snapshot.string() }), 0)
        << playerLog();

    const std::string log = playerLog();
    EXPECT_NE(log.find(":ALWAYS:OstrelRuntimeVersion:1.1.2(24082931)"), std::string::npos) << log;
    EXPECT_NE(log.find("ostrel-player: @ostrelGameStarted -1"), std::string::npos) << log;
    const std::optional<gl::RgbaImage> image = gl::readPngFile(snapshot.string());
    ASSERT_TRUE(image.has_value()) << "no snapshot at " << snapshot;
    EXPECT_EQ(image->width, 400);
    EXPECT_EQ(image->height, 300);
}

TEST_F(PlayerProgramTest, GameWaitsForTheNetworkAndStartsWhenItComesUp)
{
    ASSERT_EQ(runPlayer({ "--frames", "30", "--network-up-after", "10" }), 0) << playerLog();

    const std::string log = playerLog();
    const size_t waiting = log.find("ostrel-player: no network; the game starts when it is reachable");
    const size_t started = log.find("OstrelRuntimeVersion:");
    ASSERT_NE(waiting, std::string::npos) << log;
    ASSERT_NE(started, std::string::npos) << log;
    EXPECT_LT(waiting, started);
}

} // namespace
