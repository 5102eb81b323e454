#pragma once

#include <string>

namespace foundation {

// The app's sandbox: one home folder holding Documents, Library,
// Library/Caches and tmp. Each getter returns an absolute path and creates the
// folder (with its parents) when it is missing; the home is made 0700. A
// folder that cannot be created is logged and its path returned anyway, so
// the caller's own file operation reports the failure. Any thread.

// The home folder: the one set with setHomeDirectory, else the environment
// variable GAME_CLIENT_HOME, else $XDG_DATA_HOME/game-client, else
// ~/.local/share/game-client.
std::string homeDirectory();
std::string documentsDirectory();
std::string libraryDirectory();
std::string cachesDirectory();
std::string temporaryDirectory();

// True when path, absolute, names something inside the home folder once its
// symbolic links and ".." components are resolved (the home itself is not
// inside it). For paths read back from files, which must not lead a read or
// an upload elsewhere on the device.
bool isInSandbox(const std::string& path);

// The home folder used when none is set, and the environment variable its
// path comes from ("GAME_CLIENT_HOME", "XDG_DATA_HOME" or "HOME"), for
// messages that must say where a home came from.
struct DefaultHome {
    std::string path;
    std::string variable;
};
DefaultHome defaultHomeDirectory();

// Creates the folder at path to be a home (with its parents; a new folder
// is made 0700) and checks that files can be made in it. Empty when they
// can; otherwise the system's reason ("Not a directory"). For the programs'
// start, which must not run on with a home that keeps nothing.
std::string createHomeFolder(const std::string& path);

// The path of something inside the home folder relative to the home
// ("Documents/a.png"), for records that must still find it once the same
// files sit under another home; "" when path, absolute, is not inside the
// home. A relative path read back is taken from homeDirectory() and checked
// with isInSandbox like any other.
std::string homeRelativePath(const std::string& path);

// Moves the sandbox (the programs' command line, tests). A relative path is
// taken from the current folder; an empty one restores the default. Paths
// already handed out keep pointing at the old home.
void setHomeDirectory(const std::string& path);

} // namespace foundation
