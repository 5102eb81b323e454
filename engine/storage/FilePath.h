#pragma once

#include "engine/base/ByteBuffer.h"
#include "engine/files/ScriptPaths.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {
class RootFolder;
}

namespace ostrel {

// The status of one file or folder as scripts see it.
struct FileStat {
    // File-type and permission bits as the system reports them.
    int64_t mode = 0;
    int64_t size = 0;
    // Whole seconds since 1970; for a package entry both hold the entry's
    // packed DOS date and time, unconverted.
    int64_t lastAccessedTime = 0;
    int64_t lastModifiedTime = 0;
    bool isDirectory = false;

    // {"mode":…,"size":…,"lastAccessedTime":…,"lastModifiedTime":…}
    [[nodiscard]] std::string toJson() const;
};

// The parsed form of a path that a script gives to the file system.
//
// "user://user/…", "user://cache/…" and "user://tmp/…" name files under the
// file system's roots; "." and ".." segments are resolved inside the root, so
// a virtual path never leaves it. Any other text without a scheme names an
// entry of the mounted zip packages, whose extracted copy lies in the package
// root. Everything else is invalid: other schemes and hosts, texts that begin
// with "." or ":", package paths with a ".." segment, paths that a symbolic
// link leads out of their root, and every path while the roots are not built.
// An invalid path has no disk path, so no operation can reach the process's
// current directory through it.
//
// The file work on a valid path is done beneath its root held open
// (openRoot, relativePath): a link that appears after parsing, a dangling
// one, or one swapped in between a check and the use never leads out.
//
// Parsing reads the roots (FileSystem::root*), which are fixed while any file
// task runs; a FilePath may be made and used on any thread.
class FilePath {
public:
    enum Kind : int32_t { kPackage = 0, kUser = 1, kCache = 2, kTemp = 3, kInvalid = 4 };

    explicit FilePath(std::string_view text);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isValid() const { return m_kind != kInvalid; }
    // The text as given; for a package path without its leading "/".
    [[nodiscard]] const std::string& raw() const { return m_raw; }
    // Where the file lies on disk; empty for an invalid path.
    [[nodiscard]] const std::string& diskPath() const { return m_diskPath; }
    // The root folder the path lies in (the package root for package
    // paths), opened; not open for an invalid path.
    [[nodiscard]] foundation::RootFolder openRoot() const;
    // The path inside its root, without a leading "/"; empty for the root
    // itself and for an invalid path.
    [[nodiscard]] const std::string& relativePath() const { return m_relative; }

    // Package path: a mounted package holds the entry. Root paths: the disk
    // path is a regular file.
    [[nodiscard]] bool isFile() const;
    // Root paths only: the disk path is a folder. Package paths never name
    // folders.
    [[nodiscard]] bool isDirectory() const;
    // Package path: the entry as stored. Root paths: FileUtils::readFile
    // beneath the root (text mode drops byte-order marks and converts UTF-16).
    // Empty for an invalid path or nothing read; none for a package entry
    // that is damaged (its CRC or size do not match).
    [[nodiscard]] std::optional<ByteBuffer> read(bool binary) const;
    // None for paths whose text ends in ".js" (scripts are never listed) and
    // for what does not exist.
    [[nodiscard]] std::optional<FileStat> stat() const;

private:
    void parseVirtual(std::string_view text);
    void parsePackage(std::string_view text);
    void setPlace(Kind kind, const std::string& root, std::string_view relative);

    Kind m_kind = kInvalid;
    std::string m_raw;
    std::string m_diskPath;
    // One of FileSystem's roots; null for an invalid path.
    const std::string* m_root = nullptr;
    std::string m_relative;
};

// The system status of what the path names beneath the root (links inside it
// followed); none when it cannot be read.
[[nodiscard]] std::optional<FileStat> statInRoot(const foundation::RootFolder& root, std::string_view path);
// True when the path, with symbolic links resolved as far as it exists, lies
// inside the folder `root` (itself included).
[[nodiscard]] bool isPathInside(const std::string& path, const std::string& root);
// True when the text ends in ".js".
[[nodiscard]] bool isScriptName(std::string_view text);

} // namespace ostrel
