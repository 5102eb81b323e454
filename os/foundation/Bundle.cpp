/*
 * Loads folders of resources with their Info dictionary and answers lookups in them. Two
 * process-wide stores, each with its own mutex, hold the main bundle and the registered ones, and
 * both are kept until the process ends so that pointers into them stay usable. String tables are
 * found through the same resource lookup as other files, so a table name passes the same
 * containment checks. A bad Info file or table is logged and leaves an empty object, so later
 * lookups simply find nothing.
 */
#include "os/foundation/Bundle.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/SystemLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <filesystem>

namespace foundation {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInfoFileName = "Info.json";
constexpr std::string_view kDefaultStringTable = "Localizable";

std::string defaultMainBundlePath()
{
    if (const char* path = std::getenv("GAME_CLIENT_BUNDLE"); path && *path)
        return path;
    std::error_code error;
    // The link names the running program, so the working directory does not matter. When it cannot
    // be read the path shrinks to a bare "resources", and error keeps that from being tested as a
    // folder.
    fs::path beside = fs::read_symlink("/proc/self/exe", error).parent_path() / "resources";
    if (!error && fs::is_directory(beside, error))
        return beside.string();
#ifdef OSTREL_DEFAULT_BUNDLE_DIR
    return OSTREL_DEFAULT_BUNDLE_DIR;
#else
    return beside.string();
#endif
}

// True for a relative path that cannot climb out of the folder it is taken
// from: not empty, not absolute, no ".." component and no NUL byte.
bool isContainedRelativePath(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos)
        return false;
    // Any ".." component refuses the name, even in "a/../b", which would stay inside; "a..b" is
    // one component and passes.
    for (const auto& component : fs::path(name)) {
        if (component == "..")
            return false;
    }
    return true;
}

// Compares whole components, so "/data/app2" is not inside "/data/app". Neither path is resolved
// here: the caller must pass canonical ones.
bool isInside(const fs::path& path, const fs::path& folder)
{
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

struct MainBundleStorage {
    std::mutex mutex;
    std::optional<Bundle> bundle;
};

MainBundleStorage& mainBundleStorage()
{
    // Leaked on purpose: the main bundle is read until the process ends.
    static auto* storage = new MainBundleStorage;
    return *storage;
}

// Entries are only added at the end, which moves no element of a deque; erasing one could break
// pointers already handed out.
struct Registry {
    std::mutex mutex;
    std::deque<Bundle> bundles; // a deque keeps handed-out pointers valid
};

Registry& registry()
{
    static auto* bundles = new Registry;
    return *bundles;
}

} // namespace

Bundle::Bundle(const std::string& path)
    : m_path(absoluteNormalPath(path))
{
    FileError error;
    if (auto info = readJsonObjectFile(m_path + "/" + kInfoFileName, error))
        m_info = std::move(*info);
    else
        systemLog("Bundle: no Info dictionary: " + error.message);
}

std::string Bundle::infoDictionaryProblem(const std::string& folder)
{
    const std::string path = folder + "/" + kInfoFileName;
    FileError error;
    const std::optional<std::string> text = readFileContents(path, error);
    if (!text) {
        if (error.code == ENOENT)
            return std::string("it has no ") + kInfoFileName;
        return std::string("its ") + kInfoFileName + " cannot be read: " + std::strerror(error.code);
    }
    // A syntax error gives a discarded value instead of an exception. It is tested before
    // is_object, which is false for it too and would name the wrong problem.
    const nlohmann::json info = nlohmann::json::parse(*text, nullptr, /* allow_exceptions */ false);
    if (info.is_discarded())
        return std::string("its ") + kInfoFileName + " is not valid JSON";
    if (!info.is_object())
        return std::string("its ") + kInfoFileName + " does not hold a JSON object";
    return {};
}

const Bundle& Bundle::mainBundle()
{
    auto& storage = mainBundleStorage();
    std::lock_guard lock(storage.mutex);
    if (!storage.bundle)
        storage.bundle = Bundle(defaultMainBundlePath());
    return *storage.bundle;
}

