/*
 * Loads the enciphered string table and answers lookups from it. A lookup goes through
 * readTarvoSDKTxt, which on first use finds the file, deciphers it with the key and IV from the
 * settings, parses it and keeps the result in m_dicTarvoSDK under the mutex. A failure at any of
 * these steps keeps nothing, so the next lookup starts over. The free functions at the end use the
 * process-wide instance.
 */
#include "channel/core/TarvoSDKStringUtil.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/Settings.h"
#include "os/foundation/SystemLog.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace {

// Keys whose values are secrets: their lookups are logged without the value.
constexpr std::array<std::string_view, 1> kSecretKeys { "TarvoSDKAdSecret" };

foundation::Bytes fixedSizeBytes(std::string_view text, size_t size)
{
    // The buffer starts as zeros and takes at most size bytes: for size 16, a 5-byte text leaves
    // 11 zeros behind it and a 20-byte text loses its last 4 bytes.
    foundation::Bytes bytes(size, 0);
    std::copy_n(text.begin(), std::min(text.size(), size), bytes.begin());
    return bytes;
}

std::string valueText(const nlohmann::json& value)
{
    // A string is returned bare; its JSON text would carry quotes.
    return value.is_string() ? value.get<std::string>() : foundation::dumpJson(value);
}

} // namespace

TarvoSDKStringUtil& TarvoSDKStringUtil::instance()
{
    // Leaked on purpose: lookups come until the process ends.
    static auto* table = new TarvoSDKStringUtil;
    return *table;
}

TarvoSDKStringUtil::TarvoSDKStringUtil(std::string bundlePath)
    : m_bundlePath(std::move(bundlePath))
{
}

std::string TarvoSDKStringUtil::tablePath() const
{
    const std::string folder = m_bundlePath.empty() ? foundation::Bundle::mainBundle().resourcePath() : m_bundlePath;
    return folder + "/" + kTableFileName;
}

std::optional<std::string> TarvoSDKStringUtil::StrTarvoSDK(std::string_view key)
{
    std::optional<std::string> value;
    // This works on a copy of the table, so the search needs no lock and a concurrent
    // setDicTarvoSDK cannot disturb it.
    if (auto table = readTarvoSDKTxt()) {
        if (auto found = table->find(key); found != table->end())
            value = valueText(*found);
    }
    const bool secret = std::find(kSecretKeys.begin(), kSecretKeys.end(), key) != kSecretKeys.end();
    // The mask is used only when a value was found, so the log still shows when a secret is
    // absent.
    foundation::systemLog("TarvoSDK res[" + std::string(key) + "] = " + (secret && value ? "***" : value.value_or("")));
    return value;
}

std::optional<nlohmann::json> TarvoSDKStringUtil::readTarvoSDKTxt()
{
    // The lock is held across reading, deciphering and parsing, so threads that make the first
    // lookup together load the file once. The mutex is not recursive: code under it must not call
    // dicTarvoSDK, setDicTarvoSDK or a lookup on this object.
    std::lock_guard lock(m_mutex);
    if (m_dicTarvoSDK)
        return m_dicTarvoSDK;
    const std::string path = tablePath();
    struct stat info {};
    // This check only adds a log line; the read below decides whether loading goes on.
    if (::stat(path.c_str(), &info) != 0)
        foundation::systemLog("文件不存在！！！！！!");
    foundation::FileError error;
    auto bytes = foundation::readFileContents(path, error);
    if (!bytes)
        return std::nullopt;
    auto text = aesTarvoSDKDecrypt(foundation::Bytes(bytes->begin(), bytes->end()));
    if (!text)
        return std::nullopt;
    nlohmann::json table;
    try {
        // Bytes deciphered into something other than JSON end up here as a parse exception, which
        // is caught so that a lookup merely finds nothing.
        table = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& exception) {
        foundation::systemLog(std::string("读取内容失败 ") + exception.what());
        return std::nullopt;
    }
    // An array or a bare value is valid JSON too, but lookups by key need an object.
    if (!table.is_object()) {
        foundation::systemLog("读取内容失败 the table is not a JSON object");
        return std::nullopt;
    }
    m_dicTarvoSDK = std::move(table);
    return m_dicTarvoSDK;
}

std::optional<std::string> TarvoSDKStringUtil::aesTarvoSDKDecrypt(const foundation::Bytes& data) const
{
    auto& settings = foundation::Settings::shared();
    auto plain = AES128TarvoSDKoperation(foundation::CipherDirection::Decrypt, data,
        settings.stringForKey(kKeySetting), settings.stringForKey(kIVSetting));
    if (!plain)
        return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

std::optional<foundation::Bytes> TarvoSDKStringUtil::AES128TarvoSDKoperation(foundation::CipherDirection operation,
    const foundation::Bytes& data, std::string_view key, std::string_view iv)
{
    // The 32-byte key is what selects AES-256, whatever the method's name says.
    return foundation::aesCbc(operation, fixedSizeBytes(key, 32), fixedSizeBytes(iv, 16), data.data(), data.size());
}

bool TarvoSDKStringUtil::checkEmptyTarvoSDK(const nlohmann::json* object)
{
    if (!object || object->is_null())
        return true;
    if (object->is_string())
        return object->get_ref<const std::string&>().empty();
    if (object->is_array() || object->is_object() || object->is_binary())
        return object->empty();
    // Numbers and booleans are never empty, so 0 and false give false here.
    return false;
}

std::optional<std::string> TarvoSDKStringUtil::jsonStringCompactFormatForTarvoSDKDictionary(const nlohmann::json& object)
{
    if (!object.is_object())
        return std::nullopt;
    try {
        return object.dump();
    } catch (const nlohmann::json::exception&) {
        // A string that is not UTF-8 has no JSON form.
        return std::nullopt;
    }
}

std::optional<nlohmann::json> TarvoSDKStringUtil::dicTarvoSDK() const
{
    std::lock_guard lock(m_mutex);
    return m_dicTarvoSDK;
}

void TarvoSDKStringUtil::setDicTarvoSDK(std::optional<nlohmann::json> table)
{
    std::lock_guard lock(m_mutex);
    // Setting nullopt drops the kept table, and the next lookup reads the file again.
    m_dicTarvoSDK = std::move(table);
}

std::string tarvoSDKStr(std::string_view key)
{
    // Callers cannot tell an absent key or an unloaded table from an entry whose value is empty;
    // those who must should call StrTarvoSDK.
    return TarvoSDKStringUtil::instance().StrTarvoSDK(key).value_or("");
}

std::string tarvoSDKPair(const char* tableKey, const std::string& value)
{
    return tarvoSDKStr(tableKey) + "=" + value;
}
