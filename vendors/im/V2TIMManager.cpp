/*
 * Runs the IM client's session over one ImTransport: login and logout, logging in again after a
 * lost link, message history, locally kept messages and the own profile. initSDK has to succeed
 * first, and the work belongs on the main thread, as the transport does. A call such as
 * requestHistory or setSelfInfo first asks holdWhileRestoring, which parks or fails it while the
 * link is being restored, and then loggedInTransport, which gives the transport or answers the
 * fail block. m_loginGeneration rises with each login, logout and reset, so that a late relogin
 * answer is dropped. The logged-in user's ImLocalStore holds messages the service does not have,
 * and requestHistory merges them into its pages.
 */
#include "vendors/im/V2TIMManager.h"

#include "vendors/im/ImLocalStore.h"
#include "vendors/im/ImReplies.h"
#include "vendors/im/ImTransport.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Settings.h"
#include "os/foundation/Transcript.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

namespace vendors::im {

namespace {

int codeOf(const nlohmann::json& reply)
{
    return imReplyCode(reply, V2TIMManager::kErrInvalidParameters);
}

std::string descOf(const nlohmann::json& reply)
{
    return imReplyDesc(reply);
}

// A message the local store keeps: inserted locally, or one that failed to
// be sent.
std::optional<V2TIMMessage> keptMessage(const nlohmann::json& item)
{
    std::optional<V2TIMMessage> message = V2TIMMessage::fromStoredJson(item);
    if (message) {
        // keepFailedMessage sets this key; insertGroupMessageToLocalStorage does not, so its
        // messages fall to the default and read back as locally imported.
        message->status = item.value(ImLocalStore::kSendFailedKey, false) ? V2TIM_MSG_STATUS_SEND_FAIL
                                                                        : V2TIM_MSG_STATUS_LOCAL_IMPORTED;
    }
    return message;
}

// A bound in seconds of the settings (a number, or its text from a command
// line), as milliseconds; the fallback when it is missing or unreadable, and
// zero (no bound) when it is zero or less.
std::chrono::milliseconds boundSetting(const char* key, double fallbackSeconds)
{
    const nlohmann::json value = foundation::Settings::shared().objectForKey(key);
    double seconds = fallbackSeconds;
    if (value.is_number()) {
        seconds = value.get<double>();
    } else if (value.is_string()) {
        try {
            size_t used = 0;
            const std::string text = value.get<std::string>();
            const double parsed = std::stod(text, &used);
            // The whole text has to be a number: "2.5" gives 2.5 seconds, while "30s" parses as 30
            // with one character left over and so keeps the fallback.
            if (used == text.size())
                seconds = parsed;
        } catch (const std::exception&) {
            // An unreadable value keeps the fallback.
        }
    }
    // Written as a negation so that a NaN, for which every comparison is false, also ends up as no
    // bound.
    if (!(seconds > 0))
        return std::chrono::milliseconds(0);
    // The cap of 86400 seconds (one day) keeps the cast in range even for a huge or infinite
    // setting. A setting of 2.5 becomes 2500 ms.
    return std::chrono::milliseconds(static_cast<int64_t>(std::min(seconds, 86400.0) * 1000));
}

// Calls succ on a zero code, fail with the code and description otherwise.
void finish(const nlohmann::json& reply, const V2TIMSucc& succ, const V2TIMFail& fail)
{
    const int code = codeOf(reply);
    if (code == 0) {
        if (succ)
            succ();
    } else if (fail) {
        fail(code, descOf(reply));
    }
}

// Ignores null and a listener already in the list, so a listener added twice is still called once
// per event and one removal is enough.
template<class Listener>
void addTo(std::vector<Listener*>& listeners, Listener* listener)
{
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

// Removing a listener that was not added changes nothing. The list holds plain pointers and does
// not own them, so a listener has to be removed before it is destroyed.
template<class Listener>
void removeFrom(std::vector<Listener*>& listeners, Listener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

} // namespace

V2TIMManager::V2TIMManager() = default;
V2TIMManager::~V2TIMManager() = default;

V2TIMManager& V2TIMManager::sharedInstance()
{
    static V2TIMManager manager;
    return manager;
}

// Brings the shared instance back to its state before initSDK. The transport is closed before it
// is released, which fails its waiting completions; held calls are dropped without an answer.
// Raising the generation turns a relogin answer or retry timer still under way into a no-op.
void V2TIMManager::resetForTesting()
{
    V2TIMManager& manager = sharedInstance();
    if (manager.m_transport)
        manager.m_transport->close();
    manager.m_initialized = false;
    manager.m_sdkAppID = 0;
    manager.m_serviceUrl.clear();
    manager.m_transport.reset();
    manager.m_loginUser.clear();
    manager.m_loginSig.clear();
    manager.m_selfNickName.clear();
    manager.m_selfFaceURL.clear();
    ++manager.m_loginGeneration;
    manager.m_relogging = false;
    manager.m_restoringLink = false;
    manager.m_heldCalls.clear();
    manager.m_sendsUnderWay.clear();
    manager.m_store.reset();
    manager.m_sdkListeners.clear();
    manager.m_messageListeners.clear();
    manager.m_groupListeners.clear();
    manager.m_conversationListeners.clear();
    manager.m_friendListeners.clear();
    manager.m_signalingListeners.clear();
    manager.m_simpleListeners.clear();
}

// A second call succeeds without reading the settings again. Without a service URL nothing is
// marked as initialized, so the call can be repeated once the setting is there.
bool V2TIMManager::initSDK(int32_t sdkAppID, const V2TIMSDKConfig&)
{
    if (m_initialized)
        return true;
    m_serviceUrl = foundation::Settings::shared().stringForKey("im.serviceUrl");
    if (m_serviceUrl.empty())
        return false;
    // Both bounds have to be known before the first transport() call, which hands them to the
    // ImTransport it creates.
    m_replyBound = boundSetting(kReplyTimeoutSetting, kDefaultReplyTimeoutSeconds);
    m_keepAliveBound = boundSetting(kKeepAliveSetting, kDefaultKeepAliveSeconds);
    m_sdkAppID = sdkAppID;
    m_initialized = true;
    return true;
}

void V2TIMManager::addSDKListener(V2TIMSDKListener* listener)
{
    if (listener && std::find(m_sdkListeners.begin(), m_sdkListeners.end(), listener) == m_sdkListeners.end())
        m_sdkListeners.push_back(listener);
}

void V2TIMManager::removeSDKListener(V2TIMSDKListener* listener)
{
    removeFrom(m_sdkListeners, listener);
}

void V2TIMManager::addAdvancedMsgListener(V2TIMAdvancedMsgListener* listener)
{
    if (listener && std::find(m_messageListeners.begin(), m_messageListeners.end(), listener) == m_messageListeners.end())
        m_messageListeners.push_back(listener);
}

void V2TIMManager::removeAdvancedMsgListener(V2TIMAdvancedMsgListener* listener)
{
    removeFrom(m_messageListeners, listener);
}

void V2TIMManager::addGroupListener(V2TIMGroupListener* listener)
{
    addTo(m_groupListeners, listener);
}

void V2TIMManager::removeGroupListener(V2TIMGroupListener* listener)
{
    removeFrom(m_groupListeners, listener);
}

void V2TIMManager::addConversationListener(V2TIMConversationListener* listener)
{
    addTo(m_conversationListeners, listener);
}

void V2TIMManager::removeConversationListener(V2TIMConversationListener* listener)
{
    removeFrom(m_conversationListeners, listener);
}

void V2TIMManager::addFriendListener(V2TIMFriendshipListener* listener)
{
    addTo(m_friendListeners, listener);
}

void V2TIMManager::removeFriendListener(V2TIMFriendshipListener* listener)
{
    removeFrom(m_friendListeners, listener);
}

void V2TIMManager::addSignalingListener(V2TIMSignalingListener* listener)
{
    addTo(m_signalingListeners, listener);
}

void V2TIMManager::removeSignalingListener(V2TIMSignalingListener* listener)
{
    removeFrom(m_signalingListeners, listener);
}

void V2TIMManager::addSimpleMsgListener(V2TIMSimpleMsgListener* listener)
{
    addTo(m_simpleListeners, listener);
}

void V2TIMManager::removeSimpleMsgListener(V2TIMSimpleMsgListener* listener)
{
    removeFrom(m_simpleListeners, listener);
}

// Gives null before initSDK. The transport is made at the first use and then kept, so the URL and
// bounds it was made with hold until a reset.
ImTransport* V2TIMManager::transport()
{
    if (!m_initialized)
        return nullptr;
    if (!m_transport) {
        m_transport = std::make_shared<ImTransport>(
            m_serviceUrl, ImTransport::Bounds { m_replyBound, m_keepAliveBound });
        m_transport->setEventHandler([this](const nlohmann::json& event) { handleEvent(event); });
    }
    return m_transport.get();
}

// Posts the failure to the main queue, so that a caller's fail block does not run before the call
// that failed has returned. A null fail is allowed.
void V2TIMManager::failLater(const V2TIMFail& fail, int code, std::string desc)
{
    foundation::dispatchMainAsync([fail, code, desc = std::move(desc)] {
        if (fail)
            fail(code, desc);
    });
}

// Asks for the transport directly and not through loggedInTransport, which would refuse while
// nobody is logged in or the link is being restored. The session changes only when the reply has a
// zero code; a refused login leaves the previous user's state as it is.
void V2TIMManager::login(const std::string& userID, const std::string& userSig, V2TIMSucc succ, V2TIMFail fail)
{
    ImTransport* link = transport();
    if (!link || userID.empty()) {
        if (link)
            failLater(fail, kErrInvalidParameters, "empty user id");
        else
            failLater(fail, kErrSdkNotInitialized, "sdk not initialized");
        return;
    }
    link->request({ { "op", "login" }, { "userId", userID }, { "userSig", userSig } },
        [this, userID, userSig, succ, fail](const nlohmann::json& reply) {
            const int code = codeOf(reply);
            // Logging in again as the same user keeps the held calls and the store. For another
            // user the old calls and sends have to end before m_loginUser and m_store change,
            // because keepFailedMessage writes to the current store and would put the old user's
            // messages into the new user's.
            if (code == 0 && m_loginUser != userID) {
                // What the previous user left waiting is not sent as this one.
                failHeldCalls(kErrSdkNotLoggedIn, "not logged in", true);
                endSendsUnderWay(kErrSdkNotLoggedIn, "not logged in");
                m_loginUser = userID;
                m_store = std::make_unique<ImLocalStore>(userID);
            }
            if (code == 0) {
                readSelfProfile();
                m_loginSig = userSig;
                // From here on an answer or retry timer of an earlier relogin no longer matches
                // the generation and is ignored. The flags it would have cleared are cleared here
                // instead.
                ++m_loginGeneration;
                m_relogging = false;
                m_restoringLink = false;
                m_reloginDelay = std::chrono::milliseconds(0);
                // Comes after m_restoringLink was cleared; otherwise each resumed call would find
                // the link still restoring and be held again. The waiting calls go out before succ
                // runs, so they precede what succ asks for.
                resumeHeldCalls();
            }
            // The signature is a credential: the line names only the user.
            foundation::Transcript::shared().record("imLogin", { { "userId", userID }, { "code", code } });
            finish(reply, succ, fail);
        });
}

// Ends the session at once, without waiting for the service: calls that need a login fail from
// here on, even if the logout request itself fails later.
void V2TIMManager::logout(V2TIMSucc succ, V2TIMFail fail)
{
    ImTransport* link = transport();
    if (!link) {
        failLater(fail, kErrSdkNotInitialized, "sdk not initialized");
        return;
    }
    m_loginUser.clear();
    m_loginSig.clear();
    m_selfNickName.clear();
    m_selfFaceURL.clear();
    ++m_loginGeneration;
    m_relogging = false;
    m_restoringLink = false;
    failHeldCalls(kErrSdkNotLoggedIn, "not logged in", true);
    // A message still uploading stays kept, failed, as a held one does.
    endSendsUnderWay(kErrSdkNotLoggedIn, "not logged in");
    // The store goes only after the held calls and sends were ended, since keepFailedMessage does
    // nothing without a store and their messages would be lost.
    m_store.reset();
    link->request({ { "op", "logout" } }, [succ, fail](const nlohmann::json& reply) { finish(reply, succ, fail); });
}

// Logs the kept user in again with the kept signature. One attempt runs at a time, guarded by
// m_relogging. Its answer leads one of three ways: success resumes what waited, a refusal by the
// service ends the restoring, and a network failure or timeout plans the next attempt.
void V2TIMManager::relogin()
{
    ImTransport* link = transport();
    if (!link || m_relogging)
        return;
    m_relogging = true;
    const uint64_t generation = m_loginGeneration;
    std::weak_ptr<bool> alive = m_alive;
    link->request({ { "op", "login" }, { "userId", m_loginUser }, { "userSig", m_loginSig } },
        [this, alive, generation](const nlohmann::json& reply) {
            // The weak pointer is tested first, since the members may be read only while the
            // manager exists. On a newer generation, m_relogging belongs to the later session and
            // is left alone.
            if (!alive.lock() || generation != m_loginGeneration)
                return;
            m_relogging = false;
            const int code = codeOf(reply);
            foundation::Transcript::shared().record("imLogin", { { "userId", m_loginUser }, { "code", code }, { "again", true } });
            if (code == 0) {
                m_reloginDelay = std::chrono::milliseconds(0);
                // Has to be false before resumeHeldCalls, or the resumed calls would go straight
                // back into the held list.
                m_restoringLink = false;
                // What waited goes first, then the listeners hear of the
                // connection: what they ask for goes after it.
                resumeHeldCalls();
                reportConnection(ImTransport::kConnected, 0, {});
                resyncConversations();
                return;
            }
            if (code != ImTransport::kNetworkFailure && code != ImTransport::kRequestTimedOut) {
                // The service refused the kept signature: the user must log
                // in anew, and what waited cannot go.
                m_restoringLink = false;
                failHeldCalls(ImTransport::kNetworkFailure, kImNetworkFailureDesc, true);
                reportConnection(ImTransport::kConnectFailed, code, reply.value("desc", std::string()));
                return;
            }
            // Still no way through: only messages keep waiting.
            failHeldCalls(kErrSdkLinkRestoring, kImLinkRestoringDesc, false);
            // The wait doubles from one second up to a cap: 1000, 2000, 4000, 8000, 16000 and then
            // 16000 ms again. A success or a login sets it back to zero. m_relogging is false
            // during the wait, so a call of kind CurrentAttempt made meanwhile fails at once.
            m_reloginDelay = std::min(std::chrono::milliseconds(16000),
                m_reloginDelay.count() == 0 ? std::chrono::milliseconds(1000) : m_reloginDelay * 2);
            foundation::dispatchMainAfter(m_reloginDelay, [this, alive, generation] {
                if (alive.lock() && generation == m_loginGeneration)
                    relogin();
            });
        });
}

// Makes up for conversation events missed while the link was down: it fetches the list with a
// single request and reports what came as changed. An empty list is not reported, and a failure
// passes silently because the fail block is null.
void V2TIMManager::resyncConversations()
{
    std::weak_ptr<bool> alive = m_alive;
    getConversationList(0, 100,
        [this, alive](const std::vector<V2TIMConversation>& conversations, uint64_t, bool) {
            if (!alive.lock() || conversations.empty())
                return;
            // The loop runs over a copy because a listener may remove itself while called, which
            // would invalidate iterators of the member list.
            const std::vector<V2TIMConversationListener*> listeners = m_conversationListeners;
            for (V2TIMConversationListener* listener : listeners)
                listener->onConversationChanged(conversations);
        },
        nullptr);
}

// Needs only an initialized SDK: it checks neither the login nor whether the link is being
// restored. A successful reply without a "users" array reaches succ as an empty list.
void V2TIMManager::getUsersInfo(const std::vector<std::string>& userIDList,
    std::function<void(const std::vector<V2TIMUserFullInfo>&)> succ, V2TIMFail fail)
{
    ImTransport* link = transport();
    if (!link) {
        failLater(fail, kErrSdkNotInitialized, "sdk not initialized");
        return;
    }
    link->request({ { "op", "getUsersInfo" }, { "userIds", userIDList } }, [succ, fail](const nlohmann::json& reply) {
        if (codeOf(reply) != 0) {
            finish(reply, nullptr, fail);
            return;
        }
        std::vector<V2TIMUserFullInfo> users;
        const auto list = reply.find("users");
        if (list != reply.end() && list->is_array()) {
            for (const auto& profile : *list)
                users.push_back(V2TIMUserFullInfo::fromJson(profile));
        }
        if (succ)
            succ(users);
    });
}

// When this gives null, the fail block has already been scheduled, so the caller just returns and
// must not report the failure again.
ImTransport* V2TIMManager::loggedInTransport(const V2TIMFail& fail)
{
    ImTransport* link = transport();
    if (!link) {
        failLater(fail, kErrSdkNotInitialized, "sdk not initialized");
        return nullptr;
    }
    if (m_loginUser.empty()) {
        failLater(fail, kErrSdkNotLoggedIn, "not logged in");
        return nullptr;
    }
    // A new connection is logged in only by the login that restores it;
    // a step of a call already under way (an upload's next piece) ends here.
    if (m_restoringLink) {
        failLater(fail, kErrSdkLinkRestoring, kImLinkRestoringDesc);
        return nullptr;
    }
    return link;
}

// When this gives true, the call has been dealt with, held or failed, and the caller has to return
// at once. resume runs the calling method again from its start after the login is restored, so it
// has to own copies of the arguments.
bool V2TIMManager::holdWhileRestoring(std::function<void()> resume, const V2TIMFail& fail, LinkWait wait,
    std::function<void()> keepFailed, std::string sendKey)
{
    // Without a logged-in user nothing is held, because no relogin would ever resume it;
    // loggedInTransport then reports the missing login.
    if (!m_restoringLink || m_loginUser.empty())
        return false;
    // A CurrentAttempt call waits only for a login request already under way. Between two attempts
    // it could hang for up to 16 seconds, so it fails right away; calls of the other kind wait
    // through all attempts.
    if (wait == LinkWait::CurrentAttempt && !m_relogging)
        failLater(fail, kErrSdkLinkRestoring, kImLinkRestoringDesc);
    else
        m_heldCalls.push_back({ std::move(resume), fail, wait, std::move(keepFailed), std::move(sendKey) });
    return true;
}

// Runs the held calls in the order they came. The list is moved out first because a resumed call
// may be held again, and adding to the vector being walked would invalidate the loop.
void V2TIMManager::resumeHeldCalls()
{
    std::vector<HeldCall> held = std::move(m_heldCalls);
    m_heldCalls.clear();
    for (HeldCall& call : held)
        call.resume();
}

// With sendsToo false only the CurrentAttempt calls end. For example, a held history request, a
// message and a setSelfInfo leave just the message in the list. Both parts keep their order.
void V2TIMManager::failHeldCalls(int code, const std::string& desc, bool sendsToo)
{
    std::vector<HeldCall> kept;
    std::vector<HeldCall> ended;
    for (HeldCall& call : m_heldCalls)
        (sendsToo || call.wait == LinkWait::CurrentAttempt ? ended : kept).push_back(std::move(call));
    m_heldCalls = std::move(kept);
    for (HeldCall& call : ended) {
        // Runs at once, while the store and user of the held message are still in place; only the
        // fail block is put off to the main queue. A message that merely keeps waiting is not
        // marked as failed.
        if (sendsToo && call.keepFailed)
            call.keepFailed();
        failLater(call.fail, code, desc);
    }
}

// Stores a message that could not be sent, marked as failed, so that the history still shows it.
// Without an open store it does nothing.
void V2TIMManager::keepFailedMessage(const V2TIMMessage& message, const std::string& receiver,
    const std::string& groupID)
{
    if (!m_store || !m_store->isOpen())
        return;
    // The store's keys use a colon, as in "group:g1", unlike conversation ids such as "group_g1".
    // A non-empty groupID wins over the receiver.
    const std::string conversation = groupID.empty() ? "c2c:" + receiver : "group:" + groupID;
    // A message that already has a time keeps it, so a repeated failure does not move it in the
    // history; otherwise it gets the present time in whole seconds.
    const int64_t timestamp = message.timestamp != 0
        ? message.timestamp
        : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A message kept before that failed again, sent from its kept copy or
    // from the row that first sent it, replaces its copy.
    const std::string keptID = keptCopyID(conversation, message);
    forgetKeptCopy(message);
    nlohmann::json stored = message.toStoredJson();
    stored["msgID"] = keptID.empty() ? newLocalMessageID(conversation, timestamp) : keptID;
    stored["timestamp"] = timestamp;
    stored["sender"] = message.sender.empty() ? m_loginUser : message.sender;
    if (message.nickName.empty() && stored["sender"] == m_loginUser)
        stored["nickName"] = m_selfNickName;
    if (message.faceURL.empty() && stored["sender"] == m_loginUser)
        stored["faceURL"] = m_selfFaceURL;
    if (groupID.empty())
        stored["userID"] = receiver;
    else
        stored["groupID"] = groupID;
    stored[ImLocalStore::kSendFailedKey] = true;
    m_store->insertMessage(conversation, stored);
}

// Finds the earlier kept copy by its local message id or by its localKey, and gives an empty
// string when there is none. A message with a service id and no key cannot be matched. The caller
// has to make sure that m_store is set.
std::string V2TIMManager::keptCopyID(const std::string& conversation, const V2TIMMessage& message) const
{
    const bool local = ImLocalStore::isLocalMessageId(message.msgID);
    if (!local && message.localKey.empty())
        return {};
    for (const nlohmann::json& item : m_store->messagesOf(conversation)) {
        const std::string id = item.value("msgID", "");
        if ((local && id == message.msgID) || (!message.localKey.empty() && item.value("localKey", "") == message.localKey))
            return id;
    }
    return {};
}

// Removes by id and by key, because a message sent from its original row carries only the key
// while one sent from the kept copy carries the local id. For a message with neither, nothing is
// removed.
void V2TIMManager::forgetKeptCopy(const V2TIMMessage& message)
{
    if (!m_store)
        return;
    if (ImLocalStore::isLocalMessageId(message.msgID))
        m_store->removeMessage(message.msgID);
    if (!message.localKey.empty())
        m_store->removeMessagesWithKey(message.localKey);
}

std::string V2TIMManager::newLocalMessageID(const std::string& conversation, int64_t timestamp) const
{
    const std::vector<nlohmann::json> kept = m_store->messagesOf(conversation);
    // Counting starts at the number of kept messages and goes on past ids in use. If three
    // messages of one second end in -0, -1 and -2 and the first is removed, two remain; "-2" is
    // taken, so the new id ends in "-3".
    for (size_t n = kept.size();; ++n) {
        std::string id = ImLocalStore::kMessageIdPrefix + std::to_string(timestamp) + "-" + std::to_string(n);
        if (std::none_of(kept.begin(), kept.end(),
                [&id](const nlohmann::json& item) { return item.value("msgID", nlohmann::json()) == id; }))
            return id;
    }
}

V2TIMMessage V2TIMManager::ownMessage(V2TIMElemType type) const
{
    // Unique on this device: the wall-clock time and a running count.
    static uint64_t made = 0;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    V2TIMMessage message;
    // The key identifies the message before the service gives it an id. It later ties the
    // service's copy, or another failed attempt, to the copy in the local store.
    message.localKey = std::to_string(micros) + "-" + std::to_string(++made);
    message.sender = m_loginUser;
    message.isSelf = true;
    // Shown as the others will see it once sent.
    message.nickName = m_selfNickName;
    message.faceURL = m_selfFaceURL;
    message.elemType = type;
    return message;
}

// Fetches the name and picture that ownMessage puts on new messages. The user is remembered
// because another one may have logged in before the answer comes, and then the answer is dropped.
// On a failure the present values stay.
void V2TIMManager::readSelfProfile()
{
    std::weak_ptr<bool> alive = m_alive;
    const std::string user = m_loginUser;
    getUsersInfo({ user },
        [this, alive, user](const std::vector<V2TIMUserFullInfo>& users) {
            if (!alive.lock() || users.empty() || user != m_loginUser)
                return;
            m_selfNickName = users.front().nickName.value_or("");
            m_selfFaceURL = users.front().faceURL.value_or("");
        },
        nullptr);
}

// Only builds the message; nothing is sent or stored here.
V2TIMMessage V2TIMManager::createTextMessage(const std::string& text) const
{
    V2TIMMessage message = ownMessage(V2TIM_ELEM_TYPE_TEXT);
    message.textElem = V2TIMTextElem { text };
    return message;
}

V2TIMMessage V2TIMManager::createCustomMessage(const std::string& data) const
{
    V2TIMMessage message = ownMessage(V2TIM_ELEM_TYPE_CUSTOM);
    message.customElem = V2TIMCustomElem { data };
    return message;
}

void V2TIMManager::revokeMessage(const V2TIMMessage& message, V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "revokeMessage" }, { "msgID", message.msgID } }, std::move(succ), std::move(fail));
}

