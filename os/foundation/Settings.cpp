/*
 * Looks keys up in two JSON objects under one mutex: the overrides, then a cached copy of the
 * file, loaded by the first lookup that no override answers. Lookups return copies, so a later
 * reload or override does not change what a caller already holds.
 */
#include "os/foundation/Settings.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/SystemLog.h"


namespace foundation {

Settings& Settings::shared()
{
    // Leaked on purpose: it may be read until the process ends.
    static auto* settings = new Settings;
    return *settings;
}

// The caller must hold m_mutex and use the reference only while it does, as a later call may
// replace m_file.
const nlohmann::json& Settings::fileLocked()
{
    const std::string path = Bundle::mainBundle().resourcePath() + "/" + kFileName;
    if (m_loaded && path == m_loadedFrom)
        return m_file;
    // Path and flag are set before the read, so a file that cannot be read is logged once and then
    // answers as an empty object, until the path changes.
    m_loaded = true;
    m_loadedFrom = path;
    FileError error;
    auto value = readJsonObjectFile(path, error);
    if (!value)
        systemLog("Settings: no settings in " + path + ": " + error.message);
    m_file = value ? std::move(*value) : nlohmann::json::object();
    return m_file;
}

nlohmann::json Settings::objectForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_overrides.find(key); found != m_overrides.end())
        return *found;
    const nlohmann::json& file = fileLocked();
    if (auto found = file.find(key); found != file.end())
        return *found;
    return nullptr;
}

std::string Settings::stringForKey(std::string_view key)
{
    // No lock is taken here: objectForKey locks m_mutex, which is not recursive.
    nlohmann::json value = objectForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

void Settings::setOverride(const std::string& key, nlohmann::json value)
{
    std::lock_guard lock(m_mutex);
    if (value.is_null())
        m_overrides.erase(key);
    else
        m_overrides[key] = std::move(value);
}

void Settings::removeAllOverrides()
{
    std::lock_guard lock(m_mutex);
    m_overrides = nlohmann::json::object();
}

} // namespace foundation
