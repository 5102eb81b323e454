#pragma once

#include "vendors/im/V2TIMConversation.h"
#include "vendors/im/kit/ImKitObservable.h"

#include "os/foundation/NotificationCenter.h"
#include "os/ui/AttributedString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vendors::im {
class ConversationCellData;
}
class HVImReconnectObserver;

// Posted with no object after the IM SDK accepted a pin change; the list
// model orders its rows again.
inline constexpr const char* kTopConversationListChangedNotification = "kTopConversationListChangedNotification";

// The model of the chat tab's group list: pages the player's conversations
// out of the IM SDK, keeps every one received (one per conversation id, in
// order of first arrival), keeps the groups of this game (the game's own
// groups by the shared game-group test, player groups unbound or bound to
// this game), turns them into rows and publishes them, sorted by order key,
// as one new list on every change. When the player has joined no group of
// this game, the game's default group heads the list as an unjoined row. It
// follows the IM entry's conversation and group notifications and the pin
// notification. Create it with create(), which starts the work at once.
// Main thread.
class ConversationListViewModel : public std::enable_shared_from_this<ConversationListViewModel> {
public:
    using CellData = vendors::im::ConversationCellData;
    using DataList = std::vector<std::shared_ptr<CellData>>;

    static constexpr int32_t kPagePullCount = 100;

    // Registers the observers, then checks for the game's groups, which asks
    // for the first page.
    static std::shared_ptr<ConversationListViewModel> create();
    ~ConversationListViewModel();
    ConversationListViewModel(const ConversationListViewModel&) = delete;
    ConversationListViewModel& operator=(const ConversationListViewModel&) = delete;

    int32_t pagePullCount() const { return m_pagePullCount; }
    // The published rows; observers hear the present list at once and each
    // new one after.
    const DataList& dataList() const { return m_dataList.value(); }
    int observeDataList(std::function<void(const DataList&)> observer) { return m_dataList.observe(std::move(observer)); }
    void removeDataListObserver(int token) { m_dataList.removeObserver(token); }
    uint64_t nextSeq() const { return m_nextSeq; }
    bool isFinished() const { return m_isFinished; }
    const std::vector<vendors::im::V2TIMConversation>& localConvList() const { return m_localConvList; }

    // Asks for the next page; nothing once the last page came.
    void loadConversation();
    // Merges the conversations and rebuilds the rows.
    void updateConversation(const std::vector<vendors::im::V2TIMConversation>& conversations);
    // Puts the game's default conversation into the local list when the
    // player has joined no group of the game, then asks for the first page.
    void checkGameConversation();
    // Reads the list anew from the first page, forgetting the conversations
    // held: after a lost IM connection came back, groups may have gone
    // without a word reaching the list.
    void reloadConversations();
    // Whether the conversation stays out of the list.
    bool filteConversation(const vendors::im::V2TIMConversation& conversation) const;
    // Asks for a player group's binding and adds its row when the group is
    // unbound or bound to this game.
    void filteBindGameConversation(const vendors::im::V2TIMConversation& conversation);
    // Takes the row (and every row equal to it) off the list and deletes its
    // conversation in the IM SDK.
    void removeData(const std::shared_ptr<CellData>& data);
    // The first row of the group; null when none.
    std::shared_ptr<CellData> cellDataOf(const std::string& groupID) const;
    // Larger order keys first, compared unsigned; stable.
    static void sortDataList(DataList& list);

    // The pieces of a row.
    std::optional<ui::AttributedString> getLastDisplayString(const vendors::im::V2TIMConversation& conversation) const;
    // The draft's time when there is a draft, else the last message's, else
    // the distant past; nullopt when the draft or message carries no time.
    static std::optional<int64_t> getLastDisplayDate(const vendors::im::V2TIMConversation& conversation);
    static std::vector<uint64_t> getGroupAtMsgSeqList(const vendors::im::V2TIMConversation& conversation);
    static std::string getGroupAtTipString(const vendors::im::V2TIMConversation& conversation);

private:
    enum class GroupGone { Dismissed, Recycled, Kicked, Left };

    ConversationListViewModel() = default;
    void registerObservers();
    std::shared_ptr<CellData> makeRow(const vendors::im::V2TIMConversation& conversation) const;
    void publish(DataList list);
    void onGroupGone(const std::string& groupID, GroupGone how);
    void didTopConversationListChanged();

    int32_t m_pagePullCount = kPagePullCount;
    vendors::im::ImKitObservable<DataList> m_dataList;
    uint64_t m_nextSeq = 0;
    bool m_isFinished = false;
    std::vector<vendors::im::V2TIMConversation> m_localConvList;
    std::vector<foundation::ObserverToken> m_observers;
    std::unique_ptr<HVImReconnectObserver> m_reconnectObserver;
};
