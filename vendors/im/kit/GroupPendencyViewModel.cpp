/*
 * Keeps one group's unhandled join requests as a list with a count, and answers them through the
 * IM service. Loading replaces both; accepting and refusing share one path that takes the record
 * off the list before the service is asked. Success posts a notification, on which each subscribed
 * model recounts its own list, while failure loads the list again. The callbacks that need the
 * model hold it weakly, so it may be released while a request is under way.
 */
#include "vendors/im/kit/GroupPendencyViewModel.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/ImKitStrings.h"
#include "vendors/im/kit/ImKitToast.h"

#include "os/foundation/NotificationCenter.h"
#include "os/foundation/SystemLog.h"

#include <algorithm>

namespace vendors::im {

namespace {

// The kit's text with its one placeholder filled.
std::string pendencyFormat(const std::string& key, const std::string& value)
{
    std::string text = ImKitStrings::shared().text(key);
    if (const size_t at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

} // namespace

// The later initializers read application and title rather than the moved-from parameter, so the
// class must declare application first and title before requestMsg. A request without a nickname
// shows the user id as its title, and that title also fills the default message.
GroupPendencyCellData::GroupPendencyCellData(V2TIMGroupApplication from)
    : application(std::move(from))
    , title(application.fromUserNickName.empty() ? application.fromUser : application.fromUserNickName)
    , avatarUrl(application.fromUserFaceUrl)
    , requestMsg(application.requestMsg.empty() ? pendencyFormat("joinGroupRequest", title) : application.requestMsg)
{
}

std::shared_ptr<GroupPendencyViewModel> GroupPendencyViewModel::create(V2TIMManager& manager)
{
    std::shared_ptr<GroupPendencyViewModel> model(new GroupPendencyViewModel(manager));
    // The subscription is made here and not in the constructor, because a weak pointer to the
    // model exists only once a shared pointer owns it.
    std::weak_ptr<GroupPendencyViewModel> weak = model;
    model->m_changedObserver = foundation::NotificationCenter::defaultCenter()
                                   .addObserver(kPendencyChangedNotification,
                                       [weak](const foundation::Notification&) {
                                           if (auto self = weak.lock())
                                               self->recount();
                                       })
                                   .id;
    return model;
}

std::shared_ptr<GroupPendencyViewModel> GroupPendencyViewModel::create()
{
    return create(V2TIMManager::sharedInstance());
}

GroupPendencyViewModel::GroupPendencyViewModel(V2TIMManager& manager)
    : m_manager(manager)
{
}

GroupPendencyViewModel::~GroupPendencyViewModel()
{
    // Ends the subscription made in create; the weak pointer in the observer only keeps it from
    // acting on a destroyed model.
    foundation::NotificationCenter::defaultCenter().removeObserver(foundation::ObserverToken { m_changedObserver });
}

void GroupPendencyViewModel::loadData()
{
    // One load runs at a time, and a call made meanwhile is dropped, not queued. Both callbacks
    // clear the flag, so a failed load does not block later ones.
    if (m_loading)
        return;
    m_loading = true;
    std::weak_ptr<GroupPendencyViewModel> weak = weak_from_this();
    m_manager.getGroupApplicationList(
        [weak](const V2TIMGroupApplicationResult& result) {
            auto self = weak.lock();
            if (!self)
                return;
            Records records;
            for (const V2TIMGroupApplication& application : result.applicationList) {
                // The request names no group, so the reply is narrowed here to this model's group
                // and to applications still waiting for an answer.
                if (application.groupID == self->m_groupId
                    && application.handleStatus == V2TIM_GROUP_APPLICATION_HANDLE_STATUS_UNHANDLED)
                    records.push_back(std::make_shared<GroupPendencyCellData>(application));
            }
            self->m_loading = false;
            // Counted before the move below, after which the size of records can no longer be
            // relied on. The list is set before the count, so whoever reacts to the count finds
            // the new list in place.
            const int count = static_cast<int>(records.size());
            self->m_dataList.set(std::move(records));
            self->m_unReadCnt.set(count);
        },
        [weak](int code, const std::string& desc) {
            if (auto self = weak.lock())
                self->m_loading = false;
            // The list stays as it was; the next load tries again.
            foundation::systemLog("GroupPendencyViewModel: loading the join requests failed: " + std::to_string(code)
                + " " + desc);
        });
}

void GroupPendencyViewModel::acceptData(const std::shared_ptr<GroupPendencyCellData>& record)
{
    answer(record, true);
}

void GroupPendencyViewModel::removeData(const std::shared_ptr<GroupPendencyCellData>& record)
{
    answer(record, false);
}

bool GroupPendencyViewModel::takeOff(const std::shared_ptr<GroupPendencyCellData>& record)
{
    Records records = m_dataList.value();
    // Compares pointers, not contents. Each load creates new record objects, so a record kept from
    // before a reload is not found, and answering it does nothing.
    const auto found = std::find(records.begin(), records.end(), record);
    if (found == records.end())
        return false;
    records.erase(found);
    m_dataList.set(std::move(records));
    // Held at 0, since the count is set separately from the list and must not turn negative.
    m_unReadCnt.set(std::max(0, m_unReadCnt.value() - 1));
    return true;
}

void GroupPendencyViewModel::answer(const std::shared_ptr<GroupPendencyCellData>& listed, bool accept)
{
    // The caller may name the record by the list's own entry, which taking
    // it off the list destroys.
    const std::shared_ptr<GroupPendencyCellData> record = listed;
    // A record that is not (or no longer) listed was answered already; a
    // second answer would lower the count twice.
    if (!record || !takeOff(record))
        return;
    (accept ? record->isAccepted : record->isRejected).set(true);
    // Captures nothing of the model, so the toast and the notification still come if the page and
    // its model are gone by the time the service replies.
    const V2TIMSucc succ = [] {
        ImKitToast::makeToast(ImKitStrings::shared().text("pendencyAnswerSent"));
        foundation::NotificationCenter::defaultCenter().post(kPendencyChangedNotification);
    };
    // The request is still unhandled on the service: loading the list again
    // brings it back, so the pages do not hide a request nobody answered.
    std::weak_ptr<GroupPendencyViewModel> weak = weak_from_this();
    const V2TIMFail fail = [weak](int code, const std::string& desc) {
        ImKitToast::makeToastError(code, desc);
        if (auto self = weak.lock())
            self->loadData();
    };
    if (accept)
        m_manager.acceptGroupApplication(record->application, ImKitStrings::shared().text("pendencyAgreeReason"),
            succ, fail);
    else
        m_manager.refuseGroupApplication(record->application, ImKitStrings::shared().text("pendencyRefuseReason"),
            succ, fail);
}

void GroupPendencyViewModel::recount()
{
    const Records& records = m_dataList.value();
    // Counts from the flags instead of the list's size, so a record already marked as accepted or
    // rejected is left out even while it is still listed.
    const int open = static_cast<int>(std::count_if(records.begin(), records.end(),
        [](const auto& record) { return !record->isAccepted.value() && !record->isRejected.value(); }));
    // Set only when it differs, so a notification that changes nothing here does not set the count
    // again.
    if (open != m_unReadCnt.value())
        m_unReadCnt.set(open);
}

} // namespace vendors::im
