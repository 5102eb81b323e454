#include "vendors/im/V2TIMManager.h"

#include "vendors/im/ImJsonRead.h"
#include "vendors/im/ImLocalStore.h"
#include "vendors/im/ImReplies.h"
#include "vendors/im/ImTransport.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Transcript.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

// Message creation, sending, and the upload of a media message's files
// before it is sent: each file goes to the service in pieces over the
// connection, and the progress block hears the share of bytes that arrived.

namespace vendors::im {

namespace {

// The bytes of a file per upload request.
constexpr size_t kUploadPiece = 48 * 1024;

// One local file of a message and where its uploaded id goes.
struct UploadFile {
    std::string path;
    std::string kind; // "image" or "file"
    std::string contents;
    std::string uuid;
};

// The files of one send and how far their upload came.
struct UploadState {
    std::vector<UploadFile> files;
    size_t fileIndex = 0;
    size_t offset = 0;
    std::string uploadID;
    size_t totalBytes = 0;
    size_t sentBytes = 0;
};

// What names a message's send while it is under way: the local key every
// copy of a message this client made carries, or for a copy kept before
// messages had one, its local id; "" for a message of the service's.
std::string sendKeyOf(const V2TIMMessage& message)
{
    if (!message.localKey.empty())
        return message.localKey;
    return ImLocalStore::isLocalMessageId(message.msgID) ? message.msgID : std::string();
}

bool hasLocalFiles(const V2TIMMessage& message)
{
    return message.imageElem || message.soundElem || message.videoElem || message.fileElem;
}

} // namespace

V2TIMMessage V2TIMManager::createTextAtMessage(const std::string& text, const std::vector<std::string>& atUserList) const
{
    V2TIMMessage message = createTextMessage(text);
    message.groupAtUserList = atUserList;
    return message;
}

V2TIMMessage V2TIMManager::createFaceMessage(int32_t index, const std::string& data) const
{
    V2TIMMessage message = ownMessage(V2TIM_ELEM_TYPE_FACE);
    message.faceElem = V2TIMFaceElem { index, data };
    return message;
}

V2TIMMessage V2TIMManager::createImageMessage(const std::string& imagePath) const
{
    V2TIMMessage message = ownMessage(V2TIM_ELEM_TYPE_IMAGE);
    message.imageElem = V2TIMImageElem { imagePath, {} };
    return message;
}

V2TIMMessage V2TIMManager::createSoundMessage(const std::string& audioFilePath, int32_t duration) const
{
    V2TIMMessage message = ownMessage(V2TIM_ELEM_TYPE_SOUND);
    message.soundElem = V2TIMSoundElem { audioFilePath, {}, {}, duration };
    return message;
}

V2TIMMessage V2TIMManager::createVideoMessage(const std::string& videoFilePath, const std::string& type,
    int32_t duration, const std::string& snapshotPath) const
{
    V2TIMMessage message = ownMessage(V2TIM_ELEM_TYPE_VIDEO);
    V2TIMVideoElem video;
    video.videoPath = videoFilePath;
    video.videoType = type;
    video.duration = duration;
    video.snapshotPath = snapshotPath;
    message.videoElem = std::move(video);
    return message;
}

V2TIMMessage V2TIMManager::createFileMessage(const std::string& filePath, const std::string& fileName) const
{
    V2TIMMessage message = ownMessage(V2TIM_ELEM_TYPE_FILE);
    message.fileElem = V2TIMFileElem { filePath, fileName, {}, {} };
    return message;
}

void V2TIMManager::sendMessage(const V2TIMMessage& message, const std::string& receiver, const std::string& groupID,
    std::function<void(const V2TIMMessage&)> succ, V2TIMFail fail)
{
    sendMessage(message, receiver, groupID, nullptr, nullptr, std::move(succ), std::move(fail));
}

void V2TIMManager::sendMessage(const V2TIMMessage& message, const std::string& receiver, const std::string& groupID,
    const V2TIMOfflinePushInfo* offlinePushInfo, V2TIMProgress progress, std::function<void(const V2TIMMessage&)> succ,
    V2TIMFail fail)
{
    if (receiver.empty() == groupID.empty() || message.elemType == V2TIM_ELEM_TYPE_NONE) {
        failLater(fail, kErrInvalidParameters, "a message needs one receiver or one group and an element");
        return;
    }
    // A message the player wrote waits for a connection that is coming back.
    std::optional<V2TIMOfflinePushInfo> push
        = offlinePushInfo ? std::optional<V2TIMOfflinePushInfo>(*offlinePushInfo) : std::nullopt;
    if (holdWhileRestoring(
            [this, message, receiver, groupID, push, progress, succ, fail] {
                sendMessage(message, receiver, groupID, push ? &*push : nullptr, progress, succ, fail);
            },
            fail, LinkWait::UntilRestored,
            [this, message, receiver, groupID] { keepFailedMessage(message, receiver, groupID); }, sendKeyOf(message))) {
        // Kept from the moment it waits: a quit or a crash before the link
        // is back leaves it failed in the history, not gone.
        keepFailedMessage(message, receiver, groupID);
        return;
    }
    if (!loggedInTransport(fail))
        return;
    // A message with files takes a while to leave: it is kept likewise
    // until it is sent.
    if (hasLocalFiles(message))
        keepFailedMessage(message, receiver, groupID);
    // A failed message kept in the history leaves it once it is sent, from
    // its kept copy or from the row that first sent it: the service's copy
    // takes its place.
    if (ImLocalStore::isLocalMessageId(message.msgID) || !message.localKey.empty()) {
        succ = [this, message, succ = std::move(succ)](const V2TIMMessage& sent) {
            forgetKeptCopy(message);
            if (succ)
                succ(sent);
        };
    }
    // The send is under way until it is answered: a delete stops it while it
    // uploads and is refused once its request is on the wire.
    auto send = std::make_shared<SendUnderWay>();
    send->fail = fail;
    if (const std::string key = sendKeyOf(message); !key.empty()) {
        m_sendsUnderWay[key] = send;
        auto over = [this, alive = std::weak_ptr<bool>(m_alive), key, send] {
            const auto found = alive.lock() ? m_sendsUnderWay.find(key) : m_sendsUnderWay.end();
            if (found != m_sendsUnderWay.end() && found->second == send)
                m_sendsUnderWay.erase(found);
        };
        succ = [over, succ = std::move(succ)](const V2TIMMessage& sent) {
            over();
            if (succ)
                succ(sent);
        };
        fail = [over, fail = std::move(fail)](int code, const std::string& desc) {
            over();
            if (fail)
                fail(code, desc);
        };
    }
    V2TIMMessage outgoing = message;
    if (offlinePushInfo)
        outgoing.offlinePushInfo = *offlinePushInfo;
    nlohmann::json frame = { { "op", "sendMessage" } };
    // Every copy of the message carries its key, so the service keeps one
    // message however often it is sent again: a send whose reply was lost
    // may have arrived.
    if (const std::string key = sendKeyOf(message); !key.empty())
        frame["localKey"] = key;
    if (groupID.empty())
        frame["receiver"] = receiver;
    else
        frame["groupID"] = groupID;
    uploadThenSend(std::move(outgoing), std::move(frame), std::move(send), std::move(progress), std::move(succ),
        std::move(fail));
}

void V2TIMManager::endSendsUnderWay(int code, const std::string& desc)
{
    std::map<std::string, std::shared_ptr<SendUnderWay>> sends = std::move(m_sendsUnderWay);
    m_sendsUnderWay.clear();
    for (auto& [key, send] : sends) {
        if (send->onTheWire) {
            m_sendsUnderWay[key] = send;
            continue;
        }
        send->cancelled = true;
        failLater(send->fail, code, desc);
    }
}

bool V2TIMManager::sendIsUnderWay(const V2TIMMessage& message) const
{
    const std::string key = sendKeyOf(message);
    if (key.empty())
        return false;
    return m_sendsUnderWay.contains(key)
        || std::any_of(m_heldCalls.begin(), m_heldCalls.end(), [&](const HeldCall& call) { return call.sendKey == key; });
}

bool V2TIMManager::sendIsOnTheWire(const V2TIMMessage& message) const
{
    const std::string key = sendKeyOf(message);
    const auto found = key.empty() ? m_sendsUnderWay.end() : m_sendsUnderWay.find(key);
    return found != m_sendsUnderWay.end() && found->second->onTheWire;
}

bool V2TIMManager::cancelSend(const V2TIMMessage& message)
{
    const std::string key = sendKeyOf(message);
    if (key.empty())
        return false;
    const auto held = std::remove_if(
        m_heldCalls.begin(), m_heldCalls.end(), [&](const HeldCall& call) { return call.sendKey == key; });
    bool cancelled = held != m_heldCalls.end();
    m_heldCalls.erase(held, m_heldCalls.end());
    const auto found = m_sendsUnderWay.find(key);
    if (found != m_sendsUnderWay.end() && !found->second->onTheWire) {
        found->second->cancelled = true;
        m_sendsUnderWay.erase(found);
        cancelled = true;
    }
    return cancelled;
}

void V2TIMManager::uploadThenSend(V2TIMMessage message, nlohmann::json frame, std::shared_ptr<SendUnderWay> send,
    V2TIMProgress progress, std::function<void(const V2TIMMessage&)> succ, V2TIMFail fail)
{
    auto state = std::make_shared<UploadState>();
    if (message.imageElem)
        state->files.push_back({ message.imageElem->path, "image", {}, {} });
    if (message.soundElem)
        state->files.push_back({ message.soundElem->path, "file", {}, {} });
    if (message.videoElem) {
        state->files.push_back({ message.videoElem->videoPath, "file", {}, {} });
        state->files.push_back({ message.videoElem->snapshotPath, "file", {}, {} });
    }
    if (message.fileElem)
        state->files.push_back({ message.fileElem->path, "file", {}, {} });
    for (UploadFile& file : state->files) {
        foundation::FileError error;
        std::optional<std::string> contents = foundation::readFileContents(file.path, error);
        if (!contents) {
            failLater(fail, kErrInvalidParameters, "cannot read " + file.path + ": " + error.message);
            return;
        }
        file.contents = std::move(*contents);
        state->totalBytes += file.contents.size();
    }
    // Sends the next piece, or the message once every file is up. The step
    // holds itself only through the reply it waits for.
    auto step = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakStep = step;
    *step = [this, state, weakStep, send, message = std::move(message), frame = std::move(frame), progress, succ,
                fail]() mutable {
        // A send deleted while it uploads ends here, its blocks unrun.
        if (send->cancelled)
            return;
        ImTransport* link = loggedInTransport(fail);
        if (!link)
            return;
        if (state->fileIndex == state->files.size()) {
            if (message.imageElem) {
                V2TIMImage uploaded;
                uploaded.uuid = state->files[0].uuid;
                message.imageElem->imageList = { uploaded };
            }
            if (message.soundElem)
                message.soundElem->uuid = state->files[0].uuid;
            if (message.videoElem) {
                message.videoElem->videoUUID = state->files[0].uuid;
                message.videoElem->snapshotUUID = state->files[1].uuid;
            }
            if (message.fileElem)
                message.fileElem->uuid = state->files[0].uuid;
            if (progress)
                progress(100);
            send->onTheWire = true;
            frame["message"] = message.toJson();
            sendFrame(std::move(frame), succ, fail);
            return;
        }
        UploadFile& file = state->files[state->fileIndex];
        const size_t length = std::min(kUploadPiece, file.contents.size() - state->offset);
        nlohmann::json piece = { { "op", "upload" }, { "kind", file.kind },
            { "data", foundation::base64Encode(file.contents.data() + state->offset, length) },
            { "last", state->offset + length == file.contents.size() } };
        if (!state->uploadID.empty())
            piece["uploadID"] = state->uploadID;
        link->request(std::move(piece), [state, step = weakStep.lock(), send, length, progress, fail](const nlohmann::json& reply) {
            if (send->cancelled)
                return;
            const int code = imReplyCode(reply, kErrInvalidParameters);
            if (code != 0) {
                if (fail)
                    fail(code, imReplyDesc(reply));
                return;
            }
            state->offset += length;
            state->sentBytes += length;
            state->uploadID = imText(reply, "uploadID");
            if (state->offset == state->files[state->fileIndex].contents.size()) {
                state->files[state->fileIndex].uuid = imText(reply, "uuid");
                ++state->fileIndex;
                state->offset = 0;
                state->uploadID.clear();
            }
            if (progress && state->totalBytes > 0 && state->sentBytes < state->totalBytes)
                progress(static_cast<uint32_t>(state->sentBytes * 100 / state->totalBytes));
            (*step)();
        });
    };
    (*step)();
}

void V2TIMManager::sendFrame(nlohmann::json frame, std::function<void(const V2TIMMessage&)> succ, V2TIMFail fail)
{
    ImTransport* link = loggedInTransport(fail);
    if (!link)
        return;
    nlohmann::json line = { { "op", "sendMessage" }, { "ids", transcriptIds(frame) } };
    link->request(std::move(frame), [this, line = std::move(line), succ, fail](const nlohmann::json& reply) mutable {
        const int code = imReplyCode(reply, kErrInvalidParameters);
        line["code"] = code;
        foundation::Transcript::shared().record("imCall", line);
        if (code != 0) {
            if (fail)
                fail(code, imReplyDesc(reply));
            return;
        }
        std::optional<V2TIMMessage> sent = V2TIMMessage::fromJson(reply.value("message", nlohmann::json()));
        if (!sent) {
            if (fail)
                fail(kErrInvalidParameters, "the reply carries no message");
            return;
        }
        sent->isSelf = sent->sender == m_loginUser;
        if (succ)
            succ(*sent);
    });
}

} // namespace vendors::im