// Reads the folder before locking, then moves it into the stored object, so earlier references
// show the new content. The getters do not take this mutex, hence the need to call it before other
// threads read.
void Bundle::setMainBundlePath(const std::string& path)
{
    Bundle loaded(path.empty() ? defaultMainBundlePath() : path);
    auto& storage = mainBundleStorage();
    std::lock_guard lock(storage.mutex);
    storage.bundle = std::move(loaded);
}

std::optional<Bundle> Bundle::bundleWithPath(const std::string& path)
{
    std::error_code error;
    if (path.empty() || !fs::is_directory(path, error))
        return std::nullopt;
    return Bundle(path);
}

void Bundle::registerBundle(const std::string& path)
{
    auto bundle = bundleWithPath(path);
    if (!bundle) {
        systemLog("Bundle: cannot register " + path + ": no such folder");
        return;
    }
    auto& bundles = registry();
    std::lock_guard lock(bundles.mutex);
    bundles.bundles.push_back(std::move(*bundle));
}

const Bundle* Bundle::bundleWithIdentifier(std::string_view identifier)
{
    {
        auto& bundles = registry();
        std::lock_guard lock(bundles.mutex);
        auto found = std::find_if(bundles.bundles.rbegin(), bundles.bundles.rend(),
            [&](const Bundle& bundle) { return bundle.bundleIdentifier() == identifier; });
        if (found != bundles.bundles.rend())
            return &*found;
    }
    const Bundle& main = mainBundle();
    // A bundle without an identifier answers "", so an empty request must not match the main one.
    return !identifier.empty() && main.bundleIdentifier() == identifier ? &main : nullptr;
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type) const
{
    std::string file(name);
    if (!type.empty())
        file.append(".").append(type);
    if (!isContainedRelativePath(file)) {
        systemLog("Bundle: refused resource name outside the bundle: " + file);
        return std::nullopt;
    }
    fs::path candidate = fs::path(m_path) / file;
    std::error_code error;
    // A missing file is an ordinary answer and returns quietly; canonical would fail on it and log
    // a refusal.
    if (!fs::exists(candidate, error))
        return std::nullopt;
    fs::path real = fs::canonical(candidate, error);
    std::error_code rootError;
    // The root is resolved as well, or a bundle folder reached through a link would seem to
    // contain none of its files.
    fs::path root = fs::canonical(m_path, rootError);
    if (error || rootError || !isInside(real, root)) {
        systemLog("Bundle: refused resource that leads outside the bundle: " + file);
        return std::nullopt;
    }
    return candidate.lexically_normal().string();
}

nlohmann::json Bundle::objectForInfoDictionaryKey(std::string_view key) const
{
    auto found = m_info.find(key);
    return found == m_info.end() ? nlohmann::json() : *found;
}

std::string Bundle::bundleIdentifier() const
{
    auto found = m_info.find("CFBundleIdentifier");
    return found != m_info.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string Bundle::localizedString(std::string_view key, std::string_view value, std::string_view table) const
{
    const nlohmann::json& strings = stringTable(table.empty() ? kDefaultStringTable : table);
    auto found = strings.find(key);
    if (found != strings.end() && found->is_string())
        return found->get<std::string>();
    return std::string(value.empty() ? key : value);
}

// Holds the lock across the disk read, so threads asking at once load a table once. The reference
// stays good after unlocking because map nodes do not move and a stored table is never changed; it
// lives as long as a bundle copy shares the tables.
const nlohmann::json& Bundle::stringTable(std::string_view table) const
{
    std::lock_guard lock(m_stringTables->mutex);
    auto& tables = m_stringTables->tables;
    if (auto loaded = tables.find(table); loaded != tables.end())
        return loaded->second;
    nlohmann::json strings = nlohmann::json::object();
    if (auto path = pathForResource(table, "strings")) {
        FileError error;
        if (auto read = readJsonObjectFile(*path, error))
            strings = std::move(*read);
        else
            systemLog("Bundle: unreadable string table: " + error.message);
    }
    // Remembered even when missing, so that a lookup reads the disk only once.
    return tables.emplace(std::string(table), std::move(strings)).first->second;
}

} // namespace foundation
