#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace vendors::im {

// What an IM client keeps on the device for one user: the local integers
// set on messages and the messages inserted locally, which are never sent.
// One SQLite file per user under the Library folder's "im", named by the hex
// of the user's id so that no id can name a path. Main thread.
class ImLocalStore {
public:
    // Opens (creating) the user's file; isOpen() says whether that worked.
    // Inserted messages have ids of their own, which cannot meet the
    // service's ("msg-<n>"): this prefix, their time and a number.
    static constexpr const char* kMessageIdPrefix = "local-";
    // Whether id is one of those (a message the service never had).
    static bool isLocalMessageId(const std::string& id) { return id.rfind(kMessageIdPrefix, 0) == 0; }
    // The key, true in a kept message object, of a message that was to be
    // sent and failed.
    static constexpr const char* kSendFailedKey = "sendFailed";

    explicit ImLocalStore(const std::string& userId);
    ~ImLocalStore();
    ImLocalStore(const ImLocalStore&) = delete;
    ImLocalStore& operator=(const ImLocalStore&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // The file of a user's store.
    static std::string pathFor(const std::string& userId);

    bool setLocalCustomInt(const std::string& msgID, int32_t value);
    // Every message's local integer that was set, by message id.
    std::map<std::string, int32_t> localCustomInts() const;

    // Keeps a message object of a conversation ("group:<id>" or
    // "c2c:<id>"); false when it cannot be written.
    bool insertMessage(const std::string& conversation, const nlohmann::json& message);
    // The conversation's inserted message objects, in the order inserted.
    std::vector<nlohmann::json> messagesOf(const std::string& conversation) const;
    // Forgets the inserted message with that id ("msgID"); true when none is
    // left, whether or not there was one.
    bool removeMessage(const std::string& msgID);
    // Forgets every inserted message whose "localKey" is that key; true when
    // none is left.
    bool removeMessagesWithKey(const std::string& localKey);

private:
    bool removeMessagesWhere(const char* jsonPath, const std::string& value);

    sqlite3* m_db = nullptr;
};

} // namespace vendors::im
