/*
 * Packs the arguments of a call into a JSON frame, sends it on the logged-in link and turns the
 * reply into records for the caller. Control runs through readRequest: it may hold the call while
 * a login is being restored, then sends the frame, records the outcome and picks succ or fail by
 * the reply's code. simpleRequest is the same path for calls that need no data back. Conversations
 * read from a reply also pass through applyLocalLastMessage before the caller sees them.
 * deleteMessages has the most order to keep, since it must match what the device holds with what
 * the service holds.
 */
#include "vendors/im/V2TIMManager.h"

#include "vendors/im/ImJsonRead.h"
#include "vendors/im/ImLocalStore.h"
#include "vendors/im/ImReplies.h"
#include "vendors/im/ImTransport.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"

#include <nlohmann/json.hpp>

#include <algorithm>

// The conversation, group and friend calls: each is one request whose reply
// the block reads. Every call is an "imCall" transcript line with its
// operation, the ids it names and the outcome code.

namespace vendors::im {

namespace {

// The ids of a request that the transcript names.
nlohmann::json callIds(const nlohmann::json& frame)
{
    // Starts as an object so that a frame with none of the keys, such as getJoinedGroupList's,
    // gives {} and not null.
    nlohmann::json ids = nlohmann::json::object();
    // Only these keys are copied, so draft text, join messages and kick reasons stay out of the
    // transcript. A getGroupMembersInfo frame, for example, gives its groupID and memberList. A
    // new request whose ids should be recorded must use one of these names or add its own here.
    for (const char* key : { "groupID", "userID", "receiver", "conversationID", "msgID", "msgIDList", "userIDList", "memberList" }) {
        if (frame.contains(key))
            ids[key] = frame[key];
    }
    return ids;
}

// A missing key, or one that is not an array, gives an empty list, so the caller's succ still runs
// and sees no records. Each array item yields one record, in the reply's order.
template<class Record>
std::vector<Record> replyRecords(const nlohmann::json& reply, const char* key)
{
    std::vector<Record> records;
    if (reply.contains(key) && reply[key].is_array()) {
        for (const auto& item : reply[key])
            records.push_back(Record::fromJson(item));
    }
    return records;
}

// Unlike replyRecords, this can return fewer entries than the reply has:
// V2TIMConversation::fromJson may refuse an item, and a refused one is skipped while the rest are
// kept.
std::vector<V2TIMConversation> replyConversations(const nlohmann::json& reply)
{
    std::vector<V2TIMConversation> list;
    if (reply.contains("conversationList") && reply["conversationList"].is_array()) {
        for (const auto& item : reply["conversationList"]) {
            if (std::optional<V2TIMConversation> conversation = V2TIMConversation::fromJson(item))
                list.push_back(std::move(*conversation));
        }
    }
    return list;
}

} // namespace

// Gives the file-local callIds a name that the class can use, so both record the same set of ids.
nlohmann::json V2TIMManager::transcriptIds(const nlohmann::json& frame)
{
    return callIds(frame);
}

// The common path of the calls here that talk to the service. Once a reply comes, exactly one of
// succ and fail is chosen, and either may be empty. A call that gets no link returns before the
// request, so it leaves no "imCall" line from here.
void V2TIMManager::readRequest(nlohmann::json frame, std::function<void(const nlohmann::json& reply)> succ,
    V2TIMFail fail)
{
    // The lambda copies the frame and both callbacks, because a held call is started again from
    // the top later, after this one has returned. The frame cannot be moved into it: when nothing
    // is held, the lines below still need it.
    if (holdWhileRestoring([this, frame, succ, fail] { readRequest(frame, succ, fail); }, fail,
            LinkWait::CurrentAttempt))
        return;
    // loggedInTransport is given fail along with the question; with no link, this method itself
    // calls neither callback.
    ImTransport* link = loggedInTransport(fail);
    if (!link)
        return;
    // Must be built before the request, since the frame is moved away on the next line and its op
    // and ids could not be read afterwards.
    nlohmann::json line = { { "op", frame["op"] }, { "ids", callIds(frame) } };
    // The lambda is mutable because it adds the code to its own captured copy of the line.
    link->request(std::move(frame), [line = std::move(line), succ, fail](const nlohmann::json& reply) mutable {
        const int code = imReplyCode(reply, kErrInvalidParameters);
        line["code"] = code;
        // Recorded before the callbacks run and for failures too, so the outcome of this call
        // stands ahead of anything a callback goes on to record.
        foundation::Transcript::shared().record("imCall", line);
        if (code != 0) {
            if (fail)
                fail(code, imReplyDesc(reply));
        } else if (succ) {
            succ(reply);
        }
    });
}

// Wraps succ even when it is empty, so readRequest sees a callback in either case and the check
// for an empty one is made here, when the reply arrives.
void V2TIMManager::simpleRequest(nlohmann::json frame, V2TIMSucc succ, V2TIMFail fail)
{
    readRequest(std::move(frame), [succ](const nlohmann::json&) {
        if (succ)
            succ();
    }, std::move(fail));
}

// Works in three steps: refuse if a send is on the wire, collect the ids the service knows, then
// delete on the device either at once or after the service has agreed. Given one message with no
// id, one with a local id and one with a service id, only the last goes into the request, while
// the device part covers all three.
void V2TIMManager::deleteMessages(const std::vector<V2TIMMessage>& messages, V2TIMSucc succ, V2TIMFail fail)
{
    // A send already on the wire cannot be called back: nothing is deleted.
    const auto anyOnTheWire = [this, messages] {
        return std::any_of(messages.begin(), messages.end(),
            [this](const V2TIMMessage& message) { return sendIsOnTheWire(message); });
    };
    if (anyOnTheWire()) {
        failLater(fail, kErrSdkMessageOnItsWay, kImMessageOnItsWayDesc);
        return;
    }
    // The part on the device: a send that has not left it ends, and a kept
    // copy goes, whichever copy of the message the caller holds.
    const auto deleteOnDevice = [this, messages] {
        for (const V2TIMMessage& message : messages) {
            cancelSend(message);
            forgetKeptCopy(message);
        }
    };
    nlohmann::json ids = nlohmann::json::array();
    for (const V2TIMMessage& message : messages) {
        // The service holds only what it stored, under its own ids.
        if (!message.msgID.empty() && !ImLocalStore::isLocalMessageId(message.msgID))
            ids.push_back(message.msgID);
    }
    // Nothing here needs the service, so no request is sent, no login is asked for and no
    // transcript line is written. An empty message list also ends here, as a success. Posting succ
    // to the main loop keeps it from running inside this call.
    if (ids.empty()) {
        deleteOnDevice();
        foundation::dispatchMainAsync([succ] {
            if (succ)
                succ();
        });
        return;
    }
    // With the service's part the device's waits for its answer, so a
    // delete that fails changes nothing; a send that went on the wire
    // meanwhile still goes, and the call fails.
    std::weak_ptr<bool> alive = m_alive;
    simpleRequest({ { "op", "deleteMessages" }, { "msgIDList", ids } },
        [alive, anyOnTheWire, deleteOnDevice, succ, fail] {
            // The lambdas captured this, so the manager must still exist before they are used. If
            // it is gone, neither callback is called.
            if (!alive.lock())
                return;
            // On this path the device keeps its part of the whole list, including messages that
            // are not being sent.
            if (anyOnTheWire()) {
                if (fail)
                    fail(kErrSdkMessageOnItsWay, kImMessageOnItsWayDesc);
                return;
            }
            deleteOnDevice();
            if (succ)
                succ();
        },
        std::move(fail));
}

void V2TIMManager::markC2CMessageAsRead(const std::string& userID, V2TIMSucc succ, V2TIMFail fail)
{
    // Shares its operation with markGroupMessageAsRead; the key, userID or groupID, tells the
    // service which kind of conversation is meant.
    simpleRequest({ { "op", "markAsRead" }, { "userID", userID } }, std::move(succ), std::move(fail));
}

void V2TIMManager::markGroupMessageAsRead(const std::string& groupID, V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "markAsRead" }, { "groupID", groupID } }, std::move(succ), std::move(fail));
}

