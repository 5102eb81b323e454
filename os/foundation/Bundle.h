#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// A bundle: a folder of resources with its Info dictionary (Info.json, one
// JSON object). The main bundle is the app's. A bundle never changes after it
// is loaded, so its getters are callable from any thread.
class Bundle {
public:
    // The app's bundle. Its folder is the one set with setMainBundlePath, else
    // the environment variable GAME_CLIENT_BUNDLE, else "resources" beside the
    // executable, else the build's resources folder. Loaded on first use; the
    // reference stays valid for the life of the process.
    static const Bundle& mainBundle();
    // Reloads the main bundle from another folder (the programs' command line,
    // tests); an empty path goes back to the default folder. Call it before
    // other threads use the main bundle: references to it see the new folder.
    static void setMainBundlePath(const std::string& path);

    // Why the folder cannot be a bundle: its Info.json missing, unreadable
    // or not one JSON object ("it has no Info.json", "its Info.json is not
    // valid JSON"); empty when it can. Any thread.
    static std::string infoDictionaryProblem(const std::string& folder);
    // The bundle in that folder, or nullopt when there is no such folder.
    static std::optional<Bundle> bundleWithPath(const std::string& path);
    // Makes the bundle in that folder findable by its identifier. Any thread.
    static void registerBundle(const std::string& path);
    // The registered bundle (the latest registered, when several share the
    // identifier) or the main bundle with that identifier; nullptr when none.
    // The pointer stays valid for the life of the process.
    static const Bundle* bundleWithIdentifier(std::string_view identifier);

    // The bundle's folder, absolute.
    const std::string& resourcePath() const { return m_path; }
    // The path of the resource "name.type" (just name when type is empty) when
    // it exists in the bundle. The name may hold sub-folders; names that are
    // absolute or climb out with ".." are refused (nullopt and a log line), and
    // so is a resource that a symbolic link leads out of the bundle.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;
    // The Info dictionary: an empty object when Info.json is missing or bad.
    const nlohmann::json& infoDictionary() const { return m_info; }
    // The Info entry, or null when absent.
    nlohmann::json objectForInfoDictionaryKey(std::string_view key) const;
    // CFBundleIdentifier, or "" when absent.
    std::string bundleIdentifier() const;
    // The text for the key in the table "<table>.strings" (a JSON object; the
    // table "Localizable" when table is empty). When the key is missing the
    // value is returned, or the key when the value is empty too.
    std::string localizedString(std::string_view key, std::string_view value, std::string_view table) const;

private:
    // Loaded string tables by name, shared by copies of the bundle.
    struct StringTables {
        std::mutex mutex;
        std::map<std::string, nlohmann::json, std::less<>> tables;
    };

    explicit Bundle(const std::string& path);
    const nlohmann::json& stringTable(std::string_view table) const;

    std::string m_path;
    nlohmann::json m_info = nlohmann::json::object();
    std::shared_ptr<StringTables> m_stringTables = std::make_shared<StringTables>();
};

} // namespace foundation
