#pragma once

#include "engine/base/ByteBuffer.h"
#include "engine/files/PackageList.h"
#include "engine/files/ZipArchive.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {
class RootFolder;
}

namespace ostrel {

// How FileUtils::readFile hands back what it read.
enum class FileReadMode {
    // Decoded to UTF-8: byte-order marks dropped, UTF-16 and named character
    // sets converted (bytes that come from a package stay as stored).
    Text,
    // The bytes as stored.
    Binary,
};

// The engine's one file helper, a single object for the whole process. Paths
// are UTF-8. An absolute path names a file on disk; a relative path names an
// entry of a mounted zip package or, failing that, a file in the app bundle's
// resource folder (never outside it: relative paths with a ".." component, or
// that a symbolic link leads out of the bundle, are refused).
//
// Threads: callable from the script thread and the engine's workers. The work
// directory and the package key are set by the runtime's start before any
// worker runs and are read without a lock; the package list has its own lock.
class FileUtils {
public:
    // The process-wide object; it lives until the program exits, when every
    // mounted archive is closed under the package list's lock.
    static FileUtils& shared();

    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    // Empties the work directory and the package key. Main thread, while no
    // worker runs (the runtime's start).
    void reset();

    // Logs the path at WARNING and keeps it with a trailing "/". An empty path
    // leaves the work directory unset (empty). Main thread, while no worker
    // runs; any thread may read it afterwards.
    void setWorkDirectory(const std::string& path);
    [[nodiscard]] const std::string& getWorkDirectory() const { return m_workDirectory; }

    // The key that addPackage deciphers packages with; empty means none. The
    // runtime's start sets it from the option "encKey". Main thread, while no
    // worker runs. The key is a secret: it is never logged.
    void setPackageKey(const std::string& key) { m_packageKey = key; }

    // Reads a whole file (see the class comment for where from). In text mode
    // the result is decoded as `charset` says (an IANA name; empty means
    // "utf-8"). The buffer keeps a 0 byte after its data (not counted in the
    // size); it is empty when nothing was found. The caller owns it.
    [[nodiscard]] ByteBuffer readFile(const std::string& path, FileReadMode mode, std::string_view charset = {});
    // As readFile, but tells a failed read apart: none when nothing was found
    // or when a mounted package holds the path and its entry is damaged (its
    // CRC or size do not match), which is never read as empty nor replaced
    // by the bundle's file.
    [[nodiscard]] std::optional<ByteBuffer> tryReadFile(const std::string& path, FileReadMode mode,
        std::string_view charset = {});

    // The entry's bytes from the first mounted package that holds it; none
    // when none does or that entry is damaged.
    [[nodiscard]] std::optional<ByteBuffer> readPackageFile(std::string_view name);

    // Absolute: a regular file is there. Relative: a mounted package holds the
    // entry, else the bundle has a regular file there. An empty path: false.
    [[nodiscard]] bool isFileExist(const std::string& path);
    // Absolute: a folder is there. Relative: the bundle has a folder there.
    // An empty path: false.
    [[nodiscard]] bool isDirectoryExist(const std::string& path);

    [[nodiscard]] bool hasPackageEntry(std::string_view name) const;
    [[nodiscard]] ZipEntryInfo getPackageEntryInfo(std::string_view name) const;

    // Creates the folder and every missing folder above it (mode 0777 before
    // the umask). True when the folder exists afterwards. A path without any
    // "/" fails.
    [[nodiscard]] static bool createDirectories(const std::string& path);

    // Creates or replaces the file with the bytes, atomically: they go to a
    // temporary file in the same folder, flushed to the disk and renamed over
    // the old file, so a kill or a full disk leaves the old file whole or the
    // new one, never a cut one. False (with an ERROR log) when bytes are null
    // but size is not 0, or when the write fails; the old file is then kept
    // and the temporary one removed.
    [[nodiscard]] static bool writeFile(const std::string& path, const void* bytes, size_t size);
    // Appends the bytes, creating the file when missing. Only for a non-empty
    // absolute path; false otherwise and on the same failures as writeFile.
    [[nodiscard]] static bool appendFile(const std::string& path, const void* bytes, size_t size);
    // Removes a file or an empty folder.
    [[nodiscard]] static bool removeFile(const std::string& path);

    // The same work for a path inside a folder held open: the path is
    // resolved beneath `root` and never leads out of it, through "..", an
    // absolute path or a symbolic link, existing, dangling or swapped in
    // meanwhile (foundation::RootFolder). Text reads decode as readFile does
    // with no charset. Any thread.
    [[nodiscard]] static ByteBuffer readFile(const foundation::RootFolder& root, std::string_view path, FileReadMode mode);
    // Replaces the file atomically, as writeFile above. A link in the last
    // component is written through in place, as the root lets it (never
    // out of the root).
    [[nodiscard]] static bool writeFile(const foundation::RootFolder& root, std::string_view path, const void* bytes, size_t size);
    // Appends, creating the file when missing.
    [[nodiscard]] static bool appendFile(const foundation::RootFolder& root, std::string_view path, const void* bytes, size_t size);
    // Creates the folder and every missing folder above it inside the root;
    // true when it exists afterwards.
    [[nodiscard]] static bool createDirectories(const foundation::RootFolder& root, std::string_view path);
    // Creates the folders inside the root above the path's last component.
    [[nodiscard]] static bool makeParentDirectories(const foundation::RootFolder& root, std::string_view path);
    [[nodiscard]] static bool renameFile(const std::string& from, const std::string& to);

    // Mounts the zip package behind those already mounted, deciphering it
    // with the package key when one is set (PackageList::add).
    [[nodiscard]] bool addPackage(const std::string& path);
    void removeAllPackages();

    // Hands encoded image bytes (PNG, JPEG, GIF, BMP or WebP) to the photo
    // album. The name is accepted for the script interface but not used;
    // nothing is reported back, and bytes that are not an image are dropped.
    static void saveImageToPhotosAlbum(const std::string& name, const void* bytes, size_t size);

private:
    FileUtils() = default;
    ~FileUtils() = default;

    std::string m_workDirectory;
    PackageList m_packages;
    std::string m_packageKey;
};

// File primitives under FileUtils. All take UTF-8 paths, hold no lock and are
// callable from any thread.

// The app bundle's resource folder.
[[nodiscard]] std::string getBundleResourcePath();
// The whole file with a 0 byte after its data (not counted); empty when it
// cannot be opened or read.
[[nodiscard]] ByteBuffer readWholeFile(const std::string& path);
// readWholeFile of the bundle's resource folder + "/" + path; empty for a path
// that would leave the bundle.
[[nodiscard]] ByteBuffer readBundleFile(const std::string& path);
[[nodiscard]] bool bundleHasFile(const std::string& path);
[[nodiscard]] bool bundleHasDirectory(const std::string& path);
[[nodiscard]] bool isRegularFile(const std::string& path);
[[nodiscard]] bool isDirectoryPath(const std::string& path);
// True when the text begins with "/"; a null text is not absolute.
[[nodiscard]] bool isAbsolutePath(const char* path);
[[nodiscard]] bool isAbsolutePath(std::string_view path);
// Creates the folders above the path's last component (a single trailing "/"
// is skipped first). An empty path: false; a path with no "/" but at its
// start: true.
[[nodiscard]] bool makeParentDirectories(const std::string& path);
// Modification time in whole seconds since 1970; 0 when unknown.
[[nodiscard]] int64_t getModificationTime(const std::string& path);

} // namespace ostrel