// Reads one page. The nextSeq given to succ is what the caller passes in for the following page,
// until isFinished is true.
void V2TIMManager::getConversationList(uint64_t nextSeq, int count, V2TIMConversationPageSucc succ, V2TIMFail fail)
{
    readRequest({ { "op", "getConversationList" }, { "nextSeq", nextSeq }, { "count", count } },
        [this, succ](const nlohmann::json& reply) {
            std::vector<V2TIMConversation> conversations = replyConversations(reply);
            // Done before succ, so the caller gets conversations already adjusted to the messages
            // held on this device.
            for (V2TIMConversation& conversation : conversations)
                applyLocalLastMessage(conversation);
            if (succ)
                succ(conversations, static_cast<uint64_t>(imInt(reply, "nextSeq")), imBool(reply, "isFinished"));
        },
        std::move(fail));
}

void V2TIMManager::getConversation(const std::string& conversationID,
    std::function<void(const V2TIMConversation&)> succ, V2TIMFail fail)
{
    // A reply with code 0 can still end in fail here, when it has no readable conversation. The
    // transcript then shows code 0, because readRequest recorded the line before this block ran.
    // Both the block and readRequest need fail, so it is copied and not moved.
    readRequest({ { "op", "getConversation" }, { "conversationID", conversationID } },
        [this, succ, fail](const nlohmann::json& reply) {
            std::optional<V2TIMConversation> conversation
                = V2TIMConversation::fromJson(reply.value("conversation", nlohmann::json()));
            if (conversation)
                applyLocalLastMessage(*conversation);
            if (!conversation) {
                if (fail)
                    fail(kErrInvalidParameters, "the reply carries no conversation");
            } else if (succ) {
                succ(*conversation);
            }
        },
        fail);
}

