#include "os/foundation/Keychain.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <sys/stat.h>

namespace foundation {
namespace {

// Authenticated with the sealed items so that a sealed blob of another kind
// never opens as the keychain.
constexpr std::string_view kAdditionalData = "keychain-items-v1";

bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

struct Keychain::Items {
    Bytes key;
    nlohmann::json entries = nlohmann::json::object(); // service -> account -> Base64 data
};

Keychain& Keychain::shared()
{
    // Leaked on purpose: it may be used until the process ends.
    static auto* keychain = new Keychain;
    return *keychain;
}

Keychain::Keychain(std::string folder)
    : m_folder(std::move(folder))
{
}

std::string Keychain::folder() const
{
    if (!m_folder.empty())
        return m_folder;
    return libraryDirectory() + "/Keychain";
}

std::optional<Keychain::Items> Keychain::load(bool createKey) const
{
    const std::string dir = folder();
    const std::string itemsPath = dir + "/" + kItemsFileName;
    const std::string keyPath = dir + "/" + kKeyFileName;
    FileError error;
    Items items;
    auto key = readFileContents(keyPath, error);
    const bool haveItems = fileExists(itemsPath);
    if (!key) {
        if (haveItems || error.code != ENOENT) {
            systemLog("Keychain: the key of the stored items cannot be read");
            return std::nullopt;
        }
        if (!createKey)
            return items;
        auto made = randomBytes(32);
        ::mkdir(dir.c_str(), 0700);
        if (!made || !writeFileAtomically(keyPath, std::string(made->begin(), made->end()), error)) {
            systemLog("Keychain: cannot make a key: " + error.message);
            return std::nullopt;
        }
        items.key = std::move(*made);
        return items;
    }
    items.key.assign(key->begin(), key->end());
    if (!haveItems)
        return items;
    auto sealed = readFileContents(itemsPath, error);
    if (!sealed || sealed->size() < kAesGcmIvSize) {
        systemLog("Keychain: the stored items cannot be read");
        return std::nullopt;
    }
    Bytes iv(sealed->begin(), sealed->begin() + kAesGcmIvSize);
    Bytes body(sealed->begin() + kAesGcmIvSize, sealed->end());
    auto plain = aesGcmOpen(items.key, iv, body, kAdditionalData);
    if (!plain) {
        systemLog("Keychain: the stored items do not open with the key");
        return std::nullopt;
    }
    auto parsed = nlohmann::json::parse(plain->begin(), plain->end(), nullptr, false);
    if (!parsed.is_object()) {
        systemLog("Keychain: the stored items are damaged");
        return std::nullopt;
    }
    items.entries = std::move(parsed);
    return items;
}

bool Keychain::store(const Items& items) const
{
    const std::string text = dumpJson(items.entries);
    auto iv = randomBytes(kAesGcmIvSize);
    auto sealed = iv ? aesGcmSeal(items.key, *iv, Bytes(text.begin(), text.end()), kAdditionalData) : std::nullopt;
    if (!sealed) {
        systemLog("Keychain: cannot seal the items");
        return false;
    }
    std::string contents(iv->begin(), iv->end());
    contents.append(sealed->begin(), sealed->end());
    FileError error;
    if (!writeFileAtomically(folder() + "/" + kItemsFileName, contents, error)) {
        systemLog("Keychain: cannot store the items: " + error.message);
        return false;
    }
    return true;
}

std::optional<Bytes> Keychain::read(std::string_view service, std::string_view account) const
{
    std::lock_guard lock(m_mutex);
    auto items = load(false);
    if (!items)
        return std::nullopt;
    auto accounts = items->entries.find(service);
    if (accounts == items->entries.end() || !accounts->is_object())
        return std::nullopt;
    auto found = accounts->find(account);
    if (found == accounts->end() || !found->is_string())
        return std::nullopt;
    return base64Decode(found->get<std::string>());
}

bool Keychain::write(std::string_view service, std::string_view account, const Bytes& data)
{
    std::lock_guard lock(m_mutex);
    auto items = load(true);
    if (!items)
        return false;
    nlohmann::json& accounts = items->entries[std::string(service)];
    if (!accounts.is_object())
        accounts = nlohmann::json::object();
    accounts[std::string(account)] = base64Encode(data.data(), data.size());
    return store(*items);
}

bool Keychain::remove(std::string_view service, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    auto items = load(false);
    if (!items)
        return false;
    auto accounts = items->entries.find(service);
    if (accounts == items->entries.end() || !accounts->is_object() || accounts->erase(std::string(account)) == 0)
        return true;
    return store(*items);
}

} // namespace foundation