void V2TIMManager::getC2CHistoryMessageList(const std::string& userID, int count, const V2TIMMessage* lastMsg,
    V2TIMMessageListSucc succ, V2TIMFail fail)
{
    // The key put into the frame, "userID" here and "groupID" for groups, also tells
    // requestHistory which conversation of the local store to merge.
    requestHistory({ { "op", "getHistory" }, { "userID", userID } }, count, lastMsg, std::move(succ), std::move(fail));
}

void V2TIMManager::getGroupHistoryMessageList(const std::string& groupID, int count, const V2TIMMessage* lastMsg,
    V2TIMMessageListSucc succ, V2TIMFail fail)
{
    requestHistory({ { "op", "getHistory" }, { "groupID", groupID } }, count, lastMsg, std::move(succ), std::move(fail));
}

// Fetches one page of history and merges the locally kept messages of the same time span into it.
// The result is ordered newest first and may hold more than count messages, since local ones are
// added to the service's page.
void V2TIMManager::requestHistory(nlohmann::json frame, int count, const V2TIMMessage* lastMsg,
    V2TIMMessageListSucc succ, V2TIMFail fail)
{
    // The caller's pointer may no longer be valid when a held call resumes, so the anchor message
    // is copied; the resumed call points at the copy inside the closure.
    std::optional<V2TIMMessage> keptAnchor = lastMsg ? std::optional<V2TIMMessage>(*lastMsg) : std::nullopt;
    if (holdWhileRestoring(
            [this, frame, count, keptAnchor, succ, fail] {
                requestHistory(frame, count, keptAnchor ? &*keptAnchor : nullptr, succ, fail);
            },
            fail, LinkWait::CurrentAttempt))
        return;
    ImTransport* link = loggedInTransport(fail);
    if (!link)
        return;
    frame["count"] = count;
    if (lastMsg)
        frame["lastMsgID"] = lastMsg->msgID;
    const std::string conversation = frame.contains("groupID") ? "group:" + frame["groupID"].get<std::string>()
        : frame.contains("userID")                            ? "c2c:" + frame["userID"].get<std::string>()
                                                              : "";
    // Only the timestamp is carried into the reply handler, because lastMsg need not outlive this
    // call.
    const std::optional<int64_t> before = lastMsg ? std::optional<int64_t>(lastMsg->timestamp) : std::nullopt;
    link->request(std::move(frame), [this, succ, fail, count, conversation, before](const nlohmann::json& reply) {
        if (codeOf(reply) != 0) {
            finish(reply, nullptr, fail);
            return;
        }
        std::vector<V2TIMMessage> messages;
        const auto list = reply.find("messages");
        if (list != reply.end() && list->is_array()) {
            for (const auto& item : *list) {
                if (std::optional<V2TIMMessage> message = V2TIMMessage::fromJson(item)) {
                    // Has to come before the clean-up below, which relies on isSelf to recognize
                    // the user's own messages.
                    completeReceived(*message);
                    messages.push_back(std::move(*message));
                }
            }
        }
        // Locally inserted messages join the page that spans their time: newer
        // than the page's oldest (any age on the last, short page) and older
        // than the message the page continues from.
        if (m_store && !conversation.empty()) {
            // The service has an own message whose reply was lost: the copy
            // kept of it goes.
            for (const V2TIMMessage& message : messages) {
                // Done before the store is read below, or the message would show twice: once from
                // the service and once as a failed copy.
                if (message.isSelf && !message.localKey.empty())
                    m_store->removeMessagesWithKey(message.localKey);
            }
            const bool lastPage = messages.size() < static_cast<size_t>(count);
            // Relies on the service listing its messages newest first.
            const int64_t oldest = messages.empty() ? 0 : messages.back().timestamp;
            // With count 20, a full page reaching down to time 1000 and an anchor at 2000, a local
            // message of 1500 or 1000 joins, one of 2000 does not, and one of 900 is left for a
            // later page. If only 12 messages came, this is the last page and 900 joins too.
            for (const nlohmann::json& item : m_store->messagesOf(conversation)) {
                std::optional<V2TIMMessage> local = keptMessage(item);
                // A kept message still on its way shows in the row that
                // sends it.
                if (!local || (before && local->timestamp >= *before) || (!lastPage && local->timestamp < oldest)
                    || sendIsUnderWay(*local))
                    continue;
                completeReceived(*local);
                messages.push_back(std::move(*local));
            }
            // Being stable, the sort leaves service messages ahead of local ones with the same
            // timestamp, and local ones in the order of the store.
            std::stable_sort(messages.begin(), messages.end(),
                [](const V2TIMMessage& a, const V2TIMMessage& b) { return a.timestamp > b.timestamp; });
        }
        if (succ)
            succ(messages);
    });
}

