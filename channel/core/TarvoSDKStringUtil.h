#pragma once

#include "os/foundation/Crypto.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The channel SDK's string table: wire names, URL paths, file names and the
// texts shown to the player, looked up by key. The table is one JSON object,
// enciphered with AES-256-CBC in the file "TarvoSDKAesString.txt" at the top
// of the app bundle; the key and IV are the bundle settings
// "ChannelStringTableKey" and "ChannelStringTableIV".
//
// The table is read at the first lookup that can load it and kept for the
// life of the object; while it cannot be loaded every lookup tries again.
// Lookups may come from any thread (the server selection's worker and the
// carrier lookup make first lookups too), so loading is locked.
class TarvoSDKStringUtil {
public:
    static constexpr const char* kTableFileName = "TarvoSDKAesString.txt";
    static constexpr const char* kKeySetting = "ChannelStringTableKey";
    static constexpr const char* kIVSetting = "ChannelStringTableIV";

    // The process's table, read from the main bundle.
    static TarvoSDKStringUtil& instance();

    // A table read from the bundle folder (the main bundle's when empty).
    explicit TarvoSDKStringUtil(std::string bundlePath = {});
    TarvoSDKStringUtil(const TarvoSDKStringUtil&) = delete;
    TarvoSDKStringUtil& operator=(const TarvoSDKStringUtil&) = delete;

    // The value for the key (a value that is not a string as its JSON text),
    // or nullopt when the key is absent or the table cannot be loaded. Logs
    // "TarvoSDK res[key] = value" (empty for nullopt; a secret's value is
    // masked).
    std::optional<std::string> StrTarvoSDK(std::string_view key);
    // The table, loading it when needed; nullopt while it cannot be loaded.
    std::optional<nlohmann::json> readTarvoSDKTxt();
    // The bytes deciphered with the settings' key and IV, as text; nullopt when
    // they do not decipher.
    std::optional<std::string> aesTarvoSDKDecrypt(const foundation::Bytes& data) const;

    // AES-256-CBC with PKCS#7 padding. The key text's UTF-8 bytes fill a
    // 32-byte key and the IV text's a 16-byte IV, cut when longer and padded
    // with zero bytes when shorter.
    static std::optional<foundation::Bytes> AES128TarvoSDKoperation(foundation::CipherDirection operation,
        const foundation::Bytes& data, std::string_view key, std::string_view iv);

    // True for a missing value (nullptr), JSON null and a value of length 0
    // (the empty string, array or object).
    static bool checkEmptyTarvoSDK(const nlohmann::json* object);
    // The compact JSON text of a dictionary; nullopt for any other value and
    // for a dictionary that is not valid JSON (text that is not UTF-8).
    static std::optional<std::string> jsonStringCompactFormatForTarvoSDKDictionary(const nlohmann::json& object);

    std::optional<nlohmann::json> dicTarvoSDK() const;
    void setDicTarvoSDK(std::optional<nlohmann::json> table);

private:
    std::string tablePath() const;

    const std::string m_bundlePath;
    mutable std::mutex m_mutex;
    std::optional<nlohmann::json> m_dicTarvoSDK;
};

// The table value for the key, or "" when there is none.
std::string tarvoSDKStr(std::string_view key);
// "name=value" of a table key's value and a value.
std::string tarvoSDKPair(const char* tableKey, const std::string& value);
