#pragma once

#include "vendors/im/V2TIMGroupTypes.h"
#include "vendors/im/kit/ImKitObservable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vendors::im {

class V2TIMManager;

// One join request as the kit shows it, made from an application of the IM
// SDK: the applicant's name (nickname, else user id), avatar address and
// request text (the kit's "asks to join" text when the applicant wrote
// none), and whether this device accepted or refused it. The flags are
// observable: a row shows "accepted" or "refused" as soon as they change.
// Main thread.
struct GroupPendencyCellData {
    explicit GroupPendencyCellData(V2TIMGroupApplication application);

    V2TIMGroupApplication application;
    std::string title;
    std::string avatarUrl;
    std::string requestMsg;
    ImKitObservable<bool> isAccepted { false };
    ImKitObservable<bool> isRejected { false };
    // What the row's accept button does; set by the page that shows the row.
    std::function<void()> cbuttonSelector;
};

// The unhandled join requests of one group, in the order the IM SDK gives
// them, and their count: what the chat's join-request tip and the review
// pages show. loadData asks the IM SDK for the applications of the groups
// the user manages and keeps the unhandled ones of this group. Accepting or
// refusing a request takes it off the list and lowers the count at once,
// then answers the IM SDK with the kit's reason text; success shows the
// kit's "answer sent" toast and tells every view model of the change (each
// recounts its list), a failure shows the kit's error toast and loads the
// list again, which brings the still unhandled request back. The view model goes to the IM SDK only, never to
// the platform's server. Main thread.
class GroupPendencyViewModel : public std::enable_shared_from_this<GroupPendencyViewModel> {
public:
    // Posted (no object) after an answer to a join request went through.
    static constexpr const char* kPendencyChangedNotification = "ImKitNotification_onGroupPendencyChanged";

    using Records = std::vector<std::shared_ptr<GroupPendencyCellData>>;

    // Talks to the given IM client; the app's is the shared one. The client
    // outlives the view model.
    static std::shared_ptr<GroupPendencyViewModel> create(V2TIMManager& manager);
    static std::shared_ptr<GroupPendencyViewModel> create();
    ~GroupPendencyViewModel();
    GroupPendencyViewModel(const GroupPendencyViewModel&) = delete;
    GroupPendencyViewModel& operator=(const GroupPendencyViewModel&) = delete;

    const std::string& groupId() const { return m_groupId; }
    void setGroupId(const std::string& groupId) { m_groupId = groupId; }

    ImKitObservable<Records>& dataList() { return m_dataList; }
    ImKitObservable<int>& unReadCnt() { return m_unReadCnt; }
    bool isLoading() const { return m_loading; }

    // A load while another is on its way is ignored.
    void loadData();
    void acceptData(const std::shared_ptr<GroupPendencyCellData>& record);
    void removeData(const std::shared_ptr<GroupPendencyCellData>& record);

private:
    explicit GroupPendencyViewModel(V2TIMManager& manager);
    // Takes the record off the list; false when it is not on it.
    bool takeOff(const std::shared_ptr<GroupPendencyCellData>& record);
    void answer(const std::shared_ptr<GroupPendencyCellData>& record, bool accept);
    void recount();

    V2TIMManager& m_manager;
    std::string m_groupId;
    ImKitObservable<Records> m_dataList;
    ImKitObservable<int> m_unReadCnt { 0 };
    bool m_loading = false;
    // The id of the change observer's notification-centre token.
    uint64_t m_changedObserver = 0;
};

} // namespace vendors::im
