#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Why a file operation failed: the system's error number (0 when the failure
// was not a system call's) and a readable reason.
struct FileError {
    int code = 0;
    std::string message;
};

// Reads a whole file. Callable from any thread. On failure returns nullopt and
// fills error.
[[nodiscard]] std::optional<std::string> readFileContents(const std::string& path, FileError& error);

// Replaces the file's contents through a temporary file in the same folder and
// a rename, so that a reader (or a crash) sees the old contents or the new,
// never a mix. The file gets mode 0600; the folder must exist. Callable from any
// thread; concurrent writers of one path leave one of their versions whole.
[[nodiscard]] bool writeFileAtomically(const std::string& path, std::string_view contents, FileError& error);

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
