#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace foundation {

// Persistent key-value settings of one suite, kept in the JSON file
// "<Library>/Preferences/<suite>.json". Every change is written to the file at
// once (atomically), so nothing is lost when the process ends. A file that
// cannot be read as a JSON object is logged and read as empty. Registered
// defaults answer for keys that were never set and are not written to the
// file. Every method is callable from any thread.
class UserDefaults {
public:
    // The app's suite, named after the main bundle's identifier. Made on first
    // use, in the sandbox home of that moment; lives as long as the process.
    static UserDefaults& standard();

    // Loads the suite's file from the current sandbox. A suite name that is
    // not a plain file name (empty, "." or "..", or holding '/') keeps its
    // values in memory only, with a log line.
    explicit UserDefaults(std::string suiteName);
    // The file that keeps a suite in the current sandbox; empty for a suite
    // name that is not a plain file name (such a suite lives in memory).
    static std::string filePathForSuite(std::string_view suiteName);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The value set for the key, else the registered default, else null.
    nlohmann::json objectForKey(std::string_view key) const;
    // A string, or a number as text; "" otherwise.
    std::string stringForKey(std::string_view key) const;
    // A boolean, a non-zero number, or a string starting with Y, y, T, t or a
    // digit 1-9 (after spaces, a sign and zeros); false otherwise.
    bool boolForKey(std::string_view key) const;
    // A number (fractions cut off, booleans as 0 or 1) or a string's leading
    // integer; 0 otherwise.
    int64_t integerForKey(std::string_view key) const;

    // Sets the value and writes the file; a null value removes the key.
    void setObject(const std::string& key, nlohmann::json value);
    // As setObject, but a value that cannot be written (a full disk) is not
    // kept: the key then holds its old value, in memory as in the file, and
    // the answer is false.
    [[nodiscard]] bool setObjectIfWritten(const std::string& key, nlohmann::json value);
    void removeObjectForKey(std::string_view key);
    // Writes the values to the file; false (and a log line) when it fails.
    bool synchronize();
    // Adds registered defaults from a JSON object (other values are ignored).
    // Registered defaults live in memory only.
    void registerDefaults(const nlohmann::json& defaults);
    // The registered defaults overlaid with the stored values, as one object.
    nlohmann::json dictionaryRepresentation() const;
    // The stored values alone (without registered defaults), as one object.
    nlohmann::json persistentDomain() const;

private:
    void load();
    bool writeLocked();

    const std::string m_suiteName;
    std::string m_filePath; // empty for a memory-only suite
    mutable std::mutex m_mutex;
    nlohmann::json m_values = nlohmann::json::object();
    nlohmann::json m_registered = nlohmann::json::object();
};

// The language tag of a POSIX locale name, the way the platform lists the
// user's languages: "zh_CN.UTF-8" gives "zh-Hans-CN", "en_US" gives "en-US";
// "", "C" and "POSIX" give "en".
std::string languageTagFromLocale(std::string_view locale);

} // namespace foundation
