/*
 * Answers settings lookups from two JSON objects in memory, where a stored value hides a
 * registered default of the same key. The typed getters all go through objectForKey, which copies
 * the value under the mutex, so their conversions run without the lock. Changes edit the stored
 * object under that mutex and then call writeLocked, which rewrites the whole file rather than one
 * key. The constructor fills both objects before another thread can reach them, so it takes no
 * lock.
 */
#include "os/foundation/UserDefaults.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace foundation {
namespace {

// The suite of the standard defaults when the main bundle has no identifier.
constexpr const char* kFallbackSuiteName = "standard";

// Keeps a suite name from reaching outside the Preferences folder once it is joined into a path.
bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

// The user's language as the process environment gives it, in the order the
// C library consults it for messages.
std::string environmentLocale()
{
    for (const char* name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(name);
        // A variable set to an empty string counts as unset, so the next one is tried.
        if (!value || !*value)
            continue;
        std::string_view list(value);
        // LANGUAGE is a priority list separated by colons; the first counts.
        return std::string(list.substr(0, list.find(':')));
    }
    return {};
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips blanks, one sign and leading zeros, then judges a single character: " +007" comes down to
// '7' and is true, "-0" runs out of characters and is false, and "0.5" stops at '.' and is false.
bool textIsTrue(std::string_view text)
{
    size_t at = text.find_first_not_of(" \t\n\r");
    if (at == std::string_view::npos)
        return false;
    text.remove_prefix(at);
    if (text.front() == '+' || text.front() == '-')
        text.remove_prefix(1);
    at = text.find_first_not_of('0');
    if (at == std::string_view::npos)
        return false;
    char first = text[at];
    return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (isDigit(first) && first != '0');
}

} // namespace

std::string languageTagFromLocale(std::string_view locale)
{
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::string_view language = locale.substr(0, locale.find('_'));
    // The size test keeps substr from starting past the end, which would throw, when the locale
    // has no '_'.
    std::string_view region = language.size() < locale.size() ? locale.substr(language.size() + 1) : "";
    if (language.empty() || language == "C" || language == "POSIX")
        return "en";
    std::string tag(language);
    // Chinese needs a script subtag, chosen by region: "zh_TW.UTF-8" becomes "zh-Hant-TW", while a
    // bare "zh" becomes "zh-Hans".
    if (language == "zh")
        tag += (region == "TW" || region == "HK" || region == "MO") ? "-Hant" : "-Hans";
    if (!region.empty())
        tag.append("-").append(region);
    return tag;
}

UserDefaults& UserDefaults::standard()
{
    // Leaked on purpose: settings may be written by objects destroyed at exit.
    static auto* defaults = [] {
        std::string suite = Bundle::mainBundle().bundleIdentifier();
        return new UserDefaults(suite.empty() ? kFallbackSuiteName : suite);
    }();
    return *defaults;
}

UserDefaults::UserDefaults(std::string suiteName)
    : m_suiteName(std::move(suiteName))
{
    // Registered before the name check so that memory-only suites have a language too; a stored
    // "AppleLanguages" still takes precedence.
    m_registered["AppleLanguages"] = nlohmann::json::array({ languageTagFromLocale(environmentLocale()) });
    if (!isPlainFileName(m_suiteName)) {
        systemLog("UserDefaults: suite name is not a file name, values stay in memory: " + m_suiteName);
        return;
    }
    m_filePath = filePathForSuite(m_suiteName);
    load();
}

std::string UserDefaults::filePathForSuite(std::string_view suiteName)
{
    if (!isPlainFileName(suiteName))
        return {};
    return libraryDirectory() + "/Preferences/" + std::string(suiteName) + ".json";
}

void UserDefaults::load()
{
    // A missing file is the normal state of a new suite, so ENOENT is not logged. On any failure
    // m_values keeps its initial empty object.
    FileError error;
    if (auto values = readJsonObjectFile(m_filePath, error))
        m_values = std::move(*values);
    else if (error.code != ENOENT)
        systemLog("UserDefaults: ignoring unreadable settings: " + error.message);
}

nlohmann::json UserDefaults::objectForKey(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_values.find(key); found != m_values.end())
        return *found;
    if (auto found = m_registered.find(key); found != m_registered.end())
        return *found;
    return nullptr;
}