// Fills in what depends on this device and user: the direction, the conversation partner and the
// locally set number. It is used for service messages and for local ones alike.
void V2TIMManager::completeReceived(V2TIMMessage& message) const
{
    message.isSelf = message.sender == m_loginUser;
    // A one-to-one conversation is named by the other side: the receiver of
    // what the player sent, the sender of what it received.
    if (message.groupID.empty() && !message.isSelf && !message.sender.empty())
        message.userID = message.sender;
    if (!m_store)
        return;
    const std::map<std::string, int32_t> values = m_store->localCustomInts();
    const auto found = values.find(message.msgID);
    if (found != values.end())
        message.localCustomInt = found->second;
}

// The value stays on this device and is found again by msgID in completeReceived. A message
// without an id changes only in the caller's object.
void V2TIMManager::setLocalCustomInt(V2TIMMessage& message, int32_t value)
{
    message.localCustomInt = value;
    if (m_store && !message.msgID.empty())
        m_store->setLocalCustomInt(message.msgID, value);
}

// Puts a message into a group's local history without sending it, under the given sender, who need
// not be the logged-in user. Everything is checked before the store is touched, and succ gets the
// copy with its new id and time.
void V2TIMManager::insertGroupMessageToLocalStorage(const V2TIMMessage& message, const std::string& groupID,
    const std::string& sender, std::function<void(const V2TIMMessage&)> succ, V2TIMFail fail)
{
    if (!m_store || !m_store->isOpen()) {
        failLater(fail, m_loginUser.empty() ? kErrSdkNotLoggedIn : kErrInvalidParameters, "no local storage");
        return;
    }
    if (groupID.empty() || message.elemType == V2TIM_ELEM_TYPE_NONE) {
        failLater(fail, kErrInvalidParameters, "a local message needs a group and an element");
        return;
    }
    V2TIMMessage local = message;
    local.groupID = groupID;
    // The message belongs to a group now; a user id left over from the original would name a
    // second conversation.
    local.userID.clear();
    local.sender = sender;
    local.timestamp
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The id contains the timestamp, so the time has to be set first.
    local.msgID = newLocalMessageID("group:" + groupID, local.timestamp);
    local.status = V2TIM_MSG_STATUS_LOCAL_IMPORTED;
    nlohmann::json stored = local.toStoredJson();
    stored["msgID"] = local.msgID;
    stored["timestamp"] = local.timestamp;
    stored["groupID"] = groupID;
    if (!m_store->insertMessage("group:" + groupID, stored)) {
        failLater(fail, kErrInvalidParameters, "the local message cannot be stored");
        return;
    }
    foundation::dispatchMainAsync([succ, local] {
        if (succ)
            succ(local);
    });
    // The conversation's row shows the inserted message as its last one.
    getConversation("group_" + groupID, [this](const V2TIMConversation& conversation) {
        const std::vector<V2TIMConversationListener*> listeners = m_conversationListeners;
        for (V2TIMConversationListener* listener : listeners)
            listener->onConversationChanged({ conversation });
    }, nullptr);
}

