#include "engine/storage/FileOperations.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/FilePath.h"
#include "engine/storage/FileSystem.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <dirent.h>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrel {

namespace {

constexpr std::string_view kUserPrefix = "user://user/";
constexpr std::string_view kCachePrefix = "user://cache/";

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};
using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;

// The names in a folder except "." and "..", in the order the system gives
// them; none when the folder cannot be opened.
std::optional<std::vector<std::string>> listDirectory(const std::string& path)
{
    DirectoryHandle directory(opendir(path.c_str()));
    if (!directory)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

std::string takeJson(const rapidjson::StringBuffer& buffer)
{
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The status object written into an open JSON array.
void writeStatus(JsonWriter& writer, const FileStat& status)
{
    const std::string json = status.toJson();
    writer.RawValue(json.c_str(), json.size(), rapidjson::kObjectType);
}

// The text before the last "/" of the path, one trailing "/" ignored.
std::string parentOf(std::string_view path)
{
    if (path.ends_with('/'))
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

FileOpResult success()
{
    return {};
}

} // namespace

FileOpResult FileOperations::access(const std::string& path)
{
    const FilePath file(path);
    return file.isFile() || file.isDirectory() ? success() : FileOpResult::error(kFsNoEntry);
}

FileOpResult FileOperations::appendFile(const std::string& path, const void* bytes, size_t size)
{
    const FilePath file(path);
    if (file.isDirectory())
        return FileOpResult::error(kFsAppendToDirectory);
    if (!file.isFile())
        return FileOpResult::error(kFsNoEntry);
    return FileUtils::appendFile(file.diskPath(), bytes, size) ? success() : FileOpResult::error(kFsNotPermitted);
}

FileOpResult FileOperations::writeFile(const std::string& path, const void* bytes, size_t size)
{
    const FilePath file(path);
    if (!file.isValid())
        return FileOpResult::error(kFsNotPermitted);
    return FileUtils::writeFile(file.diskPath(), bytes, size) ? success() : FileOpResult::error(kFsNotPermitted);
}

FileOpResult FileOperations::readFile(const std::string& path, bool binary)
{
    const FilePath file(path);
    if (!file.isFile())
        return FileOpResult::error(kFsNoEntry);
    FileOpResult result;
    result.bytes = file.read(binary);
    result.flag = binary;
    return result;
}

FileOpResult FileOperations::renameFile(const std::string& oldPath, const std::string& newPath)
{
    const FilePath from(oldPath);
    if (!from.isFile() && !from.isDirectory())
        return FileOpResult::error(kFsNoEntry);
    const FilePath to(newPath);
    if (to.kind() != FilePath::kUser)
        return FileOpResult::error(kFsNotPermitted);
    return FileUtils::renameFile(from.diskPath(), to.diskPath()) ? success() : FileOpResult::error(kFsNotPermitted);
}

FileOpResult FileOperations::saveFile(const std::string& tempFilePath, const std::string& filePath)
{
    const FilePath temp(tempFilePath);
    if (!temp.isFile())
        return FileOpResult::error(kFsTempMissing);
    if (temp.kind() != FilePath::kTemp)
        return FileOpResult::error(kFsNotPermitted);
    FileOpResult result;
    if (!filePath.empty()) {
        const FilePath target(filePath);
        if (target.kind() == FilePath::kUser) {
            if (!FileUtils::renameFile(temp.diskPath(), target.diskPath()))
                return FileOpResult::error(kFsNotPermitted);
            result.text = filePath;
            return result;
        }
        if (target.kind() != FilePath::kCache)
            return FileOpResult::error(kFsNotPermitted);
        // A cache path is only a request to keep the file; it keeps its name.
    }
    const std::string name = temp.diskPath().substr(FileSystem::tempRoot().size());
    // A failed move keeps the temporary file, so nothing the script wrote is
    // lost with the error.
    if (!FileUtils::renameFile(temp.diskPath(), FileSystem::cacheRoot() + name))
        return FileOpResult::error(kFsNoEntry);
    result.text = std::string(kCachePrefix) + name;
    return result;
}

FileOpResult FileOperations::statFile(const std::string& path, bool recursive)
{
    const FilePath file(path);
    if (!recursive || file.kind() != FilePath::kUser) {
        const std::optional<FileStat> status = file.stat();
        if (!status)
            return FileOpResult::error(kFsNoEntry);
        FileOpResult result;
        result.text = status->toJson();
        return result;
    }
    const std::optional<std::vector<std::string>> names = listDirectory(file.diskPath());
    const std::optional<FileStat> own = statDiskPath(file.diskPath());
    if (!names || !own)
        return FileOpResult::error(kFsNoEntry);
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartArray();
    const std::string folder = file.diskPath().ends_with('/') ? file.diskPath() : file.diskPath() + "/";
    for (const std::string& name : *names) {
        const std::optional<FileStat> status = isScriptName(name) ? std::nullopt : statDiskPath(folder + name);
        if (!status)
            continue;
        writer.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
        writeStatus(writer, *status);
    }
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
        if (file.kind() == FilePath::kPackage || !FileUtils::removeFile(file.diskPath()))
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
    if (!recursive && !isDirectoryPath(parentOf(folder.diskPath())))
        return FileOpResult::error(kFsNoEntry);
    if (folder.isFile() || folder.isDirectory())
        return FileOpResult::error(kFsExists);
    return FileUtils::createDirectories(folder.diskPath()) ? success() : FileOpResult::error(kFsNotPermitted);
}

FileOpResult FileOperations::rmdir(const std::string& path, bool recursive)
{
    const FilePath folder(path);
    if (!folder.isDirectory())
        return FileOpResult::error(kFsNoEntry);
    if (folder.kind() != FilePath::kUser)
        return FileOpResult::error(kFsNotPermitted);
    return FileSystem::removePath(folder.diskPath(), recursive) ? success() : FileOpResult::error(kFsDirectoryNotRemoved);
}

FileOpResult FileOperations::readDir(const std::string& path)
{
    const FilePath folder(path);
    if (!folder.isDirectory())
        return FileOpResult::error(folder.isFile() ? kFsNotDirectory : kFsNoEntry);
    if (folder.kind() != FilePath::kUser)
        return FileOpResult::error(kFsNotPermitted);
    const std::optional<std::vector<std::string>> names = listDirectory(folder.diskPath());
    if (!names)
        return FileOpResult::error(kFsNotPermitted); // exists, but may not be read
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartArray();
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
    const std::string& root = FileSystem::cacheRoot();
    const std::optional<std::vector<std::string>> names = root.empty() ? std::nullopt : listDirectory(root);
    if (!names)
        return result; // an empty text: the caller reports onError(0)
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartArray();
    for (const std::string& name : *names) {
        const std::optional<FileStat> status = isScriptName(name) ? std::nullopt : statDiskPath(root + name);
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
    if (file.kind() != FilePath::kCache || !file.isFile() || !FileUtils::removeFile(file.diskPath()))
        return FileOpResult::error(kFsTempMissing);
    return success();
}

FileOpResult FileOperations::unzipFile(const std::string& zipFilePath, const std::string& targetPath)
{
    const FilePath zip(zipFilePath);
    if (!zip.isFile())
        return FileOpResult::error(kFsNoEntry);
    const FilePath target(targetPath.ends_with('/') ? targetPath : targetPath + "/");
    if (target.kind() != FilePath::kUser)
        return FileOpResult::error(kFsNotPermitted);
    if (!target.isDirectory())
        return FileOpResult::error(kFsNoEntry);
    ZipArchive archive;
    if (!archive.openMemory(zip.read(true)))
        return FileOpResult::error(kFsNotPermitted);
    const std::string folder = target.diskPath().ends_with('/') ? target.diskPath() : target.diskPath() + "/";
    bool allWritten = true;
    for (const std::string& name : archive.entryNames()) {
        // Entry names are joined to the folder as they are; one that climbs
        // out of it (or follows a link out) is not extracted.
        const std::string path = folder + name;
        if (hasParentSegment(name) || !isPathInside(path, folder)) {
            logMessage(kLogError, "unzipFile: entry [%s] leaves the target folder", name.c_str());
            allWritten = false;
            continue;
        }
        if (!makeParentDirectories(path))
            logMessage(kLogError, "mkdir [%s] failed", parentOf(path).c_str());
        std::optional<ByteBuffer> bytes = archive.readEntry(name);
        if (!bytes || !FileUtils::writeFile(path, bytes->data(), bytes->size()))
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
    const ByteBuffer bytes = source.read(true);
    return FileUtils::writeFile(destination.diskPath(), bytes.data(), bytes.size()) ? success() : FileOpResult::error(kFsNotPermitted);
}

} // namespace ostrel
