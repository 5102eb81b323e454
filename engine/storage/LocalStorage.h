#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

class StringMap;

// A game's localStorage: key-value texts that outlive the process, kept apart
// per game identification. Two stores implement it: an SQLite database file
// (SqliteStorage, when the start option "localStorageDb" names one) and a
// platform user-defaults suite named after the identification
// (UserDefaultsStorage).
//
// The runtime opens the storage once per game start and closes it when the
// game stops; in between, exactly one store is current, and with it the
// game's sessionStorage map. Failures are logged at ERROR; an item the store
// refuses keeps its old value, and setItem tells the caller, who throws the
// browser's QuotaExceededError. A store may write its changes later (see
// writeFrameChanges), but never loses one it did not refuse before it closes
// or the disk fails.
//
// Threads: everything here, the static functions included, runs on the script
// (main) thread; there is no lock.
class LocalStorage {
public:
    virtual ~LocalStorage() = default;
    LocalStorage(const LocalStorage&) = delete;
    LocalStorage& operator=(const LocalStorage&) = delete;

    // A text describing the stored keys, for the script. The database store
    // answers the compact JSON {"limitSize":10240,"currentSize":<KiB>,
    // "keys":[...]}; the user-defaults store cannot list its keys and answers
    // the empty text.
    [[nodiscard]] virtual std::string getItemKeyList() = 0;
    // Stores or replaces the value under the key. False when it cannot be
    // stored (a full disk, a store that keeps nothing): the key then keeps
    // its old value.
    virtual bool setItem(const std::string& key, const std::string& value) = 0;
    // The value stored under the key; nullopt when the key is missing.
    [[nodiscard]] virtual std::optional<std::string> getItem(const std::string& key) = 0;
    virtual void removeItem(const std::string& key) = 0;
    virtual void clear() = 0;

    // Hands the changes made since the last call to the store's background
    // writer; the runtime calls it once a frame. A store that writes each
    // change as it is made has nothing to do.
    virtual void writeFrameChanges() {}
    // Writes every change made so far before it returns: on pause, and on
    // close (the store's destructor). False when the disk did not take them.
    virtual bool writeChangesNow() { return true; }

    // Starts the storage of a game run. Finds the game's identification
    // (identification()), makes that identification's sessionStorage map the
    // current one (creating it the first time; it is then kept for the life
    // of the process), closes the current store, if any, and opens the new
    // one: the database at the option "localStorageDb" (a path relative to
    // the work directory; one that is absolute, holds a ".." component or a
    // NUL, or is empty, is refused with an ERROR log and gives a store that
    // keeps nothing), else the user-defaults suite of the identification.
    // `entryUrl` is the game's entry URL, empty in runtime mode 1. Returns
    // the new current store, owned by this class until close().
    static LocalStorage* open(std::string_view entryUrl);

    // Ends the game run's storage: deletes the current store and forgets the
    // current sessionStorage map (the map itself is kept for a later open of
    // the same identification). Nothing happens when nothing is open.
    static void close();

    // The current store and sessionStorage map; null while no game runs.
    // Owned by this class; valid until the next open() or close().
    [[nodiscard]] static LocalStorage* current();
    [[nodiscard]] static StringMap* currentSessionStorage();

    // writeFrameChanges() and writeChangesNow() of the current store; nothing
    // happens while none is open.
    static void writeCurrentFrameChanges();
    static void writeCurrentChangesNow();

    // The game's identification: in runtime modes 1 and 2 (the option
    // "runtime.mode") the option "wx.identification", else the host of the
    // entry URL as the URL parser gives it, lower-cased. In mode 2 without
    // that option the game's package stands for its site: "package-" and the
    // MD5 in hex of the package's absolute path (setEntryPackagePath), so
    // each package keeps a store of its own. Empty when there is none (no
    // option, or an entry URL without a scheme or host).
    [[nodiscard]] static std::string identification(std::string_view entryUrl);

    // The zip package a runtime mode 2 game runs from, as the start options
    // named it; the player sets it before the game starts. Main thread.
    static void setEntryPackagePath(std::string_view path);

protected:
    LocalStorage() = default;
};

} // namespace ostrel
