#pragma once

#include "engine/base/ByteBuffer.h"
#include "engine/script/ScriptRefs.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ostrel {

class ScriptObject;

// Result codes that file operations hand to the callback's "onError". The
// numbers are part of the script interface.
enum FileSystemError : int32_t {
    kFsOk = 0,
    kFsNoEntry = 1,              // no such file or directory
    kFsTempMissing = 2,          // temporary file missing, or saved file not removable
    kFsNotDirectory = 3,
    kFsDirectoryNotRemoved = 4,
    kFsAppendToDirectory = 5,    // append to a folder
    kFsNotPermitted = 6,         // outside the allowed root, or the write failed
    kFsExists = 7,
    kFsIsDirectory = 8,          // unlink of a folder
};

// What one file operation produced: a code and, on success, its data.
struct FileOpResult {
    int32_t code = kFsOk;
    std::string text;
    ByteBuffer bytes;
    bool flag = false;

    [[nodiscard]] static FileOpResult error(int32_t code)
    {
        FileOpResult result;
        result.code = code;
        return result;
    }
};

// How a successful result reaches the callback's "onSuccess".
enum class FileReply {
    kNone,        // onSuccess()
    kText,        // onSuccess(text)
    kTextAndFlag, // onSuccess(text, flag)
    kReadData,    // onSuccess(ArrayBuffer) when flag, else the text up to its first NUL, or null without data
    kList,        // onSuccess(text); an empty text is reported as onError(0)
};

// One file operation started by a script: the work (file calls only, no
// script state) and the delivery of its result to the script's callback
// object, which stays protected for the task's whole life.
//
// Made and deleted on the script thread; run() may run on a worker
// (FileSystem::runTask), complete() runs on the script thread.
class FileSystemTask {
public:
    using Work = std::function<FileOpResult()>;

    FileSystemTask(ScriptObject* callback, FileReply reply, Work work);
    ~FileSystemTask();
    FileSystemTask(const FileSystemTask&) = delete;
    FileSystemTask& operator=(const FileSystemTask&) = delete;

    // Does the file work. Any thread; called once.
    void run();
    // Calls "onError" with the code when it is not 0, else "onSuccess" as the
    // reply kind says. A method the callback object lacks is skipped. Script
    // thread, after run().
    void complete();

    [[nodiscard]] const FileOpResult& result() const { return m_result; }

private:
    ScriptRef<ScriptObject> m_callback;
    FileReply m_reply;
    Work m_work;
    FileOpResult m_result;
};

} // namespace ostrel
