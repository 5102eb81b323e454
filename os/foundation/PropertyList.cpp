/*
 * Stores a dictionary as one JSON object per file and reports failures, other than a missing file
 * on reading, in the log as well as in the result.
 */
#include "os/foundation/PropertyList.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/SystemLog.h"

#include <nlohmann/json.hpp>

#include <cerrno>

namespace foundation {

std::optional<nlohmann::json> readPropertyList(const std::string& path)
{
    FileError error;
    auto value = readJsonObjectFile(path, error);
    if (!value && error.code != ENOENT)
        systemLog("PropertyList: cannot read " + path + ": " + error.message);
    return value;
}

bool writePropertyList(const std::string& path, const nlohmann::json& value)
{
    // Refused before anything is written, so the old file stays as it was.
    if (!value.is_object()) {
        systemLog("PropertyList: only a dictionary is written to " + path);
        return false;
    }
    FileError error;
    if (!writeFileAtomically(path, dumpJson(value), error)) {
        systemLog("PropertyList: cannot write " + path + ": " + error.message);
        return false;
    }
    return true;
}

} // namespace foundation
