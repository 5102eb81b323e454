#include "os/host/ProgramLauncher.h"

#include "os/foundation/SystemLog.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace host {

std::string ProgramLauncherPosix::findProgram(const std::string& name) const
{
    // A name with a slash would name a file rather than a program on the
    // PATH; the host only ever asks for plain names.
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string_view rest(path);
    while (true) {
        const size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // An empty entry would mean the working folder, which is not a place
        // to take programs from.
        if (!folder.empty()) {
            const std::string candidate = std::string(folder) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

bool ProgramLauncherPosix::launch(const std::string& path, const std::vector<std::string>& arguments)
{
    if (path.empty() || arguments.empty())
        return false;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        foundation::systemLog("host: cannot start " + path + ": " + std::strerror(error));
        return false;
    }
    // The opener hands over to the browser and ends; someone must collect
    // its exit status.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace host
