#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace standin {

// A JSON object that the server keeps across its restarts in a file of the
// owner's alone (mode 0600, whatever the umask). A save replaces the whole
// file through a temporary one beside it, flushed to the disk and renamed
// over it, so a kill or a full disk leaves the old state or the new, never a
// mix. Any thread; callers keep one writer per path.

struct StateFileRead {
    std::optional<nlohmann::json> state; // the object; an empty one when the file does not exist yet
    std::string error;                   // otherwise one line: what is wrong with the file
};

// Reads the state kept at path.
[[nodiscard]] StateFileRead readStateFile(const std::string& path);

// Writes state to path; an empty text on success, else why it failed.
[[nodiscard]] std::string writeStateFile(const std::string& path, const nlohmann::json& state);

} // namespace standin
