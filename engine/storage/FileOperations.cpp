/*
 * Carries out file operations on the paths scripts write and answers with a code and, where there
 * is one, data. A path is first parsed into a FilePath, then tested for kind and existence, and
 * only then used through the opened root with a path relative to it. The order of these tests
 * decides which code a script sees when several conditions fail at once. Listings and multi-entry
 * statuses are built as JSON text, with virtual paths rather than disk paths where a path is
 * reported.
 */
#include "engine/storage/FileOperations.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/FilePath.h"
#include "engine/storage/FileSystem.h"
#include "os/foundation/RootFolder.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrel {

namespace {

constexpr std::string_view kUserPrefix = "user://user/";
// Put before a name to form the path under which scripts reach an entry of the cache root.
constexpr std::string_view kCachePrefix = "user://cache/";

using foundation::RootFolder;

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

std::string takeJson(const rapidjson::StringBuffer& buffer)
{
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The status object written into an open JSON array.
void writeStatus(JsonWriter& writer, const FileStat& status)
{
    const std::string json = status.toJson();
    // RawValue puts the finished JSON in unchanged, where String would quote and escape it; the
    // writer still sets the comma before it.
    writer.RawValue(json.c_str(), json.size(), rapidjson::kObjectType);
}

// The text before the last "/" of the path, one trailing "/" ignored.
std::string parentOf(std::string_view path)
{
    if (path.ends_with('/'))
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    // "a/b" and "a/b/" both give "a", while "a" gives the empty text, which stands for the root
    // when the path is relative to one.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// A name inside a folder given by its path inside a root ("" for the root).
std::string childOf(const std::string& folder, std::string_view name)
{
    // For the root the bare name must come back, since "/" before it would make the path absolute.
    if (folder.empty() || folder.ends_with('/'))
        return folder + std::string(name);
    return folder + "/" + std::string(name);
}

bool isFolderIn(const RootFolder& root, std::string_view path)
{
    // A status that cannot be read counts as no folder.
    const std::optional<FileStat> status = statInRoot(root, path);
    return status && status->isDirectory;
}

// Removes a folder (or a link to one, itself) inside a root. The root itself
// is emptied rather than removed: without it every later write would fail
// until the next start.
bool removeFolder(const RootFolder& root, const std::string& path, bool recursive)
{
    if (recursive)
        return root.removeTree(path);
    if (!path.empty())
        return root.remove(path);
    // Only the root without recursive gets here. Nothing is removed: the answer is success when it
    // is already empty, and failure when it has entries or cannot be listed.
    const std::optional<std::vector<std::string>> names = root.list(path);
    return names && names->empty();
}

FileOpResult success()
{
    return {};
}

} // namespace

FileOpResult FileOperations::access(const std::string& path)
{
    const FilePath file(path);
    // A package path can succeed only as a file, since isDirectory() is false for that kind.
    return file.isFile() || file.isDirectory() ? success() : FileOpResult::error(kFsNoEntry);
}

FileOpResult FileOperations::appendFile(const std::string& path, const void* bytes, size_t size)
{
    const FilePath file(path);
    // The folder test must come first: isFile() is false for a folder too, so the next test would
    // answer kFsNoEntry for it.
    if (file.isDirectory())
        return FileOpResult::error(kFsAppendToDirectory);
    if (!file.isFile())
        return FileOpResult::error(kFsNoEntry);
    const bool appended = FileUtils::appendFile(file.openRoot(), file.relativePath(), bytes, size);
    return appended ? success() : FileOpResult::error(kFsNotPermitted);
}

FileOpResult FileOperations::writeFile(const std::string& path, const void* bytes, size_t size)
{
    const FilePath file(path);
    // Existence is not tested, because a missing file is to be created; a missing folder shows
    // only as a failed write.
    if (!file.isValid())
        return FileOpResult::error(kFsNotPermitted);
    const bool written = FileUtils::writeFile(file.openRoot(), file.relativePath(), bytes, size);
    return written ? success() : FileOpResult::error(kFsNotPermitted);
}

FileOpResult FileOperations::readFile(const std::string& path, bool binary)
{
    const FilePath file(path);
    // This test must come before read(), which gives empty bytes for an invalid path; without it
    // such a path would read as an empty file.
    if (!file.isFile())
        return FileOpResult::error(kFsNoEntry);
    // A damaged package entry fails as a missing one does.
    std::optional<ByteBuffer> bytes = file.read(binary);
    if (!bytes)
        return FileOpResult::error(kFsNoEntry);
    FileOpResult result;
    result.bytes = std::move(*bytes);
    result.flag = binary;
    return result;
}

FileOpResult FileOperations::renameFile(const std::string& oldPath, const std::string& newPath)
{
    const FilePath from(oldPath);
    if (!from.isFile() && !from.isDirectory())
        return FileOpResult::error(kFsNoEntry);
    const FilePath to(newPath);
    // Only the new path is tied to the user root. The old one may lie in another root, which is
    // why the rename takes a root for each side.
    if (to.kind() != FilePath::kUser)
        return FileOpResult::error(kFsNotPermitted);
    const bool renamed = RootFolder::rename(from.openRoot(), from.relativePath(), to.openRoot(), to.relativePath());
    return renamed ? success() : FileOpResult::error(kFsNotPermitted);
}

FileOpResult FileOperations::saveFile(const std::string& tempFilePath, const std::string& filePath)
{
    const FilePath temp(tempFilePath);
    // Existence is tested before the kind, so a missing file gives kFsTempMissing whatever root it
    // names, while an existing file of the user root gives kFsNotPermitted.
    if (!temp.isFile())
        return FileOpResult::error(kFsTempMissing);
    if (temp.kind() != FilePath::kTemp)
        return FileOpResult::error(kFsNotPermitted);
    FileOpResult result;
    if (!filePath.empty()) {
        const FilePath target(filePath);
        // A user target ends the operation inside this block: the file moves to the new name and
        // the script gets filePath back as it wrote it.
        if (target.kind() == FilePath::kUser) {
            if (!RootFolder::rename(temp.openRoot(), temp.relativePath(), target.openRoot(), target.relativePath()))
                return FileOpResult::error(kFsNotPermitted);
            result.text = filePath;
            return result;
        }
        if (target.kind() != FilePath::kCache)
            return FileOpResult::error(kFsNotPermitted);
        // A cache path is only a request to keep the file; it keeps its name.
    }
    // setPlace() joins root and path as plain text, so cutting off the root's length leaves the
    // path inside the root, subfolders included, to be put behind the cache prefix.
    result.text = std::string(kCachePrefix) + temp.diskPath().substr(FileSystem::tempRoot().size());
    // The new path is parsed like one from a script, so it passes the same checks and yields the
    // root and relative path for the move.
    const FilePath kept(result.text);
    // A failed move keeps the temporary file, so nothing the script wrote is
    // lost with the error.
    if (!RootFolder::rename(temp.openRoot(), temp.relativePath(), kept.openRoot(), kept.relativePath()))
        return FileOpResult::error(kFsNoEntry);
    return result;
}

FileOpResult FileOperations::statFile(const std::string& path, bool recursive)
{
    const FilePath file(path);
    // Recursive counts only for user paths; the others get the single status even when it is asked
    // for.
    if (!recursive || file.kind() != FilePath::kUser) {
        const std::optional<FileStat> status = file.stat();
        if (!status)
            return FileOpResult::error(kFsNoEntry);
        FileOpResult result;
        result.text = status->toJson();
        return result;
    }
    const RootFolder root = file.openRoot();
    const std::string& folder = file.relativePath();
    const std::optional<std::vector<std::string>> names = root.list(folder);
    const std::optional<FileStat> own = statInRoot(root, folder);
    // Both are needed: a folder whose names cannot be read gives an error rather than an array
    // with the folder alone.
    if (!names || !own)
        return FileOpResult::error(kFsNoEntry);
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartArray();
    for (const std::string& name : *names) {
        // Names ending in ".js" are left out, as in FilePath::stat(), and so is an entry that
        // vanished after the listing. The loop does not descend, so a subfolder adds only its own
        // status.
        const std::optional<FileStat> status = isScriptName(name) ? std::nullopt : statInRoot(root, childOf(folder, name));
        if (!status)
            continue;
        writer.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
        writeStatus(writer, *status);
    }
    // A folder holding just "a.txt" gives ["a.txt", {status}, "/", {status}]; no entry can be
    // named "/", so the last pair cannot be confused with one.
    writer.String("/");
    writeStatus(writer, *own);
    writer.EndArray();
    FileOpResult result;
    result.text = takeJson(buffer);
    result.flag = true;
    return result;
}

FileOpResult FileOperations::unlink(const std::string& path)
{
    const FilePath file(path);
    if (file.isFile()) {
        // The kind is tested before remove(), so nothing is removed for a package entry. A package
        // path without an entry does not get here and gives kFsNoEntry below.
        if (file.kind() == FilePath::kPackage || !file.openRoot().remove(file.relativePath()))
            return FileOpResult::error(kFsNotPermitted);
        return success();
    }
    return FileOpResult::error(file.isDirectory() ? kFsIsDirectory : kFsNoEntry);
}

FileOpResult FileOperations::mkdir(const std::string& path, bool recursive)
{
    const FilePath folder(path);
    if (folder.kind() != FilePath::kUser)
        return FileOpResult::error(kFsNotPermitted);
    const RootFolder root = folder.openRoot();
    // For "a/b" the parent asked for is "a", and for "a" it is the empty path, the root itself.
    // With recursive, missing parents are left to createDirectories().
    if (!recursive && !isFolderIn(root, parentOf(folder.relativePath())))
        return FileOpResult::error(kFsNoEntry);
    // A file of that name is as much in the way as a folder, and recursive does not turn an
    // existing folder into a success.
    if (folder.isFile() || folder.isDirectory())
        return FileOpResult::error(kFsExists);
    return FileUtils::createDirectories(root, folder.relativePath()) ? success() : FileOpResult::error(kFsNotPermitted);
}

FileOpResult FileOperations::rmdir(const std::string& path, bool recursive)
{
    const FilePath folder(path);
    if (!folder.isDirectory())
        return FileOpResult::error(kFsNoEntry);
    // Only folders of the cache and temporary roots are refused here; a package path has already
    // failed the folder test with kFsNoEntry.
    if (folder.kind() != FilePath::kUser)
        return FileOpResult::error(kFsNotPermitted);
    const bool removed = removeFolder(folder.openRoot(), folder.relativePath(), recursive);
    return removed ? success() : FileOpResult::error(kFsDirectoryNotRemoved);
}

FileOpResult FileOperations::readDir(const std::string& path)
{
    const FilePath folder(path);
    // This comes before the test for the user root, so a file gives kFsNotDirectory in whichever
    // root it lies.
    if (!folder.isDirectory())
        return FileOpResult::error(folder.isFile() ? kFsNotDirectory : kFsNoEntry);
    if (folder.kind() != FilePath::kUser)
        return FileOpResult::error(kFsNotPermitted);
    const std::optional<std::vector<std::string>> names = folder.openRoot().list(folder.relativePath());
    if (!names)
        return FileOpResult::error(kFsNotPermitted); // exists, but may not be read
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartArray();
    // Names are not filtered here, so ".js" files appear that statFile() leaves out.
    for (const std::string& name : *names)
        writer.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    writer.EndArray();
    FileOpResult result;
    result.text = takeJson(buffer);
    return result;
}

FileOpResult FileOperations::getSavedFileList()
{
    FileOpResult result;
    // An unset cache root must not reach open(), so a default RootFolder takes its place.
    const RootFolder root = FileSystem::cacheRoot().empty() ? RootFolder() : RootFolder::open(FileSystem::cacheRoot());
    const std::optional<std::vector<std::string>> names = root.list("");
    if (!names)
        return result; // an empty text: the caller reports onError(0)
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    // A cache root without entries gives "[]", which keeps it apart from the empty text of a
    // failed listing.
    writer.StartArray();
    for (const std::string& name : *names) {
        const std::optional<FileStat> status = isScriptName(name) ? std::nullopt : statInRoot(root, name);
        if (!status)
            continue;
        const std::string virtualPath = std::string(kCachePrefix) + name;
        writer.StartObject();
        writer.Key("filePath");
        writer.String(virtualPath.c_str(), static_cast<rapidjson::SizeType>(virtualPath.size()));
        writer.Key("size");
        writer.Int64(status->size);
        writer.Key("createTime");
        writer.Int64(status->lastAccessedTime);
        writer.EndObject();
    }
    writer.EndArray();
    result.text = takeJson(buffer);
    return result;
}

FileOpResult FileOperations::removeSavedFile(const std::string& filePath)
{
    const FilePath file(filePath);
    // The chain stops at the first failure, so remove() runs only for an existing file of the
    // cache root; a folder there is refused.
    if (file.kind() != FilePath::kCache || !file.isFile() || !file.openRoot().remove(file.relativePath()))
        return FileOpResult::error(kFsTempMissing);
    return success();
}

FileOpResult FileOperations::unzipFile(const std::string& zipFilePath, const std::string& targetPath)
{
    const FilePath zip(zipFilePath);
    if (!zip.isFile())
        return FileOpResult::error(kFsNoEntry);
    // The closing "/" lets an entry name be put straight behind the disk path, as the log line
    // below does.
    const FilePath target(targetPath.ends_with('/') ? targetPath : targetPath + "/");
    if (target.kind() != FilePath::kUser)
        return FileOpResult::error(kFsNotPermitted);
    if (!target.isDirectory())
        return FileOpResult::error(kFsNoEntry);
    std::optional<ByteBuffer> zipBytes = zip.read(true);
    if (!zipBytes)
        return FileOpResult::error(kFsNoEntry);
    ZipArchive archive;
    if (!archive.openMemory(std::move(*zipBytes)))
        return FileOpResult::error(kFsNotPermitted);
    // Every entry is written beneath the target folder held open: a name
    // that climbs out of it is not extracted, and neither "/" at its start
    // nor a link inside (existing, dangling or swapped in) leads out.
    const RootFolder folder = target.openRoot().openFolder(target.relativePath());
    // A folder that could not be opened makes the result a failure from the start, even for an
    // archive without entries.
    bool allWritten = folder.isOpen();
    // A failed entry does not stop the others: allWritten remembers it and the loop goes on, so an
    // error can come back with part of the files already extracted.
    for (const std::string& name : archive.entryNames()) {
        if (hasParentSegment(name)) {
            logMessage(kLogError, "unzipFile: entry [%s] leaves the target folder", name.c_str());
            allWritten = false;
            continue;
        }
        // "/a/b" becomes "a/b". For a name of slashes only, find_first_not_of() gives npos, and
        // min() brings that down to the size, because substr() throws for a start beyond the end.
        const std::string_view path = std::string_view(name).substr(std::min(name.find_first_not_of('/'), name.size()));
        // A failure here is only logged; whether the entry counts as written is decided by the
        // write below.
        if (!FileUtils::makeParentDirectories(folder, path))
            logMessage(kLogError, "mkdir [%s] failed", parentOf(target.diskPath() + name).c_str());
        std::optional<ByteBuffer> bytes = archive.readEntry(name);
        if (!bytes || !FileUtils::writeFile(folder, path, bytes->data(), bytes->size()))
            allWritten = false;
    }
    return allWritten ? success() : FileOpResult::error(kFsNotPermitted);
}

FileOpResult FileOperations::copyFile(const std::string& srcPath, const std::string& destPath)
{
    const FilePath source(srcPath);
    if (!source.isFile())
        return FileOpResult::error(kFsNoEntry);
    const FilePath destination(destPath);
    if (destination.kind() != FilePath::kUser)
        return FileOpResult::error(kFsNotPermitted);
    if (!FilePath(parentOf(destPath)).isDirectory())
        return FileOpResult::error(kFsNoEntry);
    // Going through read() lets the source be a package entry as well as a file on disk. Its bytes
    // are held in memory whole until they are written.
    const std::optional<ByteBuffer> bytes = source.read(true);
    if (!bytes)
        return FileOpResult::error(kFsNoEntry);
    const bool written = FileUtils::writeFile(destination.openRoot(), destination.relativePath(), bytes->data(), bytes->size());
    return written ? success() : FileOpResult::error(kFsNotPermitted);
}

} // namespace ostrel
