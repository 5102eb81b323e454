#pragma once

// Helpers for tests that run the built programs as child processes: a
// temporary folder, a child process with its output captured, and the
// stand-in server serving a folder on a loopback port of its choosing.

#include "support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace programtest {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The texts after "page: " of a page's own console lines in a player's log,
// in order.
inline std::vector<std::string> pageLines(const std::string& log)
{
    std::vector<std::string> printed;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("page: ");
        if (at != std::string::npos)
            printed.push_back(line.substr(at + 6));
    }
    return printed;
}

// How many frames a player run may last when the test ends it once the page
// has done its work (see waitForLog): a minute's worth, so that the limit
// never cuts a slow run short.
inline constexpr const char* kFramesBound = "3600";

// How many seconds a player may take to exit by itself once its page is done.
inline constexpr int kExitBound = 120;

// The test pages in the source tree, which the tests serve or copy.
inline const std::filesystem::path kPages = std::filesystem::path(OSTREL_SOURCE_DIR) / "tests/tools/ostrel-player/pages";

// Waits until the log a running child writes satisfies `done`; false when
// it did not within the bound, which only ends a wait for what never comes.
inline bool waitForLog(const std::filesystem::path& logFile, const std::function<bool(const std::string&)>& done,
    std::chrono::seconds bound = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done(readFile(logFile))) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Waits until the log holds `text`.
inline bool waitForLogText(const std::filesystem::path& logFile, const std::string& text,
    std::chrono::seconds bound = std::chrono::seconds(60))
{
    return waitForLog(logFile, [&](const std::string& log) { return log.find(text) != std::string::npos; }, bound);
}

using Child = testsupport::ChildProcess;

// Stops a player as an interrupt from the terminal would, once it has had a
// quarter of a second more for output that must not come (a slow machine
// can only make that check less sensitive, never fail it); gives the exit
// status.
inline int stopPlayer(Child& player)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return player.stopWith(SIGTERM);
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

// The stand-in server serving `root` on a loopback port; its log goes to
// `logFile`, with a "GET <path> <status>" line per request when they are
// logged. origin() is empty when it did not come up.
class StandinServer {
public:
    enum class Requests { kQuiet, kLogged };

    StandinServer(const std::filesystem::path& root, const std::filesystem::path& logFile,
        Requests requests = Requests::kQuiet)
        : m_child(arguments(root, requests), logFile)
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
    static std::vector<std::string> arguments(const std::filesystem::path& root, Requests requests)
    {
        std::vector<std::string> list = { STANDIN_SERVER_PROGRAM, "--port", "0", "--root", root.string() };
        if (requests == Requests::kQuiet)
            list.push_back("--quiet");
        return list;
    }

    Child m_child;
    std::string m_origin;
};

} // namespace programtest
