#include "engine/storage/LocalStorage.h"

#include "engine/base/CachePath.h"
#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/StringMap.h"
#include "engine/base/Url.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/SqliteStorage.h"
#include "engine/storage/UserDefaultsStorage.h"
#include "os/foundation/FileIO.h"

#include <memory>
#include <unordered_map>

namespace ostrel {
namespace {

constexpr const char* kDatabaseOption = "localStorageDb";

// What a game run's storage needs for the life of the process. Made on first
// use and never destroyed, so a store still open at exit is not torn down
// while other static objects (the log) may already be gone.
struct StorageState {
    std::unique_ptr<LocalStorage> current;
    // Maps are never removed, so the pointer to the current one stays valid.
    std::unordered_map<std::string, std::unique_ptr<StringMap>> sessionMaps;
    StringMap* currentSessionMap = nullptr;
    // The absolute path of the runtime mode 2 package; empty when none.
    std::string entryPackagePath;
};

StorageState& state()
{
    static auto* shared = new StorageState;
    return *shared;
}

// Why a "localStorageDb" value may not name the database, or null when it
// may. The value comes from the start options, so it is kept inside the work
// directory: an absolute path or a ".." component could point the database at
// any file the process can write.
const char* databasePathProblem(std::string_view value)
{
    if (value.empty())
        return "the path is empty";
    if (value.find('\0') != std::string_view::npos)
        return "the path holds a NUL character";
    if (isAbsolutePath(value))
        return "the path is absolute; it must be relative to the work directory";
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find('/', start);
        if (end == std::string_view::npos)
            end = value.size();
        if (value.substr(start, end - start) == "..")
            return "the path has a \"..\" component and could leave the work directory";
        start = end + 1;
    }
    if (FileUtils::shared().getWorkDirectory().empty())
        return "no work directory is set";
    return nullptr;
}

// The database path for the option's value; empty when it is refused.
std::string databasePathFor(const std::string& value)
{
    if (const char* problem = databasePathProblem(value)) {
        logMessage(kLogError, "LocalStorage: refusing the localStorageDb path \"%s\": %s", value.c_str(), problem);
        return {};
    }
    std::string path = FileUtils::shared().getWorkDirectory() + value;
    // A folder that cannot be made shows up as the database's open failure.
    static_cast<void>(makeParentDirectories(path));
    return path;
}

int runtimeMode()
{
    // The runtime takes only 1 and 2 from the option; any other value runs
    // the browser mode 0.
    int mode = getOptionInt("runtime.mode", 0);
    return mode == 1 || mode == 2 ? mode : 0;
}

} // namespace

std::string LocalStorage::identification(std::string_view entryUrl)
{
    const int mode = runtimeMode();
    if (mode != 0) {
        std::string named = getOptionString("wx.identification");
        const std::string& package = state().entryPackagePath;
        if (mode == 2 && named.empty() && !package.empty())
            return "package-" + md5Hex(package.data(), package.size());
        return named;
    }
    Url url = Url::fromString(entryUrl);
    return url.isValid() ? std::string(url.host()) : std::string();
}

void LocalStorage::setEntryPackagePath(std::string_view path)
{
    state().entryPackagePath = path.empty() ? std::string() : foundation::absoluteNormalPath(std::string(path));
}

LocalStorage* LocalStorage::open(std::string_view entryUrl)
{
    StorageState& shared = state();
    std::string id = identification(entryUrl);

    std::unique_ptr<StringMap>& map = shared.sessionMaps[id];
    if (!map)
        map = std::make_unique<StringMap>();
    shared.currentSessionMap = map.get();

    // The old store goes first, so one database file is never open twice.
    shared.current.reset();
    if (hasOption(kDatabaseOption))
        shared.current = std::make_unique<SqliteStorage>(databasePathFor(getOptionString(kDatabaseOption)));
    else
        shared.current = std::make_unique<UserDefaultsStorage>(id);
    return shared.current.get();
}

void LocalStorage::close()
{
    StorageState& shared = state();
    shared.current.reset();
    shared.currentSessionMap = nullptr;
}

LocalStorage* LocalStorage::current()
{
    return state().current.get();
}

StringMap* LocalStorage::currentSessionStorage()
{
    return state().currentSessionMap;
}

void LocalStorage::writeCurrentFrameChanges()
{
    if (LocalStorage* storage = current())
        storage->writeFrameChanges();
}

void LocalStorage::writeCurrentChangesNow()
{
    // A failure is logged by the store, and the store keeps the changes to
    // write them again later.
    if (LocalStorage* storage = current())
        static_cast<void>(storage->writeChangesNow());
}

} // namespace ostrel