// Lets a group conversation show a locally kept message as its last one if that is at least as new
// as the service's. Other conversations, and groups without kept messages, stay unchanged.
void V2TIMManager::applyLocalLastMessage(V2TIMConversation& conversation) const
{
    if (!m_store || !m_store->isOpen() || conversation.groupID.empty())
        return;
    std::optional<V2TIMMessage> newest;
    for (const nlohmann::json& item : m_store->messagesOf("group:" + conversation.groupID)) {
        std::optional<V2TIMMessage> local = keptMessage(item);
        // Timestamps are whole seconds, so ties are likely; on a tie the one later in the store's
        // order wins.
        if (local && (!newest || local->timestamp >= newest->timestamp))
            newest = std::move(local);
    }
    // The service's message stays only if it is strictly newer: at time 100 against a local 100,
    // the local one is shown.
    if (!newest || (conversation.lastMessage && conversation.lastMessage->timestamp > newest->timestamp))
        return;
    completeReceived(*newest);
    conversation.lastMessage = std::move(*newest);
}

// Sends the fields that info carries and, once the service has accepted them, takes over the new
// name and picture for ownMessage.
void V2TIMManager::setSelfInfo(const V2TIMUserFullInfo& info, V2TIMSucc succ, V2TIMFail fail)
{
    if (holdWhileRestoring([this, info, succ, fail] { setSelfInfo(info, succ, fail); }, fail,
            LinkWait::CurrentAttempt))
        return;
    ImTransport* link = loggedInTransport(fail);
    if (!link)
        return;
    nlohmann::json fields = info.toJson();
    // The own profile is the logged-in user's, whatever id info carries.
    fields.erase("userID");
    // The own messages made from now on carry the new name and picture, as
    // the others will see them; a profile read at login may predate them.
    std::weak_ptr<bool> alive = m_alive;
    const std::string user = m_loginUser;
    link->request({ { "op", "setSelfInfo" }, { "info", fields } },
        [this, alive, user, info, succ, fail](const nlohmann::json& reply) {
            // A reply without a code counts as -1 here, so the cached profile changes only on an
            // explicit zero. The user is compared because the session may have passed to someone
            // else meanwhile; finish still answers the caller in that case.
            if (alive.lock() && user == m_loginUser && reply.value("code", -1) == 0) {
                // A field that is not set was not changed, so its cached value stays; one set to
                // an empty string clears it.
                if (info.nickName)
                    m_selfNickName = *info.nickName;
                if (info.faceURL)
                    m_selfFaceURL = *info.faceURL;
            }
            finish(reply, succ, fail);
        });
}

} // namespace vendors::im
