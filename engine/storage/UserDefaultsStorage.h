#pragma once

#include "engine/storage/LocalStorage.h"

#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

class StorageSuiteFiles;

// localStorage in the platform's user-defaults suite of the game's
// identification, in the suite's file as foundation::UserDefaults keeps it.
// Values are stored as texts. Changes are written at most once a frame, off
// the main thread, and at once on writeChangesNow and when the store closes;
// after a write the disk refused, every change is written as it is made
// until a write succeeds (StorageSuiteFiles). getItemKeyList answers the same JSON object as the database
// store: {"limitSize": 10240, "currentSize": KiB held, "keys": [every key
// whose value is a text]}.
//
// Keys and values are the exact texts of ScriptArguments::exactString. The
// suite is a JSON file, which holds plain UTF-8 only, so a text with a
// surrogate without its partner is kept in another form: such a value as
// {"utf16": [its UTF-16 units]}, such a key in the suite
// "<suite name>%keys" under its units in hexadecimal. Every other text is
// kept as earlier versions kept it, so their suites read back unchanged.
//
// Threads: the script (main) thread only.
class UserDefaultsStorage final : public LocalStorage {
public:
    // Loads the suite suiteNameFor(identification) from the current sandbox.
    explicit UserDefaultsStorage(std::string_view identification);
    ~UserDefaultsStorage() override;

    // The suite name of an identification, always a plain file name (the
    // platform keeps a suite whose name is not one in memory only, which
    // would lose the data at exit). '%', '/' and NUL become "%25", "%2F" and
    // "%00"; the whole names "." and ".." become "%2E" and "%2E%2E"; the
    // empty identification gets "%empty", which no escaped name can be. Every
    // other identification (any host name or "wx.identification" without
    // those characters) is its own suite name. Distinct identifications thus
    // never share a suite.
    [[nodiscard]] static std::string suiteNameFor(std::string_view identification);

    [[nodiscard]] const std::string& suiteName() const { return m_suiteName; }

    [[nodiscard]] std::string getItemKeyList() override;
    bool setItem(const std::string& key, const std::string& value) override;
    // A key whose stored value is not a text (in either of its forms) is
    // missing.
    [[nodiscard]] std::optional<std::string> getItem(const std::string& key) override;
    void removeItem(const std::string& key) override;
    void clear() override;
    void writeFrameChanges() override;
    bool writeChangesNow() override;

private:
    // Where a key is kept: the suite (kMainSuite or kSurrogateKeySuite) and
    // the key within it.
    struct Place {
        size_t suite;
        std::string key;
    };
    [[nodiscard]] static Place placeOf(const std::string& key);

    // The main suite, and the suite of the keys that plain UTF-8 cannot carry.
    static constexpr size_t kMainSuite = 0;
    static constexpr size_t kSurrogateKeySuite = 1;

    std::string m_suiteName;
    std::unique_ptr<StorageSuiteFiles> m_suites;
};

} // namespace ostrel
