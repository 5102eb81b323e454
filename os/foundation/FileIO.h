#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace foundation {

class RootFolder;

// Why a file operation failed: the system's error number (0 when the failure
// was not a system call's) and a readable reason.
struct FileError {
    int code = 0;
    std::string message;
};

// Reads a whole file. Callable from any thread. On failure returns nullopt and
// fills error.
[[nodiscard]] std::optional<std::string> readFileContents(const std::string& path, FileError& error);

// Replaces the file's contents through a temporary file in the same folder,
// flushed to the disk (fsync) and renamed over the old one, so that a reader,
// a kill or a full disk leaves the old contents or the new, never a mix. A
// failed write leaves the old file as it was and removes the temporary one.
// The new file gets `mode`; the folder must exist. Callable from any thread; concurrent writers of one
// path leave one of their versions whole.
[[nodiscard]] bool writeFileAtomically(const std::string& path, std::string_view contents, FileError& error,
    mode_t mode = 0600);
// The same for a path beneath a folder held open (RootFolder::openFile): the
// temporary file and the rename stay beneath it. A link in the last component
// is replaced, never followed.
[[nodiscard]] bool writeFileAtomically(const RootFolder& root, std::string_view path, std::string_view contents,
    FileError& error, mode_t mode = 0600);

// Tests: a failure point in every atomic write, to play a full disk or a
// failing device. The hook sees the path being replaced; when it answers a
// failure, that write stops with the error number after the given count of
// bytes has reached the temporary file. An empty hook removes it.
struct WriteFailure {
    int code = 0;
    size_t bytesBeforeFailure = 0;
};
using WriteFailureHook = std::function<std::optional<WriteFailure>(std::string_view path)>;
void setWriteFailureHookForTesting(WriteFailureHook hook);

// Reads a file that must hold one JSON object. On failure returns nullopt and
// fills error (a missing file keeps the system's error number ENOENT).
[[nodiscard]] std::optional<nlohmann::json> readJsonObjectFile(const std::string& path, FileError& error);

// The path made absolute against the current folder and normalised, without a
// trailing separator ("a/./b/" in /work gives "/work/a/b"). Symbolic links are
// left as they are.
std::string absoluteNormalPath(const std::string& path);

// Serialises JSON without ever throwing: text that is not valid UTF-8 is
// written with replacement characters.
std::string dumpJson(const nlohmann::json& value, int indent = -1);

} // namespace foundation
