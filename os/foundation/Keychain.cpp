/*
 * Keeps small secrets in one encrypted JSON file, with the key in a file beside it. The methods
 * read, write, remove and accounts take the mutex and call load, which reads the key, opens the
 * sealed items and returns both as an Items value. write and remove then change the entries and
 * pass the value to store, which seals and rewrites the whole file. Nothing decrypted is cached
 * between calls. load, store and moveDamagedItemsAside do not lock, so they must run with the
 * mutex held.
 */
#include "os/foundation/Keychain.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace foundation {
namespace {

// Authenticated with the sealed items so that a sealed blob of another kind
// never opens as the keychain.
constexpr std::string_view kAdditionalData = "keychain-items-v1";
// AES-256.
constexpr size_t kKeySize = 32;

bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

struct Keychain::Items {
    // Empty when the key file is missing or not kKeySize bytes long. load returns it empty only
    // when asked not to create a key, and the entries are then empty too.
    Bytes key;
    // service -> account -> Base64 data; ordered so that a service lists its
    // accounts in the order they were first written.
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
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

namespace {

// Opens the sealed items into entries; the reason when they do not open.
std::string openSealedItems(const std::string& path, const Bytes& key, nlohmann::ordered_json& entries)
{
    FileError error;
    auto sealed = readFileContents(path, error);
    if (!sealed)
        return "they cannot be read: " + error.message;
    if (sealed->size() < kAesGcmIvSize)
        return "they are cut short";
    // store puts the IV in front of the sealed bytes; the size check above keeps this split in
    // range.
    Bytes iv(sealed->begin(), sealed->begin() + kAesGcmIvSize);
    Bytes body(sealed->begin() + kAesGcmIvSize, sealed->end());
    auto plain = aesGcmOpen(key, iv, body, kAdditionalData);
    if (!plain)
        return "they do not open with the key";
    // With exceptions off, a syntax error gives a discarded value, which is no object either, so
    // one test covers both.
    auto parsed = nlohmann::ordered_json::parse(plain->begin(), plain->end(), nullptr, false);
    if (!parsed.is_object())
        return "they are damaged";
    // Assigned only on full success: after a failure the caller's entries are still the empty
    // object that load continues with.
    entries = std::move(parsed);
    return {};
}

} // namespace

bool Keychain::moveDamagedItemsAside(const std::string& why) const
{
    const std::string dir = folder();
    const std::string aside = dir + "/" + kDamagedFileName;
    if (std::rename((dir + "/" + kItemsFileName).c_str(), aside.c_str()) != 0) {
        systemLog("Keychain ERROR: the stored items cannot be opened (" + why + ") nor moved aside: "
            + std::strerror(errno));
        return false;
    }
    systemLog("Keychain ERROR: the stored items cannot be opened (" + why + "); moved aside to " + aside
        + ", starting empty");
    return true;
}

std::optional<Keychain::Items> Keychain::load(bool createKey) const
{
    const std::string dir = folder();
    const std::string itemsPath = dir + "/" + kItemsFileName;
    const std::string keyPath = dir + "/" + kKeyFileName;
    FileError error;
    Items items;
    auto key = readFileContents(keyPath, error);
    if (!key && error.code != ENOENT) {
        // The key may come back (a permission or disk fault): keep the items.
        systemLog("Keychain ERROR: the key of the stored items cannot be read: " + error.message);
        return std::nullopt;
    }
    if (key && key->size() == kKeySize)
        items.key.assign(key->begin(), key->end());
    if (fileExists(itemsPath)) {
        const std::string why = items.key.empty() ? std::string("their key is missing or damaged")
                                                  : openSealedItems(itemsPath, items.key, items.entries);
        // Giving up when the move fails keeps a later store from overwriting items that could not
        // be opened. The move also comes before a new key is made, as the old items would not open
        // with that one.
        if (!why.empty() && !moveDamagedItemsAside(why))
            return std::nullopt;
    }
    if (!items.key.empty() || !createKey)
        return items;
    // The result of mkdir is ignored because the folder may already exist; if it could not be
    // made, writing the key fails.
    auto made = randomBytes(kKeySize);
    ::mkdir(dir.c_str(), 0700);
    // The key reaches the disk before anything is sealed with it. A stop in between leaves a key
    // without items, which the next load takes as an empty keychain.
    if (!made || !writeFileAtomically(keyPath, std::string(made->begin(), made->end()), error)) {
        systemLog("Keychain ERROR: cannot make a key: " + error.message);
        return std::nullopt;
    }
    items.key = std::move(*made);
    return items;
}

bool Keychain::store(const Items& items) const
{
    const std::string text = items.entries.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // GCM needs an IV that is not reused under the same key, so every store draws a fresh one.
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
    auto accounts = items->entries.find(std::string(service));
    if (accounts == items->entries.end() || !accounts->is_object())
        return std::nullopt;
    auto found = accounts->find(std::string(account));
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
    // operator[] adds a null for a new service, which the next check turns into an object.
    nlohmann::ordered_json& accounts = items->entries[std::string(service)];
    if (!accounts.is_object())
        accounts = nlohmann::ordered_json::object();
    accounts[std::string(account)] = base64Encode(data.data(), data.size());
    return store(*items);
}

bool Keychain::remove(std::string_view service, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    auto items = load(false);
    if (!items)
        return false;
    auto accounts = items->entries.find(std::string(service));
    // The erase happens inside this test: a count of 0 means nothing changed, so the file is not
    // rewritten. store is not reached without a key, since a missing key leaves no entries to
    // erase.
    if (accounts == items->entries.end() || !accounts->is_object() || accounts->erase(std::string(account)) == 0)
        return true;
    return store(*items);
}

std::vector<std::string> Keychain::accounts(std::string_view service) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    auto items = load(false);
    if (!items)
        return names;
    auto accounts = items->entries.find(std::string(service));
    if (accounts == items->entries.end() || !accounts->is_object())
        return names;
    for (auto it = accounts->begin(); it != accounts->end(); ++it)
        names.push_back(it.key());
    return names;
}

} // namespace foundation
