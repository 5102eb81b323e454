/*
 * Reads files whole and replaces them whole, with small helpers for JSON and paths. Both atomic
 * writers create a temporary file beside the target, give its descriptor to fillTemporary for the
 * mode, bytes, fsync and close, and then rename it over the target; one works by plain path, the
 * other through a RootFolder. Failures come back as false or nullopt with a FileError. Calls share
 * the mutex-guarded failure hook and the counter behind the temporary names.
 */
#include "os/foundation/FileIO.h"

#include "os/foundation/FileDescriptor.h"
#include "os/foundation/RootFolder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {
namespace {

FileError systemError(std::string_view what, const std::string& path)
{
    // Saved first, because building the message allocates and may change errno. Call this directly
    // after the failed system call.
    int code = errno;
    return { code, std::string(what) + " " + path + ": " + std::strerror(code) };
}

std::mutex g_failureHookMutex;
std::shared_ptr<const WriteFailureHook> g_failureHook;

std::optional<WriteFailure> plannedFailure(std::string_view path)
{
    std::shared_ptr<const WriteFailureHook> hook;
    {
        std::lock_guard lock(g_failureHookMutex);
        // Copying the shared pointer keeps the hook alive after the lock is released, so it runs
        // unlocked even while another thread replaces it.
        hook = g_failureHook;
    }
    return hook ? (*hook)(path) : std::nullopt;
}

bool writeAll(int fd, std::string_view contents)
{
    // A write may take fewer bytes than asked: if 6 of 10 are accepted, the next turn writes the
    // last 4.
    while (!contents.empty()) {
        ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Fills the open temporary file, flushes it to the disk and closes it. The
// failure hook may stop the write part way, as a full disk does.
bool fillTemporary(FileDescriptor file, mode_t mode, std::string_view target, std::string_view contents,
    const std::string& temporaryName, FileError& error)
{
    // Set on the open descriptor, so the mode does not depend on the umask and is in place before
    // the rename.
    bool written = ::fchmod(file.get(), mode) == 0;
    if (written) {
        if (std::optional<WriteFailure> failure = plannedFailure(target)) {
            // The count is capped at the contents: with 10 bytes, a hook count of 4 writes 4 and a
            // count of 100 writes all 10, and both end as failures. errno is set afterwards so
            // that systemError reports the hook's code.
            static_cast<void>(writeAll(file.get(), contents.substr(0, std::min(failure->bytesBeforeFailure, contents.size()))));
            errno = failure->code;
            written = false;
        } else {
            written = writeAll(file.get(), contents) && ::fsync(file.get()) == 0;
        }
    }
    if (!written)
        error = systemError("cannot write", temporaryName);
    // release() gives up the descriptor so that it is not closed twice. The close runs after a
    // failed write too, but its error is then dropped to keep the first reason.
    if (::close(file.release()) != 0 && written) {
        error = systemError("cannot close", temporaryName);
        written = false;
    }
    return written;
}

// A name for a temporary file beside `path`, distinct per process and call.
std::string temporaryNameFor(std::string_view path)
{
    static std::atomic<unsigned> counter { 0 };
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp%d-%u", static_cast<int>(::getpid()), counter.fetch_add(1));
    return std::string(path) + suffix;
}

} // namespace

std::optional<std::string> readFileContents(const std::string& path, FileError& error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError("cannot open", path);
        return std::nullopt;
    }
    std::string contents;
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = systemError("cannot read", path);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        contents.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return contents;
}

bool writeFileAtomically(const std::string& path, std::string_view contents, FileError& error, mode_t mode)
{
    // mkostemp replaces the X's in place, so afterwards this string is the real name that rename
    // and unlink need. Staying beside the target keeps both in one folder, as rename cannot cross
    // file systems.
    std::string temporary = path + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file) {
        error = systemError("cannot create a temporary file for", path);
        return false;
    }
    bool written = fillTemporary(std::move(file), mode, path, contents, temporary, error);
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = systemError("cannot replace", path);
        written = false;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with its folder.
    const size_t slash = path.rfind('/');
    // "notes.txt" gives ".", "/notes.txt" gives "/" and "/a/b/notes.txt" gives "/a/b".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    FileDescriptor folderFile(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Best effort: the new contents are already in place, so a failed flush does not change the
    // result.
    if (folderFile)
        static_cast<void>(::fsync(folderFile.get()));
    return true;
}

bool writeFileAtomically(const RootFolder& root, std::string_view path, std::string_view contents, FileError& error,
    mode_t mode)
{
    const std::string target(path);
    std::string temporary;
    FileDescriptor file;
    // A name already taken (EEXIST) is retried with the next counter value, up to 16 tries;
    // another error ends the loop at once.
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        temporary = temporaryNameFor(path);
        file = root.openFile(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (!file && errno != EEXIST)
            break;
    }
    if (!file) {
        error = systemError("cannot create a temporary file for", target);
        return false;
    }
    bool written = fillTemporary(std::move(file), mode, path, contents, temporary, error);
    if (written && !RootFolder::rename(root, temporary, root, path)) {
        error = systemError("cannot replace", target);
        written = false;
    }
    if (!written)
        static_cast<void>(root.remove(temporary));
    return written;
}

void setWriteFailureHookForTesting(WriteFailureHook hook)
{
    std::lock_guard lock(g_failureHookMutex);
    g_failureHook = hook ? std::make_shared<const WriteFailureHook>(std::move(hook)) : nullptr;
}

std::optional<nlohmann::json> readJsonObjectFile(const std::string& path, FileError& error)
{
    auto text = readFileContents(path, error);
    if (!text)
        return std::nullopt;
    auto value = nlohmann::json::parse(*text, nullptr, /* allow_exceptions */ false);
    if (value.is_discarded()) {
        error = { 0, path + " is not valid JSON" };
        return std::nullopt;
    }
    if (!value.is_object()) {
        error = { 0, path + " does not hold a JSON object" };
        return std::nullopt;
    }
    return value;
}

std::string absoluteNormalPath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // If absolute() fails, the path is normalised as given and may stay relative. The loop below
    // trims "/a/b/" to "/a/b" but leaves "/" alone.
    std::string text = (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string dumpJson(const nlohmann::json& value, int indent)
{
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace foundation
