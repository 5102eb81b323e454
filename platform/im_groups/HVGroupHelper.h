#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The group changes the platform server must agree to before the IM group
// changes: each operation first records the change on the server and only
// when the server agrees makes the IM call. The completion gets true only
// when both steps succeeded, and is called once (never for join and apply
// without a bound phone, which show the binding alert instead). A failed IM
// call shows the IM kit's error toast; the server keeps what it recorded
// (there is no rollback). Every operation needs a logged-in user record,
// else it completes with false and sends nothing. Completions may be null.
// Class methods only; main thread; completions run on the main queue.
class HVGroupHelper {
public:
    using Completion = std::function<void(bool succeeded)>;

    // The reason the IM service keeps with a removal.
    static constexpr const char* kKickReason = "违规移出群聊";
    // The binding alert's messages: joining (and applying), and creating.
    static constexpr const char* kJoinPhoneMessage = "进入群聊需要绑定手机号,您尚未绑定手机号, 是否立即绑定?";
    static constexpr const char* kCreatePhoneMessage = "创建群聊需要绑定手机号,您尚未绑定手机号, 是否立即绑定?";

    static void updateGroupName(const std::string& name, const std::string& groupId, Completion completion);
    // Binds the group to the game (none sends "gid" "0"); "groupdata" is
    // written as groupDataFor says.
    static void updateGroupBindGame(const std::optional<std::string>& gameId, const std::string& groupId,
        Completion completion);
    // The IM join option goes through unchanged; the server hears
    // "FreeAccess" for 2 and "NeedPermission" for any other value.
    static void updateGroupAddOpt(int64_t addOpt, const std::string& groupId, Completion completion);
    static void deleteGroup(const std::string& groupId, Completion completion);
    static void joinGroup(const std::string& groupId, Completion completion);
    // Joins with a request message; for a group that needs approval the
    // IM success means the request reached its managers.
    static void applyGroup(const std::string& groupId, const std::string& applyMsg, Completion completion);
    static void quitGroup(const std::string& groupId, Completion completion);
    // Removes the member (the server hears the member's id with "kicking");
    // true only when the IM call reports that member removed, false without
    // a toast for any other result list.
    static void kinckMemberAtGroup(const std::string& groupId, const std::string& userId, Completion completion);
    // Records a user's status in a group ("join", "apply", "quit",
    // "kicking"); the completion gets the server's success flag, false on a
    // transport failure. Sent as it is, without a login check.
    static void updateUserStatusAtGroup(const std::string& groupId, const std::string& userId,
        const std::string& type, Completion completion);

    // The "groupdata" bytes for a binding: empty for no game id or the empty
    // text, else {"bindGameId", "bindGameName": the running game's name or
    // ""} as compact JSON.
    static std::string groupDataFor(const std::optional<std::string>& gameId);

    // True when the logged-in user has a bound phone (not missing, empty or
    // white space); otherwise shows the "温馨提示" alert with the message on
    // the top visible window, whose "立即绑定" pushes the phone-binding page
    // (style 0) onto the panel navigator, and answers false.
    static bool checkBindPhone(const std::string& message);
    // The same test without the alert.
    static bool hasBoundPhone();

private:
    // Join and apply: the login check, the phone gate, the status type on
    // the server, then the IM join with the message.
    static void enterGroup(const std::string& groupId, const std::string& message, const std::string& type,
        const Completion& completion);
};
