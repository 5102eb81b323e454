#pragma once

#include "os/foundation/Crypto.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The keychain: small secret items, each found by a service and an account
// name. The items live in one file, sealed with AES-256-GCM under a random
// key that is kept in a second file beside it; both files are 0600 in the
// folder "Keychain" of the sandbox's Library (or in the folder given). Every
// call reads the files again, so a new process (or a second Keychain on the
// same folder) sees what an earlier one saved. Callable from any thread.
//
// When the items file exists but cannot be opened (its key file is missing or
// is not the one it was sealed with, or the file is damaged), it is moved
// aside as "items.damaged" (replacing an older one) with an error line in the
// system log, and the keychain starts empty: the app keeps working, and the
// sealed items stay on disk for whoever can still open them.
class Keychain {
public:
    // The app's keychain, in the Library folder of the sandbox home of the
    // moment of each call.
    static Keychain& shared();

    // A keychain in the sandbox's Library (folder empty) or in folder.
    explicit Keychain(std::string folder = {});
    Keychain(const Keychain&) = delete;
    Keychain& operator=(const Keychain&) = delete;

    // The item's data, or nullopt when there is none or the items cannot be
    // read.
    [[nodiscard]] std::optional<Bytes> read(std::string_view service, std::string_view account) const;
    // Adds or replaces the item; false (and a log line) when it cannot be
    // stored.
    [[nodiscard]] bool write(std::string_view service, std::string_view account, const Bytes& data);
    // Deletes the item; true when there is none afterwards.
    bool remove(std::string_view service, std::string_view account);
    // The accounts of the service's items in the order they were first
    // written (replacing an item keeps its place); empty when there are none
    // or the items cannot be read.
    [[nodiscard]] std::vector<std::string> accounts(std::string_view service) const;

    static constexpr const char* kItemsFileName = "items";
    static constexpr const char* kKeyFileName = "key";
    static constexpr const char* kDamagedFileName = "items.damaged";
    // The folder of the items and key files.
    std::string folder() const;

private:
    struct Items;
    // The items on disk; nullopt when they exist but cannot be opened.
    std::optional<Items> load(bool createKey) const;
    // Moves the items file aside; false when it stays in the way.
    bool moveDamagedItemsAside(const std::string& why) const;
    bool store(const Items& items) const;

    const std::string m_folder;
    mutable std::mutex m_mutex;
};

} // namespace foundation
