#pragma once

#include "engine/base/ByteBuffer.h"
#include "engine/storage/FileSystemTask.h"

#include <string>

namespace ostrel {

// The file work of the script file system's operations, free of any script
// state: each takes the paths as scripts wrote them and answers a code
// (FileSystemError) with its data. FileSystem wraps each in a task.
//
// Any thread; they read the roots, which do not change while tasks run.
class FileOperations {
public:
    // Success when the path is an existing file or folder, else 1.
    [[nodiscard]] static FileOpResult access(const std::string& path);
    // Appends to an existing file: 5 for a folder, 1 when missing, 6 when the
    // write fails. A package path appends to its copy in the package root.
    [[nodiscard]] static FileOpResult appendFile(const std::string& path, const void* bytes, size_t size);
    // Creates or replaces the file (its folder must exist): 6 when the path is
    // invalid or the write fails.
    [[nodiscard]] static FileOpResult writeFile(const std::string& path, const void* bytes, size_t size);
    // The bytes (binary) or decoded text of an existing file (flag = binary);
    // 1 when missing.
    [[nodiscard]] static FileOpResult readFile(const std::string& path, bool binary);
    // 1 when the old path is no file or folder, 6 when the new one is not in
    // the user root or the rename fails.
    [[nodiscard]] static FileOpResult renameFile(const std::string& oldPath, const std::string& newPath);
    // Moves a temporary file to filePath (user root) or, without one or for a
    // cache path, into the cache root under its own name; text = saved path.
    // 2 when the temporary file is missing, 6 when it is not in the tmp root,
    // filePath is in another root or the rename to it fails, 1 when the move
    // into the cache root fails (the temporary file is kept then).
    [[nodiscard]] static FileOpResult saveFile(const std::string& tempFilePath, const std::string& filePath);
    // Status JSON (flag false), or for recursive on a user folder a flat array
    // alternating names and statuses, the folder last under "/" (flag true).
    // 1 when there is no status (or the folder cannot be listed).
    [[nodiscard]] static FileOpResult statFile(const std::string& path, bool recursive);
    // 6 for package paths and failed removals, 8 for folders, 1 when missing.
    [[nodiscard]] static FileOpResult unlink(const std::string& path);
    // 6 outside the user root or when creation fails, 1 when not recursive
    // and the parent is missing, 7 when the path exists.
    [[nodiscard]] static FileOpResult mkdir(const std::string& path, bool recursive);
    // 1 when no folder, 6 outside the user root, 4 when removal fails.
    [[nodiscard]] static FileOpResult rmdir(const std::string& path, bool recursive);
    // JSON array of the names; 3 for a file, 1 when missing, 6 outside the
    // user root or when the folder cannot be listed.
    [[nodiscard]] static FileOpResult readDir(const std::string& path);
    // JSON array of the cache root's entries; an empty text when it cannot be
    // listed.
    [[nodiscard]] static FileOpResult getSavedFileList();
    // 2 unless an existing file of the cache root was removed.
    [[nodiscard]] static FileOpResult removeSavedFile(const std::string& filePath);
    // Extracts every file entry of the zip into the target folder: 1 when the
    // zip or the folder is missing, 6 when the target is not in the user
    // root, the file is not a zip or a write fails. Entries whose names would
    // leave the target are skipped.
    [[nodiscard]] static FileOpResult unzipFile(const std::string& zipFilePath, const std::string& targetPath);
    // 1 when the source or the destination's folder is missing, 6 when the
    // destination is not in the user root or the write fails.
    [[nodiscard]] static FileOpResult copyFile(const std::string& srcPath, const std::string& destPath);
};

} // namespace ostrel