nlohmann::json UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    nlohmann::json merged = m_registered;
    // Replaces whole top-level entries: a stored object hides a registered one of the same key
    // instead of merging with it.
    merged.update(m_values);
    return merged;
}

nlohmann::json UserDefaults::persistentDomain() const
{
    std::lock_guard lock(m_mutex);
    return m_values;
}

std::string UserDefaults::stringForKey(std::string_view key) const
{
    nlohmann::json value = objectForKey(key);
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number())
        return dumpJson(value);
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    return {};
}

bool UserDefaults::boolForKey(std::string_view key) const
{
    nlohmann::json value = objectForKey(key);
    if (value.is_boolean())
        return value.get<bool>();
    // Any non-zero fraction counts, so the number 0.5 is true although the text "0.5" is not.
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string())
        return textIsTrue(value.get_ref<const std::string&>());
    return false;
}

int64_t UserDefaults::integerForKey(std::string_view key) const
{
    nlohmann::json value = objectForKey(key);
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_float()) {
        // Converting a double beyond the range of int64_t is undefined, so the limits sit just
        // inside 2^63, about 9.22e18. Within them the cast truncates toward zero: -3.9 gives -3.
        double number = value.get<double>();
        // Out-of-range values clamp rather than overflow.
        if (number >= 9.2e18)
            return INT64_MAX;
        if (number <= -9.2e18)
            return INT64_MIN;
        return static_cast<int64_t>(number);
    }
    // Text after the digits is ignored, so "12abc" gives 12, and text without a leading number
    // gives 0.
    if (value.is_string())
        return std::strtoll(value.get_ref<const std::string&>().c_str(), nullptr, 10);
    return 0;
}

void UserDefaults::setObject(const std::string& key, nlohmann::json value)
{
    // Handled before locking, because removeObjectForKey takes the same non-recursive mutex.
    if (value.is_null()) {
        removeObjectForKey(key);
        return;
    }
    std::lock_guard lock(m_mutex);
    m_values[key] = std::move(value);
    // The result is ignored: after a failed write the new value stays in memory and goes out with
    // the next write that succeeds.
    writeLocked();
}

// Holds the lock across the change, the write and the rollback, so no reader sees a value that is
// then withdrawn.
bool UserDefaults::setObjectIfWritten(const std::string& key, nlohmann::json value)
{
    std::lock_guard lock(m_mutex);
    auto found = m_values.find(key);
    std::optional<nlohmann::json> old;
    if (found != m_values.end())
        old = *found;
    if (value.is_null()) {
        // Removing a key that is not stored changes nothing, so it succeeds without a write.
        if (!old)
            return true;
        m_values.erase(key);
    } else {
        m_values[key] = std::move(value);
    }
    if (writeLocked())
        return true;
    // A key that had no stored value is erased again rather than set to null, so its registered
    // default keeps answering.
    if (old)
        m_values[key] = std::move(*old);
    else
        m_values.erase(key);
    return false;
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    auto found = m_values.find(key);
    if (found == m_values.end())
        return;
    m_values.erase(found);
    writeLocked();
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    return writeLocked();
}

void UserDefaults::registerDefaults(const nlohmann::json& defaults)
{
    if (!defaults.is_object()) {
        systemLog("UserDefaults: registered defaults must be a JSON object");
        return;
    }
    std::lock_guard lock(m_mutex);
    // A later registration replaces an earlier one key by key and leaves the other keys alone.
    m_registered.update(defaults);
}

// The caller must hold m_mutex, since this reads m_values without locking.
bool UserDefaults::writeLocked()
{
    if (m_filePath.empty())
        return true; // a memory-only suite has nothing to write
    std::error_code folderError;
    // The folder may not exist before the first save. Its error is not checked here, because the
    // file write below fails and is logged if the folder is missing.
    std::filesystem::create_directories(std::filesystem::path(m_filePath).parent_path(), folderError);
    FileError error;
    if (writeFileAtomically(m_filePath, dumpJson(m_values, 2), error))
        return true;
    systemLog("UserDefaults: cannot save settings: " + error.message);
    return false;
}

} // namespace foundation
