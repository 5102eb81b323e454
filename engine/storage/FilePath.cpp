#include "engine/storage/FilePath.h"

#include "engine/base/Url.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/FileSystem.h"
#include "os/foundation/RootFolder.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace ostrel {

namespace {

constexpr std::string_view kVirtualScheme = "user://";
// A package entry read as a file: a regular file the owner may read and write.
constexpr int64_t kPackageEntryMode = 0100600;

} // namespace

std::string FileStat::toJson() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("mode");
    writer.Int64(mode);
    writer.Key("size");
    writer.Int64(size);
    writer.Key("lastAccessedTime");
    writer.Int64(lastAccessedTime);
    writer.Key("lastModifiedTime");
    writer.Int64(lastModifiedTime);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

FilePath::FilePath(std::string_view text)
    : m_raw(text)
{
    // Without roots there is nothing to resolve against, so the path stays invalid; setting the
    // roots later does not change it.
    if (!FileSystem::hasRoots())
        return;
    if (text.starts_with(kVirtualScheme)) {
        parseVirtual(text);
        return;
    }
    // Other schemes and names starting with "." or ":" are not taken as package paths, so
    // "./a.png" stays invalid.
    if (text.find("://") != std::string_view::npos || text.starts_with('.') || text.starts_with(':'))
        return;
    parsePackage(text);
}

void FilePath::parseVirtual(std::string_view text)
{
    // The URL parser lowers the host, cuts query and fragment and resolves
    // dot segments, dropping ".." segments that would climb above the root.
    const Url url = Url::fromString(text);
    const std::string_view host = url.host();
    Kind kind = kInvalid;
    const std::string* root = nullptr;
    if (host == "user") {
        kind = kUser;
        root = &FileSystem::userRoot();
    } else if (host == "cache") {
        kind = kCache;
        root = &FileSystem::cacheRoot();
    } else if (host == "tmp") {
        kind = kTemp;
        root = &FileSystem::tempRoot();
    }
    if (!root)
        return;
    const std::string_view path = url.path().value_or(std::string_view());
    // The dot segments are gone by now, but a link beneath the root could still lead out of it, so
    // the resolved place is compared.
    if (!isPathInside(*root + std::string(path), *root))
        return;
    setPlace(kind, *root, path);
}

void FilePath::parsePackage(std::string_view text)
{
    if (text.starts_with('/'))
        text.remove_prefix(1);
    // Package lookups use m_raw as the entry's name, so it drops the "/": "/img/a.png" and
    // "img/a.png" mean the same entry.
    m_raw.assign(text);
    // Package paths are joined to the package root as they are, so a ".."
    // segment could climb out of it; no package entry needs one.
    if (hasParentSegment(text))
        return;
    if (!isPathInside(FileSystem::packageRoot() + m_raw, FileSystem::packageRoot()))
        return;
    setPlace(kPackage, FileSystem::packageRoot(), m_raw);
}

void FilePath::setPlace(Kind kind, const std::string& root, std::string_view relative)
{
    m_kind = kind;
    // Only the address is kept, so the root's string must outlive this object.
    m_root = &root;
    m_diskPath = root + std::string(relative);
    // The root ends in "/", so a leading "/" adds nothing to the disk path;
    // beneath the root it would make the path absolute.
    const size_t start = relative.find_first_not_of('/');
    // "/a/b" gives "a/b"; "/" and the empty text give the empty path, which means the root itself.
    m_relative = start == std::string_view::npos ? std::string() : std::string(relative.substr(start));
}

foundation::RootFolder FilePath::openRoot() const
{
    return m_root ? foundation::RootFolder::open(*m_root) : foundation::RootFolder();
}

bool FilePath::isFile() const
{
    switch (m_kind) {
    case kPackage:
        return FileUtils::shared().hasPackageEntry(m_raw);
    case kUser:
    case kCache:
    case kTemp: {
        const std::optional<FileStat> status = statInRoot(openRoot(), m_relative);
        return status && S_ISREG(status->mode);
    }
    case kInvalid:
        break;
    }
    return false;
}

bool FilePath::isDirectory() const
{
    // A package path is never a folder, even when entries lie beneath it.
    if (m_kind != kUser && m_kind != kCache && m_kind != kTemp)
        return false;
    const std::optional<FileStat> status = statInRoot(openRoot(), m_relative);
    return status && status->isDirectory;
}

std::optional<ByteBuffer> FilePath::read(bool binary) const
{
    if (m_kind == kPackage)
        return FileUtils::shared().readPackageFile(m_raw);
    // Empty bytes rather than nothing, so a caller that must tell an invalid path from an empty
    // file has to ask isFile() first.
    if (m_kind == kInvalid)
        return ByteBuffer {};
    return FileUtils::readFile(openRoot(), m_relative, binary ? FileReadMode::Binary : FileReadMode::Text);
}

std::optional<FileStat> FilePath::stat() const
{
    // A name ending in ".js" has no status in any root, though isFile() may still find the file.
    if (isScriptName(m_raw) || m_kind == kInvalid)
        return std::nullopt;
    if (m_kind == kPackage) {
        FileUtils& files = FileUtils::shared();
        if (!files.hasPackageEntry(m_raw))
            return std::nullopt;
        const ZipEntryInfo info = files.getPackageEntryInfo(m_raw);
        FileStat status;
        status.mode = kPackageEntryMode;
        status.size = static_cast<int64_t>(info.uncompressedSize);
        status.lastAccessedTime = info.dosDateTime;
        status.lastModifiedTime = info.dosDateTime;
        return status;
    }
    return statInRoot(openRoot(), m_relative);
}

std::optional<FileStat> statInRoot(const foundation::RootFolder& root, std::string_view path)
{
    struct stat info {};
    if (!root.status(path, info))
        return std::nullopt;
    FileStat status;
    status.mode = static_cast<int64_t>(info.st_mode);
    status.size = static_cast<int64_t>(info.st_size);
    status.lastAccessedTime = static_cast<int64_t>(info.st_atime);
    status.lastModifiedTime = static_cast<int64_t>(info.st_mtime);
    status.isDirectory = S_ISDIR(info.st_mode);
    return status;
}

bool isPathInside(const std::string& path, const std::string& root)
{
    if (path.empty() || root.empty())
        return false;
    std::error_code error;
    // weakly_canonical resolves links in the part of a path that exists and accepts a missing
    // rest, so a file still to be created can be checked. An error counts as outside.
    std::filesystem::path resolvedRoot = std::filesystem::weakly_canonical(root, error);
    if (error)
        return false;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    // A trailing "/" gives the path an empty last component, which would not match the next name
    // in a path beneath the root.
    if (resolvedRoot.has_parent_path() && resolvedRoot.filename().empty())
        resolvedRoot = resolvedRoot.parent_path(); // the root's trailing "/"
    // Compare whole components, so "user2" is not taken to be inside "user".
    const auto mismatch = std::mismatch(resolvedRoot.begin(), resolvedRoot.end(), resolved.begin(), resolved.end());
    // Inside means that the root's components run out first: "/data/user" is used up by
    // "/data/user/a", but stops at its last component against "/data/user2". The root counts as
    // inside itself.
    return mismatch.first == resolvedRoot.end();
}

bool isScriptName(std::string_view text)
{
    // The comparison is exact, so "a.JS" does not count.
    return text.ends_with(".js");
}

} // namespace ostrel
