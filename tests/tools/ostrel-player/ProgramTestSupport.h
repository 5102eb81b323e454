#pragma once

// Helpers for tests that run the built programs as child processes: a
// temporary folder, a child process with its output captured, and the
// stand-in server serving a folder on a loopback port of its choosing.

#include "support/ChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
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

using Child = testsupport::ChildProcess;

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