void V2TIMManager::setConversationDraft(const std::string& conversationID, const std::string& draftText,
    V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "setConversationDraft" }, { "conversationID", conversationID }, { "draftText", draftText } },
        std::move(succ), std::move(fail));
}

void V2TIMManager::pinConversation(const std::string& conversationID, bool isPinned, V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "pinConversation" }, { "conversationID", conversationID }, { "isPinned", isPinned } },
        std::move(succ), std::move(fail));
}

void V2TIMManager::deleteConversation(const std::string& conversationID, V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "deleteConversation" }, { "conversationID", conversationID } }, std::move(succ),
        std::move(fail));
}

void V2TIMManager::getJoinedGroupList(std::function<void(const std::vector<V2TIMGroupInfo>&)> succ, V2TIMFail fail)
{
    readRequest({ { "op", "getJoinedGroupList" } },
        [succ](const nlohmann::json& reply) {
            if (succ)
                succ(replyRecords<V2TIMGroupInfo>(reply, "groupList"));
        },
        std::move(fail));
}

void V2TIMManager::getGroupsInfo(const std::vector<std::string>& groupIDList,
    std::function<void(const std::vector<V2TIMGroupInfoResult>&)> succ, V2TIMFail fail)
{
    readRequest({ { "op", "getGroupsInfo" }, { "groupIDList", groupIDList } },
        [succ](const nlohmann::json& reply) {
            std::vector<V2TIMGroupInfoResult> results;
            // Each group has its own result code, so succ means that the question was answered,
            // not that each group was found. An entry without "info" is kept and read from an
            // empty object, which leaves its code and message available to the caller.
            if (reply.contains("results") && reply["results"].is_array()) {
                for (const auto& item : reply["results"])
                    results.push_back({ static_cast<int32_t>(imInt(item, "resultCode")), imText(item, "resultMsg"),
                        V2TIMGroupInfo::fromJson(item.value("info", nlohmann::json::object())) });
            }
            if (succ)
                succ(results);
        },
        std::move(fail));
}

void V2TIMManager::setGroupInfo(const V2TIMGroupInfo& info, V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "setGroupInfo" }, { "groupID", info.groupID }, { "info", info.toJson() } },
        std::move(succ), std::move(fail));
}

void V2TIMManager::setGroupReceiveMessageOpt(const std::string& groupID, int32_t opt, V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "setGroupReceiveMessageOpt" }, { "groupID", groupID }, { "opt", opt } }, std::move(succ),
        std::move(fail));
}

void V2TIMManager::getGroupMemberList(const std::string& groupID, V2TIMGroupMemberFilter filter, uint64_t nextSeq,
    std::function<void(uint64_t, const std::vector<V2TIMGroupMemberFullInfo>&)> succ, V2TIMFail fail)
{
    // The filter travels as the number of its enum value, so renumbering the enum would change the
    // request. As with conversations, the nextSeq in the reply asks for the next page, but no
    // finished flag is passed on here.
    readRequest({ { "op", "getGroupMemberList" }, { "groupID", groupID }, { "filter", static_cast<int>(filter) },
                    { "nextSeq", nextSeq } },
        [succ](const nlohmann::json& reply) {
            if (succ)
                succ(static_cast<uint64_t>(imInt(reply, "nextSeq")),
                    replyRecords<V2TIMGroupMemberFullInfo>(reply, "memberList"));
        },
        std::move(fail));
}

