#pragma once

#include "engine/base/ByteBuffer.h"
#include "engine/storage/FileSystemTask.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ostrel {

class Network;
class ScriptObject;

// The script file system behind `ostrel_native.fs`: five roots under the work
// directory ("user/", "cache/", "tmp/" for scripts, "package/" for extracted
// package entries, "subpacks/" for downloaded subpackages), virtual paths over
// them (FilePath), and the operations scripts call.
//
// Every operation that takes a callback object does nothing at all without
// one. Otherwise it protects the callback and reports through its
// "onSuccess" or "onError" (with a FileSystemError code); with async the
// work runs on an engine worker and the callback is called in a later frame,
// without it the callback has been called when the operation returns.
// getSavedFileList, removeSavedFile and unzipFile always run on a worker.
//
// Script (main) thread for every public operation. The roots are written by
// initRoots and clearRoots only, while no file task runs.
class FileSystem {
public:
    // Builds the roots from FileUtils' work directory and creates the
    // folders. The runtime's start calls it in runtime modes 1 and 2 only; an
    // empty work directory leaves the roots unbuilt.
    static void initRoots();
    // Forgets the roots (the runtime's stop, once the workers are gone), so a
    // later runtime in mode 0 has none.
    static void clearRoots();
    // While the roots are unbuilt every path is invalid and every operation
    // answers its error.
    [[nodiscard]] static bool hasRoots();
    // Each ends in "/"; empty while unbuilt.
    [[nodiscard]] static const std::string& userRoot();
    [[nodiscard]] static const std::string& cacheRoot();
    [[nodiscard]] static const std::string& tempRoot();
    [[nodiscard]] static const std::string& packageRoot();
    [[nodiscard]] static const std::string& subpacksRoot();

    // The disk path of an existing file for a script: a root file's disk path,
    // or a package entry extracted into the package root. Empty for folders,
    // missing files and failed extractions.
    [[nodiscard]] static std::string toDiskPath(const std::string& path);
    // For loaders that need a real file: a package path's entry, extracted;
    // empty for every other path and on failure.
    [[nodiscard]] static std::string resolvePath(const std::string& path);
    // A fresh temporary file name "tmp_<counter><seconds><microseconds>" with
    // the extension, as a disk path in the tmp root and as a virtual path
    // ("user://tmp/…"). Nothing is created. False (both left empty) while the
    // roots are unbuilt. Either output may be null.
    static bool makeTempFilePath(std::string* diskPath, std::string* virtualPath, const std::string& extension);

    // Runs a task: on a worker with the completion (complete, then delete) in
    // a later frame, or at once on this thread. Without a running task pool
    // the task runs at once.
    static void runTask(std::unique_ptr<FileSystemTask> task, bool async);

    // Local operations (see FileOperations for what each does and answers).
    static void access(const std::string& path, ScriptObject* callback, bool async);
    static void appendFileString(const std::string& path, std::string text, ScriptObject* callback, bool async);
    static void appendFileBin(const std::string& path, ByteBuffer bytes, ScriptObject* callback, bool async);
    static void writeFileString(const std::string& path, std::string text, ScriptObject* callback, bool async);
    static void writeFileBin(const std::string& path, ByteBuffer bytes, ScriptObject* callback, bool async);
    // encoding 1 reads bytes (an ArrayBuffer), anything else text.
    static void readFile(const std::string& path, ScriptObject* callback, int32_t encoding, bool async);
    static void renameFile(const std::string& oldPath, const std::string& newPath, ScriptObject* callback, bool async);
    // onSuccess(saved path).
    static void saveFile(const std::string& tempFilePath, const std::string& filePath, ScriptObject* callback, bool async);
    // onSuccess(JSON text, is-list).
    static void statFile(const std::string& path, bool recursive, ScriptObject* callback, bool async);
    static void unlink(const std::string& path, ScriptObject* callback, bool async);
    static void mkdir(const std::string& path, bool recursive, ScriptObject* callback, bool async);
    static void rmdir(const std::string& path, bool recursive, ScriptObject* callback, bool async);
    // onSuccess(JSON array of names).
    static void readDir(const std::string& path, ScriptObject* callback, bool async);
    // onSuccess(JSON array of {"filePath","size","createTime"}).
    static void getSavedFileList(ScriptObject* callback);
    static void removeSavedFile(const std::string& filePath, ScriptObject* callback);
    static void unzipFile(const std::string& zipFilePath, const std::string& targetPath, ScriptObject* callback);
    static void copyFile(const std::string& srcPath, const std::string& destPath, ScriptObject* callback, bool async);

    // Transfers through the runtime's network (results arrive in later
    // frames). downloadFile and uploadFile return the network task's handle,
    // or -1 when nothing was started.
    static int downloadFile(Network* network, const std::string& url, const std::string& filePath,
        const std::string& header, ScriptObject* callback);
    static void downloadSubpack(Network* network, const std::string& url, ScriptObject* callback);
    static int uploadFile(Network* network, const std::string& url, const std::string& filePath,
        const std::string& name, const std::string& header, const std::string& formData, ScriptObject* callback);
    static void loadFileWithSrc(Network* network, const std::string& src, ScriptObject* callback, bool extract);
};

// Extracts one package entry into the package root (written again on every
// call) and gives its disk path. False, with the reason logged at ERROR, when
// no package holds it, its entry is damaged or it cannot be written. Any
// thread.
[[nodiscard]] bool staticUnzipFile(const std::string& entryName, std::string* diskPath);

} // namespace ostrel
