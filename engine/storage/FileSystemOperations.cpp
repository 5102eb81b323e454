// The script-facing local operations: each wraps its FileOperations work in
// a task with the script's callback object.

#include "engine/storage/FileOperations.h"
#include "engine/storage/FileSystem.h"

#include <memory>
#include <utility>

namespace ostrel {

namespace {

// Nothing at all happens without a callback object.
void start(ScriptObject* callback, FileReply reply, bool async, FileSystemTask::Work work)
{
    // Returning here drops the work unrun, so a call without a callback changes no file either.
    if (!callback)
        return;
    // The task is made on the calling thread, before any worker is involved, because it takes its
    // reference to the callback object in its constructor.
    FileSystem::runTask(std::make_unique<FileSystemTask>(callback, reply, std::move(work)), async);
}

} // namespace

void FileSystem::access(const std::string& path, ScriptObject* callback, bool async)
{
    // The path is captured by copy: with async the work runs after this call has returned, when
    // the caller's string may be gone. The other operations copy their paths for the same reason.
    start(callback, FileReply::kNone, async, [path] { return FileOperations::access(path); });
}

void FileSystem::appendFileString(const std::string& path, std::string text, ScriptObject* callback, bool async)
{
    // The text is moved into the closure rather than copied again, and is passed on with its size,
    // so a NUL inside it does not end the data.
    start(callback, FileReply::kNone, async, [path, text = std::move(text)] {
        return FileOperations::appendFile(path, text.data(), text.size());
    });
}

void FileSystem::appendFileBin(const std::string& path, ByteBuffer bytes, ScriptObject* callback, bool async)
{
    // Work is a std::function, which needs a copyable callable. The shared pointer meets that
    // whatever ByteBuffer itself allows, and copies of the closure share one buffer instead of
    // duplicating the bytes.
    auto data = std::make_shared<ByteBuffer>(std::move(bytes));
    start(callback, FileReply::kNone, async, [path, data] {
        return FileOperations::appendFile(path, data->data(), data->size());
    });
}

void FileSystem::writeFileString(const std::string& path, std::string text, ScriptObject* callback, bool async)
{
    start(callback, FileReply::kNone, async, [path, text = std::move(text)] {
        return FileOperations::writeFile(path, text.data(), text.size());
    });
}

void FileSystem::writeFileBin(const std::string& path, ByteBuffer bytes, ScriptObject* callback, bool async)
{
    // Held through a shared pointer as in appendFileBin; the last copy of the closure frees the
    // bytes.
    auto data = std::make_shared<ByteBuffer>(std::move(bytes));
    start(callback, FileReply::kNone, async, [path, data] {
        return FileOperations::writeFile(path, data->data(), data->size());
    });
}

void FileSystem::readFile(const std::string& path, ScriptObject* callback, int32_t encoding, bool async)
{
    // The encoding is reduced to a flag before the task starts: 1 reads bytes, while 0, 2 or -1
    // all read text. With kReadData the result's own flag later picks between an ArrayBuffer and
    // text.
    start(callback, FileReply::kReadData, async, [path, binary = encoding == 1] {
        return FileOperations::readFile(path, binary);
    });
}

void FileSystem::renameFile(const std::string& oldPath, const std::string& newPath, ScriptObject* callback, bool async)
{
    start(callback, FileReply::kNone, async, [oldPath, newPath] { return FileOperations::renameFile(oldPath, newPath); });
}

void FileSystem::saveFile(const std::string& tempFilePath, const std::string& filePath, ScriptObject* callback, bool async)
{
    // kText hands the operation's text to onSuccess as its single argument, so a successful work
    // must fill it.
    start(callback, FileReply::kText, async, [tempFilePath, filePath] {
        return FileOperations::saveFile(tempFilePath, filePath);
    });
}

void FileSystem::statFile(const std::string& path, bool recursive, ScriptObject* callback, bool async)
{
    // kTextAndFlag passes two arguments, so the work has to set both the text and the flag of its
    // result.
    start(callback, FileReply::kTextAndFlag, async, [path, recursive] { return FileOperations::statFile(path, recursive); });
}

void FileSystem::unlink(const std::string& path, ScriptObject* callback, bool async)
{
    // The qualification matters here and in mkdir and rmdir: a bare name would find this class's
    // own member, not the file operation.
    start(callback, FileReply::kNone, async, [path] { return FileOperations::unlink(path); });
}

void FileSystem::mkdir(const std::string& path, bool recursive, ScriptObject* callback, bool async)
{
    start(callback, FileReply::kNone, async, [path, recursive] { return FileOperations::mkdir(path, recursive); });
}

void FileSystem::rmdir(const std::string& path, bool recursive, ScriptObject* callback, bool async)
{
    start(callback, FileReply::kNone, async, [path, recursive] { return FileOperations::rmdir(path, recursive); });
}

void FileSystem::readDir(const std::string& path, ScriptObject* callback, bool async)
{
    // Uses kText, not kList, so an empty text would still reach onSuccess.
    start(callback, FileReply::kText, async, [path] { return FileOperations::readDir(path); });
}

void FileSystem::getSavedFileList(ScriptObject* callback)
{
    // Passes true for async, yet runTask still runs the work at once when no task pool is running.
    // With kList an empty text is answered through onError.
    start(callback, FileReply::kList, true, [] { return FileOperations::getSavedFileList(); });
}

void FileSystem::removeSavedFile(const std::string& filePath, ScriptObject* callback)
{
    start(callback, FileReply::kNone, true, [filePath] { return FileOperations::removeSavedFile(filePath); });
}

void FileSystem::unzipFile(const std::string& zipFilePath, const std::string& targetPath, ScriptObject* callback)
{
    // Always posted with async, so the callback normally comes after this call has returned;
    // success carries no arguments.
    start(callback, FileReply::kNone, true, [zipFilePath, targetPath] {
        return FileOperations::unzipFile(zipFilePath, targetPath);
    });
}

void FileSystem::copyFile(const std::string& srcPath, const std::string& destPath, ScriptObject* callback, bool async)
{
    start(callback, FileReply::kNone, async, [srcPath, destPath] { return FileOperations::copyFile(srcPath, destPath); });
}

} // namespace ostrel
