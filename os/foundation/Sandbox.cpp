/*
 * Works out the app's home folder, creates it and its subfolders on demand, and tests whether
 * paths lie inside it. A home set by the program sits in one mutex-guarded string; while that is
 * empty, each call derives the default from the environment again. The folder getters all go
 * through homeFolder, so the home exists before its subfolders, and asking for a path can change
 * the disk. The path tests may create the home too.
 */
#include "os/foundation/Sandbox.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/SystemLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace foundation {
namespace {

namespace fs = std::filesystem;

struct HomeSetting {
    std::mutex mutex;
    std::string path; // empty: the default
};

HomeSetting& homeSetting()
{
    static HomeSetting setting;
    return setting;
}

std::string environment(const char* name)
{
    // getenv returns null for an unset variable; unset and empty become the same here, so callers
    // test only for empty.
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string userHome()
{
    if (auto home = environment("HOME"); !home.empty())
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/tmp";
}

// Makes the folder (and its parents) when it is missing; a new folder gets
// mode. Empty on success, else the system's reason.
std::string makeFolder(const std::string& path, fs::perms mode)
{
    std::error_code error;
    if (fs::is_directory(path, error))
        return {};
    // create_directories also returns false, with no error, when the folder already exists, so
    // false alone is not a failure.
    if (!fs::create_directories(path, error) && error)
        return error.message();
    // Another process may have made it meanwhile; it is a folder either way.
    if (!fs::is_directory(path, error))
        return std::make_error_code(std::errc::not_a_directory).message();
    // Only the last folder gets the mode; parents made on the way keep the default one. A folder
    // found by the first check has already returned with its mode untouched.
    fs::permissions(path, mode, fs::perm_options::replace, error);
    return {};
}

void ensureFolder(const std::string& path, fs::perms mode)
{
    if (const std::string error = makeFolder(path, mode); !error.empty())
        systemLog("Sandbox: cannot create " + path + ": " + error);
}

std::string homeFolder()
{
    std::string home;
    {
        auto& setting = homeSetting();
        std::lock_guard lock(setting.mutex);
        // Copied so that the lock is released before the disk work below.
        home = setting.path;
    }
    if (home.empty())
        home = absoluteNormalPath(defaultHomeDirectory().path);
    ensureFolder(home, fs::perms::owner_all);
    return home;
}

std::string folderInHome(const char* relative)
{
    std::string path = homeFolder() + "/" + relative;
    ensureFolder(path, fs::perms::owner_all);
    return path;
}

} // namespace

DefaultHome defaultHomeDirectory()
{
    if (auto home = environment("GAME_CLIENT_HOME"); !home.empty())
        return { home, "GAME_CLIENT_HOME" };
    // The base-directory convention ignores relative values of XDG_DATA_HOME.
    if (fs::path dataHome = environment("XDG_DATA_HOME"); dataHome.is_absolute())
        return { (dataHome / "game-client").string(), "XDG_DATA_HOME" };
    return { (fs::path(userHome()) / ".local" / "share" / "game-client").string(), "HOME" };
}

std::string createHomeFolder(const std::string& path)
{
    if (std::string error = makeFolder(path, fs::perms::owner_all); !error.empty())
        return error;
    // makeFolder accepts an existing folder whatever its mode. Making entries in a folder takes
    // both write and search permission.
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return std::error_code(errno, std::generic_category()).message();
    return {};
}

std::string homeDirectory()
{
    return homeFolder();
}

std::string documentsDirectory()
{
    return folderInHome("Documents");
}

std::string libraryDirectory()
{
    return folderInHome("Library");
}

std::string cachesDirectory()
{
    return folderInHome("Library/Caches");
}

std::string temporaryDirectory()
{
    return folderInHome("tmp");
}

bool isInSandbox(const std::string& path)
{
    // System calls would stop at an embedded NUL, so the path checked would differ from the path
    // opened.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return false;
    std::error_code error;
    // weakly_canonical accepts a missing tail, so a file not yet created can be tested.
    const fs::path home = fs::weakly_canonical(homeFolder(), error);
    if (error)
        return false;
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        return false;
    // Whole components are compared, so "home2" is not inside "home".
    const auto [homeEnd, pathRest] = std::mismatch(home.begin(), home.end(), resolved.begin(), resolved.end());
    // With home /data/g, /data/g/tmp uses up the home and leaves "tmp", so it is inside; /data/g
    // leaves nothing and is not.
    return homeEnd == home.end() && pathRest != resolved.end() && !pathRest->empty();
}

std::string homeRelativePath(const std::string& path)
{
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return {};
    // From home /data/g, /data/x gives "../x" and the home itself gives ".", both refused;
    // unrelated paths can give an empty result.
    const auto inside = [](const fs::path& relative) {
        return !relative.empty() && *relative.begin() != "." && *relative.begin() != "..";
    };
    const std::string home = homeFolder();
    // Compared as text first, so a link inside the home keeps its own name in the result.
    fs::path relative = fs::path(path).lexically_normal().lexically_relative(home);
    if (!inside(relative)) {
        // Spelled through a link to the home (or the home through one).
        std::error_code error;
        const fs::path resolvedHome = fs::weakly_canonical(home, error);
        // A failure on either path ends in an empty relative path, and so in "".
        const fs::path resolved = error ? fs::path() : fs::weakly_canonical(path, error);
        relative = error ? fs::path() : resolved.lexically_relative(resolvedHome);
    }
    return inside(relative) ? relative.string() : std::string();
}

void setHomeDirectory(const std::string& path)
{
    // Made absolute now, so a later change of the current folder does not move the home.
    std::string home = path.empty() ? std::string() : absoluteNormalPath(path);
    auto& setting = homeSetting();
    std::lock_guard lock(setting.mutex);
    setting.path = std::move(home);
}

} // namespace foundation
