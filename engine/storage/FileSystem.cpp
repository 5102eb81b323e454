// The roots, the task runner, temporary names and package extraction of the
// script file system.

#include "engine/storage/FileSystem.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/FilePath.h"
#include "os/foundation/RootFolder.h"

#include <cstdio>
#include <memory>
#include <sys/time.h>

namespace ostrel {

namespace {

// The five strings are filled together and cleared together, so testing one of them tells whether
// all are built.
struct Roots {
    std::string user;
    std::string cache;
    std::string temp;
    std::string package;
    std::string subpacks;
};

Roots& roots()
{
    // Built at first use and never moved. initRoots and clearRoots assign into this same object,
    // so references handed out by the root getters stay valid but see their text change.
    static Roots instance;
    return instance;
}

// Incremented on the script thread only (scripts and canvas saves).
int32_t g_tempFileCounter = 0;

} // namespace

void FileSystem::initRoots()
{
    const std::string& work = FileUtils::shared().getWorkDirectory();
    if (work.empty()) {
        clearRoots();
        return;
    }
    Roots& all = roots();
    // The names are joined without adding a separator, so the work directory has to end in "/":
    // "/data/app/" gives "/data/app/user/".
    all = Roots { work + "user/", work + "cache/", work + "tmp/", work + "package/", work + "subpacks/" };
    // A folder that cannot be made is only logged. The roots stay set and hasRoots() still answers
    // true, so the failure shows up later in the operations that use that folder.
    for (const std::string* root : { &all.user, &all.cache, &all.temp, &all.package, &all.subpacks }) {
        if (!FileUtils::createDirectories(*root))
            logMessage(kLogError, "mkdir [%s] failed", root->c_str());
    }
}

void FileSystem::clearRoots()
{
    roots() = Roots {};
}

bool FileSystem::hasRoots()
{
    // A built user root holds at least "user/", so an empty string can only mean unbuilt.
    return !roots().user.empty();
}

const std::string& FileSystem::userRoot() { return roots().user; }
const std::string& FileSystem::cacheRoot() { return roots().cache; }
const std::string& FileSystem::tempRoot() { return roots().temp; }
const std::string& FileSystem::packageRoot() { return roots().package; }
const std::string& FileSystem::subpacksRoot() { return roots().subpacks; }

std::string FileSystem::toDiskPath(const std::string& path)
{
    const FilePath file(path);
    // Folders, missing files and invalid paths all stop here, before anything is extracted.
    if (!file.isFile())
        return {};
    if (file.kind() != FilePath::kPackage)
        return file.diskPath();
    std::string disk;
    // The extraction leaves its output alone on failure, hence the explicit choice of an empty
    // string.
    return staticUnzipFile(file.raw(), &disk) ? disk : std::string();
}

std::string FileSystem::resolvePath(const std::string& path)
{
    const FilePath file(path);
    std::string disk;
    // The kind is tested first, so a root path or an invalid one returns without an extraction
    // attempt and its error log.
    if (file.kind() != FilePath::kPackage || !staticUnzipFile(file.raw(), &disk))
        return {};
    return disk;
}

bool FileSystem::makeTempFilePath(std::string* diskPath, std::string* virtualPath, const std::string& extension)
{
    if (!hasRoots())
        return false;
    // The counter keeps names apart when two are made within the same microsecond.
    ++g_tempFileCounter;
    timeval now {};
    gettimeofday(&now, nullptr);
    // The longest name needs 4 + 11 + 20 + 20 characters and a NUL, 56 bytes, so 64 never cuts it
    // short.
    char name[64];
    std::snprintf(name, sizeof name, "tmp_%d%ld%ld", g_tempFileCounter, static_cast<long>(now.tv_sec), static_cast<long>(now.tv_usec));
    // The extension is added as given and must bring its own dot: counter 3 at 1700000000 s and 25
    // µs with ".png" gives "tmp_3170000000025.png".
    if (diskPath)
        *diskPath = tempRoot() + name + extension;
    if (virtualPath)
        *virtualPath = std::string("user://tmp/") + name + extension;
    return true;
}

void FileSystem::runTask(std::unique_ptr<FileSystemTask> task, bool async)
{
    if (!task)
        return;
    // Without the runtime's task pool (a runtime not started, or none) the
    // task runs at once.
    if (!async || !AsyncTaskSystem::isRunning()) {
        // complete() reads the result that run() stores, so the order is fixed. The task is
        // deleted on return, after the callback was called.
        task->run();
        task->complete();
        return;
    }
    // The pool owns the task until its completion deletes it. A task that the
    // pool discards at shutdown is left alone: its callback may only be let
    // go on the script thread, and no completion will run there.
    FileSystemTask* job = task.release();
    AsyncTaskSystem::post(
        [](void* data) {
            // Takes back the ownership released before posting, so the task and its reference to
            // the callback object go away right after complete(), on the same thread.
            std::unique_ptr<FileSystemTask> owned(static_cast<FileSystemTask*>(data));
            owned->complete();
        },
        job, [job] { job->run(); });
}

bool staticUnzipFile(const std::string& entryName, std::string* diskPath)
{
    FileUtils& files = FileUtils::shared();
    const FilePath entry(entryName);
    // Looks up the parsed text, not entryName: "/a/b.png" is searched as "a/b.png".
    if (entry.kind() != FilePath::kPackage || !files.hasPackageEntry(entry.raw())) {
        logMessage(kLogError, "staticUnzipFile fileExist fail: [%s]", entryName.c_str());
        return false;
    }
    // Only a missing value counts as failure; an entry that is present but has no bytes goes on
    // and is written as an empty file.
    const std::optional<ByteBuffer> bytes = files.readPackageFile(entry.raw());
    if (!bytes) {
        logMessage(kLogError, "staticUnzipFile readEntry fail: [%s]", entryName.c_str());
        return false;
    }
    const std::string& path = entry.diskPath();
    // Folders and file are both made through this one opened root with the relative path; the full
    // path serves only for the log and the caller.
    const foundation::RootFolder root = entry.openRoot();
    if (!FileUtils::makeParentDirectories(root, entry.relativePath())) {
        // Cuts the file name off for the log: "/w/package/a/b.png" is logged as "/w/package/a".
        const size_t slash = path.rfind('/');
        logMessage(kLogError, "mkdir [%s] failed", path.substr(0, slash == std::string::npos ? 0 : slash).c_str());
        logMessage(kLogError, "staticUnzipFile makeParentDir fail: [%s]", entryName.c_str());
        return false;
    }
    if (!FileUtils::writeFile(root, entry.relativePath(), bytes->data(), bytes->size())) {
        logMessage(kLogError, "staticUnzipFile writeFile fail: [%s]", entryName.c_str());
        return false;
    }
    // Set only after the write succeeded, so a caller's string is unchanged on every failure; null
    // is accepted for callers that need no path.
    if (diskPath)
        *diskPath = path;
    return true;
}

} // namespace ostrel
