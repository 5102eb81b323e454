#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin {

class ImService;

// The chat tools' red packets and system notices on the stand-in platform,
// read from the scenario's "chatTools":
//
//   {"chatTools": {"logPageSize": 10,
//                  "packets": [{"id": "pk1", "groupId": "@GAME#1001_1",
//                               "method": 0,          // 0 luck, 1 even, 2 exclusive
//                               "money": 100, "num": 10,
//                               "bless_text": "…", "username": "…", "avatar": "…",
//                               "create_time": 1767225600,
//                               "toUser": "502",      // the one receiver of an exclusive packet
//                               "shares": [30, 5, …],  // optional: the shares in order
//                               "logList": [{"userId", "username", "avatar",
//                                            "money", "create_time"}]}]}}
//
// Shares: "shares" when given; otherwise an even packet splits the money
// equally (the last share takes the remainder), a luck packet in uneven
// shares that depend only on the packet id, and an exclusive packet is one
// share of the whole money. "logList" holds the takes made before the run.
//
// "v1/ChatTools/takePacketsInfo" {"userId", "packetsId"} answers
// {"isReceive", "isLog": 1, "isAllReceive"}: isReceive 1 when the user took a
// share, 2 when an exclusive packet is for somebody else, else 0.
// "v1/ChatTools/takePackets" {"groupId", "userId", "packetsId", "imei"} gives
// the user the next share: {"isReceive": 1, "money"}; a user takes at most
// one share, only the receiver takes an exclusive packet, and a used-up
// packet gives nothing: {"isReceive": 0}. "v1/ChatTools/packets"
// {"groupId", "userId", "packetsId", "page"} answers the packet with
// "receive_num" and "rest_money" (the shares and coins left), the "page"
// (from 1) of its takes in the order made, "logPageSize" a page, and
// "myReceive" when the user took a share. An unknown packet, or one of
// another group, gets code 400 "福包不存在".
//
// "v1/ChatTools/sendSystemNotice" {"groupId", "content", "toUser"} pushes
// "content" as the group's REST custom data through the IM push given to
// the model: to every member, or only to "toUser" when that is not empty.
// Without an IM service the notice is answered and dropped. Takers' names
// and avatars come from the scenario's login users ("nicename", then
// "username"; "avatar"), else the user id. Without the section the model
// answers nothing but the notices.
//
// Groups, answered only with the IM service given (setImService), whose
// groups the answers read live:
//   "v1/ChatTools/updateGroup" {"userId", "groupId", and "name", "gid" or
//     "applyJoinOption"}: the owner or an admin of the group changes it;
//   "v1/ChatTools/deleteGroup" {"uid", "groupId", "userId"}: only the owner,
//     named as both, dismisses it;
//   "v1/ChatTools/updateUser" {"userId", "groupId", "type"}: records a
//     user's status in a group: "join" and "apply" (not for a member, nor
//     into a group that takes nobody), "quit" (members only) and "kicking"
//     (the removed member; the IM call then tells whether it was one);
//   "v1/ChatTools/searchGroup" {"userId", "gameId", "page", "keyword"}: the
//     groups whose name holds the keyword, "searchPageSize" (of "chatTools",
//     10 when absent) a page from page 1, as {"list": [{"GroupId", "Name",
//     "FaceUrl", "MemberCount", "applyJoinOption", "status"}]}; the status
//     is the asking user's: "exists" for a member, "kicking" after a
//     removal, "apply" while a request waits, else "add";
//   "v1/ChatTools/customGroup" {"file": "data:image/jpeg;base64,…" (lines
//     may be broken by CR LF), "userId", "gameId", "name", "introduction"}:
//     a new IM group "@USER#<n>" owned by the user, anyone may ask to join
//     with approval, its avatar the decoded picture served by the IM
//     service; answers {"GroupId"}.
//   "v1/ChatTools/searchUser" {"keyword", "groupId", "page"}: the members of
//     the group whose user id or IM nickname holds the keyword, in member
//     order, "searchPageSize" a page from page 1, as {"list": [user id...]};
//     an unknown group or an empty keyword lists nobody.
// The IM side of each change is the client's own call; the model only
// agrees or refuses (code 400 with a reason).
//
// Announcements (PlatformChatToolsNotices.cpp), with or without the IM
// service: "v1/ChatTools/noticeList" {"groupId", "page"} answers
// {"list": [...]} with "noticePageSize" (10 when absent) of the group's
// announcements a page, from page 1, as "chatTools" "notices" lists them:
//   {"notices": {"@GAME#1001_1": [{"id", "title", "content", "nickname",
//                                  "create_time", "url", "canMove"}]}}
//
// Not thread-safe: the service calls it under its lock.
class PlatformChatToolsModel {
public:
    // Pushes data as the group's REST custom data to its members, or to
    // toUser alone when not empty; false when the group is unknown.
    using GroupCustomDataPush
        = std::function<bool(const std::string& groupId, const std::string& data, const std::string& toUser)>;

