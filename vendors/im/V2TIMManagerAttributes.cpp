/*
 * Builds JSON frames for group calls and hands them to simpleRequest, which drops the reply, or to
 * readRequest where the answer carries data. The two group senders go another way, through
 * sendMessage, and reduce its message result to a plain success. In the other direction,
 * reportSimpleMessage takes a received message and passes it to the simple listeners as text or
 * custom data.
 */
#include "vendors/im/V2TIMManager.h"

#include "vendors/im/ImJsonRead.h"

#include <nlohmann/json.hpp>

// Created groups, the attributes a group's members share, and group
// messages sent as plain text or data.

namespace vendors::im {

void V2TIMManager::createGroup(const V2TIMGroupInfo& info, std::function<void(const std::string&)> succ,
    V2TIMFail fail)
{
    nlohmann::json fields = info.toJson();
    // Written over whatever toJson put there, so the create request carries the type in any case.
    // setGroupInfo sends toJson as it stands, without this step.
    fields["groupType"] = info.groupType;
    readRequest({ { "op", "createGroup" }, { "groupID", info.groupID }, { "info", fields } },
        [succ](const nlohmann::json& reply) {
            // The id handed on comes from the reply and not from info.groupID, so a caller should
            // address the new group by this one.
            if (succ)
                succ(imText(reply, "groupID"));
        },
        std::move(fail));
}

void V2TIMManager::initGroupAttributes(const std::string& groupID, const V2TIMGroupAttributes& attributes,
    V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "initGroupAttributes" }, { "groupID", groupID }, { "attributes", attributes } },
        std::move(succ), std::move(fail));
}

void V2TIMManager::setGroupAttributes(const std::string& groupID, const V2TIMGroupAttributes& attributes,
    V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "setGroupAttributes" }, { "groupID", groupID }, { "attributes", attributes } },
        std::move(succ), std::move(fail));
}

void V2TIMManager::deleteGroupAttributes(const std::string& groupID, const std::vector<std::string>& keys,
    V2TIMSucc succ, V2TIMFail fail)
{
    simpleRequest({ { "op", "deleteGroupAttributes" }, { "groupID", groupID }, { "keys", keys } }, std::move(succ),
        std::move(fail));
}

void V2TIMManager::getGroupAttributes(const std::string& groupID, const std::vector<std::string>& keys,
    std::function<void(const V2TIMGroupAttributes&)> succ, V2TIMFail fail)
{
    readRequest({ { "op", "getGroupAttributes" }, { "groupID", groupID }, { "keys", keys } },
        [succ](const nlohmann::json& reply) {
            if (succ)
                succ(imTextMap(reply, "attributes"));
        },
        std::move(fail));
}

void V2TIMManager::sendGroupTextMessage(const std::string& text, const std::string& groupID,
    V2TIMMessagePriority, V2TIMSucc succ, V2TIMFail fail)
{
    // The empty second argument is the receiver of a one-to-one message; groupID alone addresses
    // this one. The wrapper drops the sent message because succ takes no argument.
    sendMessage(createTextMessage(text), {}, groupID, [succ](const V2TIMMessage&) {
        if (succ)
            succ();
    }, std::move(fail));
}

void V2TIMManager::sendGroupCustomMessage(const std::string& customData, const std::string& groupID,
    V2TIMMessagePriority, V2TIMSucc succ, V2TIMFail fail)
{
    sendMessage(createCustomMessage(customData), {}, groupID, [succ](const V2TIMMessage&) {
        if (succ)
            succ();
    }, std::move(fail));
}

// Runs after the advanced listeners have had a new message. A message without a group, or with
// neither text nor custom data, is left to those listeners alone.
void V2TIMManager::reportSimpleMessage(const V2TIMMessage& message)
{
    if (message.groupID.empty() || (!message.textElem && !message.customElem))
        return;
    V2TIMGroupMemberInfo sender;
    sender.userID = message.sender;
    sender.nickName = message.nickName;
    sender.nameCard = message.nameCard;
    sender.faceURL = message.faceURL;
    // The copy keeps the loop valid if a listener removes itself while being called.
    const std::vector<V2TIMSimpleMsgListener*> listeners = m_simpleListeners;
    for (V2TIMSimpleMsgListener* listener : listeners) {
        // Text wins: a message with both elements is reported once, as text, and its custom data
        // is not passed on here.
        if (message.textElem)
            listener->onRecvGroupTextMessage(message.msgID, message.groupID, sender, message.textElem->text);
        else
            listener->onRecvGroupCustomMessage(message.msgID, message.groupID, sender, message.customElem->data);
    }
}

} // namespace vendors::im
