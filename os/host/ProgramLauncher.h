#pragma once

#include <string>
#include <vector>

namespace host {

// Starts helper programs of the desktop (the browser's opener) for the host.
// Tests give their own to see what would be started without starting it.
//
// Thread: main thread.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;

    // The path of the program found on the PATH; empty when there is none.
    virtual std::string findProgram(const std::string& name) const = 0;
    // Starts the program at `path` with `arguments` (argv[0] is the path),
    // each handed over as it is with no shell between, and does not wait for
    // it. True when it started.
    virtual bool launch(const std::string& path, const std::vector<std::string>& arguments) = 0;
};

// Starts programs with posix_spawn; the finished ones are reaped in the
// background so none is left as a zombie.
class ProgramLauncherPosix final : public ProgramLauncher {
public:
    std::string findProgram(const std::string& name) const override;
    bool launch(const std::string& path, const std::vector<std::string>& arguments) override;
};

} // namespace host
