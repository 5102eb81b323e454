#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the chat itself confirms of a sender before a message cell shows the
// badges that claim power: the sender's current role in the group, from the
// IM SDK, and whether the platform's administrator check says YES. A badge
// that a sending client writes into its messages is only a claim; the cell
// shows the role badge when the claim equals the confirmed role, and the
// manager tag when the confirmed check says YES.
//
// One per chat. The first question about a sender starts both look-ups; the
// answers are kept for the chat's life. Callers waiting for a sender are
// told once when an answer about that sender arrives, so they can show it.
// Main thread; the look-ups' answers come on the main queue.
class SenderBadgeCheck : public std::enable_shared_from_this<SenderBadgeCheck> {
public:
    // groupID: the chat's group; empty for a one-to-one chat, where no
    // sender has a group role.
    static std::shared_ptr<SenderBadgeCheck> create(std::string groupID);

    const std::string& groupID() const { return m_groupID; }

    // The sender's confirmed group role (200, 300, 400; 0 when the IM SDK
    // has no member record or the look-up failed); nullopt while it is asked
    // or before the first question.
    std::optional<uint32_t> confirmedRole(const std::string& sender) const;
    // The platform's administrator answer for the sender; nullopt while it
    // is asked (it stays so when the platform gives no answer).
    std::optional<bool> confirmedAdministrator(const std::string& sender) const;

    // Starts the look-ups about the sender unless done before. An empty
    // sender is never looked up.
    void check(const std::string& sender);
    // Calls answered once, when the next answer about the sender arrives.
    void whenAnswered(const std::string& sender, std::function<void()> answered);

private:
    explicit SenderBadgeCheck(std::string groupID);
    void tellWaiting(const std::string& sender);

    std::string m_groupID;
    std::map<std::string, bool> m_asked;
    std::map<std::string, uint32_t> m_roles;
    std::map<std::string, bool> m_administrators;
    std::map<std::string, std::vector<std::function<void()>>> m_waiting;
};
