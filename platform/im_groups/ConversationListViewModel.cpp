/*
 * Keeps two lists in step: the raw conversations received from the IM SDK and the rows published
 * from them. Pages and the add and change notifications all go through updateConversation, which
 * merges by conversation id and rebuilds the rows; player groups join later, one at a time, once
 * their custom data has been fetched. The observers need a weak pointer to a model that a shared
 * pointer already owns, which is why create() registers them after construction. Answers tied to a
 * login compare its generation before they act. A reload drops the raw list and the cursor and
 * begins again with the joined-group check.
 */
#include "platform/im_groups/ConversationListViewModel.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/im_chat/ImKitEntry.h"
#include "platform/im_chat/MessageDataProvider.h"
#include "platform/im_groups/ConversationListControllerListener.h"
#include "platform/im_groups/HVCustomGroupDataModel.h"
#include "platform/im_groups/HVGameGroup.h"
#include "platform/im_groups/HVImReconnectObserver.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/ImKitListenerRegistry.h"
#include "vendors/im/kit/ImKitStrings.h"
#include "vendors/im/kit/ImKitToast.h"

#include "os/foundation/Clock.h"
#include "os/ui/Font.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <any>
#include <chrono>
#include <functional>

using vendors::im::ConversationCellData;
using vendors::im::V2TIMConversation;
using vendors::im::V2TIMManager;

namespace {

constexpr const char* kUnjoinedSubtitle = "[暂无消息]";
constexpr double kUnjoinedSubtitleFontSize = 12;
constexpr const char* kGroupDataKey = "groupdata";
// The binding a player group keeps when it was unbound.
constexpr const char* kUnboundGameId = "0";

std::string currentGameId()
{
    return HVConfigure::gameId().value_or("");
}

// The game a player group's "groupdata" binds it to; "" when it holds none
// or does not read as a binding.
std::string boundGameIdOf(const std::map<std::string, std::string>& customInfo)
{
    const auto data = customInfo.find(kGroupDataKey);
    if (data == customInfo.end())
        return {};
    const std::optional<HVCustomGroupDataModel> binding = HVCustomGroupDataModel::fromGroupData(data->second);
    return binding ? binding->bindGameId : std::string();
}

std::string formatWithGroup(const std::string& tip, const std::string& group)
{
    std::string text = tip;
    // Only the first placeholder is replaced: "%@ is gone" with "Foo" gives "Foo is gone". A tip
    // without one comes back unchanged.
    if (const size_t at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, group);
    return text;
}

// A check that holds while the login current now goes on: an IM answer that
// arrives after a sign-out (the IM service logged out with it) belongs to a
// finished login, which reports nothing more to the player.
std::function<bool()> sameLogin()
{
    // The generation is read when sameLogin() is called, so call it while making the request.
    // Called inside the answer, it would compare the new login with itself and always hold.
    return [generation = HVGlobal::global().loginGeneration()] {
        return HVGlobal::global().loginGeneration() == generation;
    };
}

int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(foundation::clock().wallNow().time_since_epoch()).count();
}

// The group of a group-gone notification, carried as its object.
std::string groupIdOf(const foundation::Notification& notification)
{
    // The pointer form of any_cast gives null instead of throwing when the object is not a string.
    // The empty id then goes to onGroupGone like any other and is looked up among the rows.
    const auto* id = std::any_cast<std::string>(&notification.object);
    return id ? *id : std::string();
}

} // namespace

std::shared_ptr<ConversationListViewModel> ConversationListViewModel::create()
{
    // The constructor is private, so make_shared cannot reach it. The observers come before the
    // first request, so that conversations announced while it runs are merged as well.
    std::shared_ptr<ConversationListViewModel> model(new ConversationListViewModel());
    model->registerObservers();
    model->checkGameConversation();
    return model;
}