    explicit PlatformChatToolsModel(const nlohmann::json& scenario);

    void setGroupCustomDataPush(GroupCustomDataPush push) { m_push = std::move(push); }
    void setImService(std::shared_ptr<ImService> service) { m_im = std::move(service); }

    // The reply envelope for a request the model answers; none otherwise.
    // host is the address the client reached ("127.0.0.1:PORT"), under which
    // a created group's avatar is served.
    [[nodiscard]] std::optional<nlohmann::json> answer(const std::string& path,
        const nlohmann::ordered_json& parameters, const std::string& host = {});

    static constexpr int64_t kDefaultLogPageSize = 10;
    static constexpr int64_t kDefaultSearchPageSize = 10;
    static constexpr int64_t kDefaultNoticePageSize = 10;

private:
    nlohmann::json packetStatus(const nlohmann::json& packet, const std::string& user) const;
    nlohmann::json takePacket(nlohmann::json& packet, const std::string& user);
    nlohmann::json packetPage(const nlohmann::json& packet, const std::string& user, int64_t page) const;
    nlohmann::json systemNotice(const nlohmann::ordered_json& parameters);
    nlohmann::json* packetWithId(const std::string& id);
    // The shares of the packet in the order they are taken.
    static std::vector<int64_t> sharesOf(const nlohmann::json& packet);
    nlohmann::json takerRecord(const std::string& user) const;
    // The group paths (PlatformChatToolsGroups.cpp); none for other paths.
    std::optional<nlohmann::json> answerGroup(const std::string& path, const nlohmann::json& request,
        const std::string& host);
    nlohmann::json updateGroup(const nlohmann::json& request) const;
    nlohmann::json deleteGroup(const nlohmann::json& request) const;
    nlohmann::json updateUser(const nlohmann::json& request);
    nlohmann::json searchGroup(const nlohmann::json& request) const;
    nlohmann::json customGroup(const nlohmann::json& request, const std::string& host);
    std::string statusOf(const nlohmann::json& group, const std::string& user) const;
    nlohmann::json searchUser(const nlohmann::json& request) const;
    nlohmann::json noticeList(const nlohmann::json& request) const;

    bool m_enabled = false;
    nlohmann::json m_packets = nlohmann::json::array();
    nlohmann::json m_users = nlohmann::json::array();
    int64_t m_logPageSize = kDefaultLogPageSize;
    int64_t m_nextLogId = 1;
    GroupCustomDataPush m_push;
    std::shared_ptr<ImService> m_im;
    int64_t m_searchPageSize = kDefaultSearchPageSize;
    int64_t m_noticePageSize = kDefaultNoticePageSize;
    nlohmann::json m_notices = nlohmann::json::object();
    int64_t m_nextCustomGroup = 1;
    // The last status recorded per user, then per group.
    std::map<std::string, std::map<std::string, std::string>> m_statuses;
};

} // namespace standin
