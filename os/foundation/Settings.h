#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <string_view>

namespace foundation {

// The app's own settings that are not Info entries: the JSON object in
// Settings.json of the main bundle. Overrides (set by the programs' command
// lines and by tests) answer before the file. The file is read again when the
// main bundle moved. Every method is callable from any thread.
class Settings {
public:
    static constexpr const char* kFileName = "Settings.json";

    // The process's settings, which live as long as the process.
    static Settings& shared();

    Settings() = default;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The override for the key, else the file's value, else null.
    nlohmann::json objectForKey(std::string_view key);
    // The value when it is a string; "" otherwise.
    std::string stringForKey(std::string_view key);

    // Answers for the key from now on; a null value removes the override.
    void setOverride(const std::string& key, nlohmann::json value);
    void removeAllOverrides();

private:
    const nlohmann::json& fileLocked();

    std::mutex m_mutex;
    nlohmann::json m_overrides = nlohmann::json::object();
    std::string m_loadedFrom;
    bool m_loaded = false;
    nlohmann::json m_file = nlohmann::json::object();
};

} // namespace foundation
