#include "os/host/StartPaths.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Sandbox.h"
#include "os/host/HostOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

std::string quotedPath(const std::string& path)
{
    return " (got \"" + path + "\")";
}

std::string checkBundle(const HostOptions& options)
{
    std::string source = "--bundle";
    std::string path = options.bundle;
    if (path.empty()) {
        // The same variable the main bundle falls back on.
        const char* variable = std::getenv("GAME_CLIENT_BUNDLE");
        if (!variable || !*variable)
            return {};
        source = "GAME_CLIENT_BUNDLE";
        path = variable;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return source + " names no folder" + quotedPath(path) + ": " + std::strerror(errno);
    if (!S_ISDIR(status.st_mode))
        return source + " names no folder" + quotedPath(path) + ": it is a file";
    // A folder that holds no bundle (the build's bin/ for its resources/, an
    // empty folder) would run with no settings and show nothing.
    if (const std::string problem = foundation::Bundle::infoDictionaryProblem(path); !problem.empty())
        return source + " names a folder that holds no app bundle" + quotedPath(path) + ": " + problem;
    return {};
}

std::string checkHome(const HostOptions& options)
{
    std::string source = "--home";
    std::string path = options.home;
    if (path.empty()) {
        foundation::DefaultHome home = foundation::defaultHomeDirectory();
        source = std::move(home.variable);
        path = std::move(home.path);
    }
    if (const std::string reason = foundation::createHomeFolder(path); !reason.empty())
        return source + " names a home folder that cannot be used" + quotedPath(path) + ": " + reason;
    return {};
}

std::string checkTranscript(const HostOptions& options)
{
    const std::string& path = options.transcriptPath;
    if (path.empty())
        return {};
    // Opened as the transcript will be, without dropping what is there until
    // the run starts it afresh.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return "--transcript cannot write the file" + quotedPath(path) + ": " + std::strerror(errno);
    ::close(fd);
    return {};
}

} // namespace

std::string checkStartPaths(const HostOptions& options)
{
    for (auto check : { checkBundle, checkHome, checkTranscript }) {
        if (std::string error = check(options); !error.empty())
            return error;
    }
    return {};
}

} // namespace host