ConversationListViewModel::~ConversationListViewModel()
{
    m_reconnectObserver.reset();
    for (const foundation::ObserverToken& token : m_observers)
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

void ConversationListViewModel::registerObservers()
{
    foundation::NotificationCenter& center = foundation::NotificationCenter::defaultCenter();
    std::weak_ptr<ConversationListViewModel> weak = weak_from_this();
    // One handler serves both notifications, because the merge in updateConversation treats a new
    // and a changed conversation alike. An object of another type is ignored.
    auto onConversations = [weak](const foundation::Notification& notification) {
        const auto* list = std::any_cast<std::vector<V2TIMConversation>>(&notification.object);
        if (auto model = weak.lock(); model && list)
            model->updateConversation(*list);
    };
    m_observers.push_back(center.addObserver(ImKitNotification_TIMRefreshListener_Add, onConversations));
    m_observers.push_back(center.addObserver(ImKitNotification_TIMRefreshListener_Changed, onConversations));
    const std::pair<const char*, GroupGone> gone[] = { { ImKitNotification_onGroupDismissed, GroupGone::Dismissed },
        { ImKitNotification_onGroupRecycled, GroupGone::Recycled },
        { ImKitNotification_onKickOffFromGroup, GroupGone::Kicked },
        { ImKitNotification_onLeaveFromGroup, GroupGone::Left } };
    for (const auto& [name, how] : gone) {
        // The pair's values are copied into the lambda, since the array lives only until this
        // method returns. The name says which event came, and "how" carries that on to
        // onGroupGone.
        m_observers.push_back(center.addObserver(name, [weak, how](const foundation::Notification& notification) {
            if (auto model = weak.lock())
                model->onGroupGone(groupIdOf(notification), how);
        }));
    }
    m_observers.push_back(center.addObserver(kTopConversationListChangedNotification, [weak](const auto&) {
        if (auto model = weak.lock())
            model->didTopConversationListChanged();
    }));
    m_reconnectObserver = std::make_unique<HVImReconnectObserver>([weak] {
        if (auto model = weak.lock())
            model->reloadConversations();
    });
}

void ConversationListViewModel::reloadConversations()
{
    // The rows shown stay until the first page replaces them.
    m_localConvList.clear();
    // Cursor 0 asks for the first page. The finished flag has to be cleared as well, otherwise
    // loadConversation would return at once after a list that had been read to its end.
    m_nextSeq = 0;
    m_isFinished = false;
    checkGameConversation();
}

void ConversationListViewModel::checkGameConversation()
{
    std::weak_ptr<ConversationListViewModel> weak = weak_from_this();
    // This strong reference travels with the success answer, so the model outlives a slow request
    // even if its owner lets go. The failure answer uses the weak one and does nothing for a model
    // that is gone.
    std::shared_ptr<ConversationListViewModel> self = shared_from_this();
    V2TIMManager::sharedInstance().getJoinedGroupList(
        [weak, self, current = sameLogin()](const std::vector<vendors::im::V2TIMGroupInfo>& groups) {
            if (!current())
                return;
            // Read when the answer arrives, so the test and the default id below use the game that
            // is current at that moment.
            const std::string gameId = currentGameId();
            const bool joinedGameGroup = std::any_of(groups.begin(), groups.end(),
                [&](const vendors::im::V2TIMGroupInfo& group) { return hv_isGroupOfGame(group.groupID, gameId); });
            if (joinedGameGroup) {
                self->loadConversation();
                return;
            }
            // The default conversation's completions hold the model until
            // they ran, so the first page is asked for while the login lasts.
            const std::string defaultConversation = "group_@GAME#" + gameId + "_1";
            // For game id "42" this asks for "group_@GAME#42_1". Whether it is found or not, the
            // first page is requested afterwards; a failure only means that no default
            // conversation is put in front.
            V2TIMManager::sharedInstance().getConversation(defaultConversation,
                [self, current](const V2TIMConversation& conversation) {
                    if (!current())
                        return;
                    // Added before the page is requested, without publishing. The page's
                    // updateConversation then builds its row, and if the page holds the same id it
                    // overwrites this entry instead of adding a second one.
                    self->m_localConvList.push_back(conversation);
                    self->loadConversation();
                },
                [self, current](int, const std::string&) {
                    if (current())
                        self->loadConversation();
                });
        },
        [weak, current = sameLogin()](int, const std::string&) {
            auto model = weak.lock();
            if (model && current())
                model->loadConversation();
        });
}

void ConversationListViewModel::loadConversation()
{
    if (m_isFinished)
        return;
    std::weak_ptr<ConversationListViewModel> weak = weak_from_this();
    V2TIMManager::sharedInstance().getConversationList(m_nextSeq, m_pagePullCount,
        [weak](const std::vector<V2TIMConversation>& list, uint64_t nextSeq, bool isFinished) {
            auto model = weak.lock();
            if (!model)
                return;
            // Cursor and end flag are stored before the merge publishes rows, so whoever reacts to
            // the new list by asking for more starts from the following page.
            model->m_nextSeq = nextSeq;
            model->m_isFinished = isFinished;
            model->updateConversation(list);
        },
        [current = sameLogin()](int code, const std::string& desc) {
            // The cursor stays and paging goes on, so the next scroll at rest
            // asks for the same page again.
            if (current())
                vendors::im::ImKitToast::makeToastError(code, desc);
        });
}

void ConversationListViewModel::updateConversation(const std::vector<V2TIMConversation>& conversations)
{
    // Known conversations are overwritten in place and keep their position; new ones go to the
    // end. That position matters later, because the stable sort leaves rows with equal order keys
    // in this order.
    for (const V2TIMConversation& incoming : conversations) {
        auto known = std::find_if(m_localConvList.begin(), m_localConvList.end(),
            [&](const V2TIMConversation& held) { return held.conversationID == incoming.conversationID; });
        if (known != m_localConvList.end())
            *known = incoming;
        else
            m_localConvList.push_back(incoming);
    }
    // The rows are rebuilt from all conversations held, not just the incoming ones, so a
    // notification about one conversation still publishes a complete list.
    const std::string gameId = currentGameId();
    DataList rows;
    // A copy: the filter's player-group requests run later.
    const std::vector<V2TIMConversation> local = m_localConvList;
    for (const V2TIMConversation& conversation : local) {
        if (filteConversation(conversation))
            continue;
        // Whether a player group belongs here depends on its custom data, which must be requested.
        // Its row is not part of the list published below; filteBindGameConversation adds it when
        // the answer comes.
        if (conversation.groupID.find("@USER#") != std::string::npos) {
            filteBindGameConversation(conversation);
            continue;
        }
        std::shared_ptr<ConversationCellData> row = makeRow(conversation);
        // A group of this game without a last message is shown as one still to be joined. The
        // special order key, the present time and the grey placeholder replace what makeRow
        // derived from the conversation.
        if (!conversation.lastMessage && hv_isGroupOfGame(conversation.groupID, gameId)) {
            row->orderKey = ConversationCellData::kUnjoinedOrderKey;
            row->unJoined = true;
            row->time = nowSeconds();
            row->subTitle = ui::AttributedString(kUnjoinedSubtitle, ui::Color::systemGrayColor(),
                ui::Font::systemFont(kUnjoinedSubtitleFontSize));
        }
        rows.push_back(std::move(row));
    }
    publish(std::move(rows));
}

// True means left out. The call can also have an effect outside the model: a conversation dropped
// for its missing time is marked as read in the SDK, so its unread messages do not go on counting
// without a visible row.
bool ConversationListViewModel::filteConversation(const V2TIMConversation& conversation) const
{
    if (conversation.groupType == "AVChatRoom" || conversation.type == vendors::im::V2TIM_C2C)
        return true;
    // Another game's group, by the same test every group page uses.
    if (conversation.groupID.find("@GAME#") != std::string::npos
        && !hv_isGroupOfGame(conversation.groupID, currentGameId()))
        return true;
    // Any date will do, the distant past included, so a conversation with neither draft nor
    // message stays in. Only nullopt goes on to the read-and-drop part.
    if (getLastDisplayDate(conversation))
        return false;
    // A draft or a last message without its time: read and left out.
    if (conversation.unreadCount != 0) {
        if (!conversation.userID.empty())
            V2TIMManager::sharedInstance().markC2CMessageAsRead(conversation.userID, {}, {});
        if (!conversation.groupID.empty())
            V2TIMManager::sharedInstance().markGroupMessageAsRead(conversation.groupID, {}, {});
    }
    return true;
}

void ConversationListViewModel::filteBindGameConversation(const V2TIMConversation& conversation)
{
    std::weak_ptr<ConversationListViewModel> weak = weak_from_this();
    // Only the id is captured. The conversation is looked up again when the answer arrives, as it
    // may have been updated or removed in between.
    V2TIMManager::sharedInstance().getGroupsInfo({ conversation.groupID },
        [weak, conversationID = conversation.conversationID](
            const std::vector<vendors::im::V2TIMGroupInfoResult>& results) {
            auto model = weak.lock();
            if (!model || results.size() != 1)
                return;
            const std::string bound = boundGameIdOf(results[0].info.customInfo);
            // An empty binding and "0" both mean unbound, so the group shows in every game. With
            // game "42" running, a group bound to "42" gets a row and one bound to "7" does not.
            if (!bound.empty() && bound != kUnboundGameId && bound != currentGameId())
                return;
            // The conversation as it is now; one removed meanwhile gets no row.
            auto held = std::find_if(model->m_localConvList.begin(), model->m_localConvList.end(),
                [&](const V2TIMConversation& item) { return item.conversationID == conversationID; });
            if (held == model->m_localConvList.end())
                return;
            DataList rows = model->dataList();
            // An earlier row of this conversation goes first, so several answers for the same
            // group replace the row instead of repeating it.
            std::erase_if(rows, [&](const auto& row) { return row->conversationID == conversationID; });
            rows.push_back(model->makeRow(*held));
            model->publish(std::move(rows));
        },
        {});
}

void ConversationListViewModel::removeData(const std::shared_ptr<CellData>& data)
{
    if (!data)
        return;
    // Held: the row may be the last reference the caller passed in.
    const std::shared_ptr<CellData> row = data;
    DataList rows = dataList();
    std::erase_if(rows, [&](const auto& item) { return item->isEqual(*row); });
    // Set without sorting, since taking rows out of a sorted list leaves the rest in order.
    m_dataList.set(std::move(rows));
    // The raw conversation must go too, or the next updateConversation would build the row again.
    auto held = std::find_if(m_localConvList.begin(), m_localConvList.end(),
        [&](const V2TIMConversation& item) { return item.conversationID == row->conversationID; });
    if (held != m_localConvList.end())
        m_localConvList.erase(held);
    V2TIMManager::sharedInstance().deleteConversation(row->conversationID, {}, {});
}

std::shared_ptr<ConversationListViewModel::CellData> ConversationListViewModel::cellDataOf(
    const std::string& groupID) const
{
    for (const auto& row : dataList()) {
        if (row->groupID == groupID)
            return row;
    }
    return nullptr;
}

void ConversationListViewModel::sortDataList(DataList& list)
{
    // The comparison is strict, as the sort requires; with ">=" equal keys would break its
    // ordering rules. Keys 5, 9, 5 become 9, 5, 5, with the two fives in their former order.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->orderKey > b->orderKey; });
}

void ConversationListViewModel::publish(DataList list)
{
    sortDataList(list);
    m_dataList.set(std::move(list));
}

void ConversationListViewModel::didTopConversationListChanged()
{
    // Passes the same row objects through publish, which sorts them by the order keys they hold
    // now and tells the observers.
    publish(dataList());
}

void ConversationListViewModel::onGroupGone(const std::string& groupID, GroupGone how)
{
    // A group without a row produces no message. The shared pointer also keeps the row alive after
    // removeData, for the tests and the possible return to the list below.
    const std::shared_ptr<CellData> row = cellDataOf(groupID);
    if (!row)
        return;
    // Indexed by the enum's value, so the entries must stand in the order of GroupGone: Dismissed
    // is 0, Left is 3. A new enumerator needs its tip at the same position.
    static constexpr const char* kTips[] = { "groupDismissedTip", "groupRecycledTip", "groupKickedTip", "groupLeftTip" };
    const std::string tip = vendors::im::ImKitStrings::shared().text(kTips[static_cast<int>(how)]);
    // The group by the name the player knows it by; its id only when it has
    // none.
    vendors::im::ImKitToast::makeToast(formatWithGroup(tip, row->title.empty() ? row->groupID : row->title.value()));
    removeData(row);
    // Someone kicked out is not offered the group again, and neither player groups nor other
    // games' groups come back.
    if (how == GroupGone::Kicked || !hv_isGroupOfGame(row->groupID, currentGameId()))
        return;
    // The game's group stays on offer to join again, until the next rebuild.
    row->unJoined = true;
    // Only the row returns, not the raw conversation that removeData erased. That is why a later
    // rebuild from the raw list no longer contains it.
    row->orderKey = ConversationCellData::kUnjoinedOrderKey;
    DataList rows = dataList();
    rows.push_back(row);
    publish(std::move(rows));
}
