#pragma once

#include <string>

namespace host {

struct HostOptions;

// Checks the places a run reads and keeps its files before anything starts,
// so that a run that could not work is refused with its reason rather than
// running on: the app bundle (--bundle, else $GAME_CLIENT_BUNDLE) must be a
// folder holding the bundle's Info.json (one JSON object); the home folder
// (--home, else the sandbox's default) is created now and must take files;
// the transcript (--transcript) must be writable (a missing one is made empty
// now, and the run starts it afresh). Returns one line naming the option or
// environment variable, the path and the system's reason; empty when every
// place is usable. Main thread, once the options have parsed and before the
// main loop is made.
[[nodiscard]] std::string checkStartPaths(const HostOptions& options);

} // namespace host
