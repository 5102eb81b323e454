#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace foundation {

// Property-list files: one dictionary per file, read whole and written back
// whole. Nothing but this program reads them, so they are JSON objects; the
// files keep the names callers give them. Callable from any thread.

// The file's dictionary, or nullopt when the file is missing or does not hold
// one JSON object (a log line tells the second case).
[[nodiscard]] std::optional<nlohmann::json> readPropertyList(const std::string& path);

// Replaces the file with the dictionary, atomically; false (and a log line)
// when value is not an object or the file cannot be written.
[[nodiscard]] bool writePropertyList(const std::string& path, const nlohmann::json& value);

} // namespace foundation