void V2TIMManager::getGroupMembersInfo(const std::string& groupID, const std::vector<std::string>& memberList,
    std::function<void(const std::vector<V2TIMGroupMemberFullInfo>&)> succ, V2TIMFail fail)
{
    // The ids asked for go out under "memberList", and the records come back under the same key.
    readRequest({ { "op", "getGroupMembersInfo" }, { "groupID", groupID }, { "memberList", memberList } },
        [succ](const nlohmann::json& reply) {
            if (succ)
                succ(replyRecords<V2TIMGroupMemberFullInfo>(reply, "memberList"));
        },
        std::move(fail));
}

void V2TIMManager::joinGroup(const std::string& groupID, const std::string& message, V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "joinGroup" }, { "groupID", groupID }, { "message", message } }, std::move(succ),
        std::move(fail));
}

void V2TIMManager::quitGroup(const std::string& groupID, V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "quitGroup" }, { "groupID", groupID } }, std::move(succ), std::move(fail));
}

void V2TIMManager::kickGroupMember(const std::string& groupID, const std::vector<std::string>& memberList,
    const std::string& reason, V2TIMGroupMemberOperationResultListSucc succ, V2TIMFail fail)
{
    // The answer is one result per entry of resultList. A caller has to look through these even
    // after succ, since the overall code alone does not tell how each member fared.
    readRequest({ { "op", "kickGroupMember" }, { "groupID", groupID }, { "memberList", memberList },
                    { "reason", reason } },
        [succ](const nlohmann::json& reply) {
            if (succ)
                succ(replyRecords<V2TIMGroupMemberOperationResult>(reply, "resultList"));
        },
        std::move(fail));
}

void V2TIMManager::dismissGroup(const std::string& groupID, V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "dismissGroup" }, { "groupID", groupID } }, std::move(succ), std::move(fail));
}

void V2TIMManager::setGroupMemberRole(const std::string& groupID, const std::string& userID, uint32_t role,
    V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "setGroupMemberRole" }, { "groupID", groupID }, { "userID", userID }, { "role", role } },
        std::move(succ), std::move(fail));
}

void V2TIMManager::getGroupApplicationList(std::function<void(const V2TIMGroupApplicationResult&)> succ,
    V2TIMFail fail)
{
    readRequest({ { "op", "getGroupApplicationList" } },
        [succ](const nlohmann::json& reply) {
            V2TIMGroupApplicationResult result;
            result.applicationList = replyRecords<V2TIMGroupApplication>(reply, "applicationList");
            // Taken from the reply and not counted from the list, so the two numbers need not
            // agree.
            result.unreadCount = static_cast<uint64_t>(imInt(reply, "unreadCount"));
            if (succ)
                succ(result);
        },
        std::move(fail));
}

void V2TIMManager::acceptGroupApplication(const V2TIMGroupApplication& application, const std::string& reason,
    V2TIMSucc succ, V2TIMFail fail)
{
    // Accepting and refusing are one operation that differs in the accept flag. An application is
    // named by its group and the user who sent it; the other fields of the record are not sent.
    simpleRequest({ { "op", "answerGroupApplication" }, { "groupID", application.groupID },
                      { "userID", application.fromUser }, { "accept", true }, { "reason", reason } },
        std::move(succ), std::move(fail));
}

void V2TIMManager::refuseGroupApplication(const V2TIMGroupApplication& application, const std::string& reason,
    V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "answerGroupApplication" }, { "groupID", application.groupID },
                      { "userID", application.fromUser }, { "accept", false }, { "reason", reason } },
        std::move(succ), std::move(fail));
}

void V2TIMManager::getFriendList(std::function<void(const std::vector<V2TIMFriendInfo>&)> succ, V2TIMFail fail)
{
    readRequest({ { "op", "getFriendList" } },
        [succ](const nlohmann::json& reply) {
            if (succ)
                succ(replyRecords<V2TIMFriendInfo>(reply, "infoList"));
        },
        std::move(fail));
}

void V2TIMManager::getFriendsInfo(const std::vector<std::string>& userIDList,
    std::function<void(const std::vector<V2TIMFriendInfo>&)> succ, V2TIMFail fail)
{
    // The same operation as getFriendList, narrowed by userIDList. In the transcript the two
    // differ by that list in the ids.
    readRequest({ { "op", "getFriendList" }, { "userIDList", userIDList } },
        [succ](const nlohmann::json& reply) {
            if (succ)
                succ(replyRecords<V2TIMFriendInfo>(reply, "infoList"));
        },
        std::move(fail));
}

} // namespace vendors::im
