#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace standin {

// The whole standin-server program: reads the options, mounts the services,
// announces the port on out ("listening on 127.0.0.1:PORT" as the first
// line), serves until SIGINT or SIGTERM and returns the exit status (0 after
// a signal, 2 for a bad command line, 1 when the server cannot start).
// Request lines and errors go to err. Call from the main thread.
[[nodiscard]] int runProgram(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace standin
