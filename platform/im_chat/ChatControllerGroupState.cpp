// The chat screen's group state: the tip that counts the join requests
// waiting for an answer, and the all-mute cover over the input bar that the
// group's all-mute tip switches.

#include "platform/im_chat/ChatController.h"

#include "platform/im_chat/ChatInputBar.h"
#include "platform/im_chat/HVGroupAllMuteModel.h"
#include "platform/im_chat/ImKitEntry.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVLogManager.h"
#include "platform/core/HVPageRoute.h"
#include "platform/core/HVModelMapper.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/GroupPendencyViewModel.h"

#include "os/foundation/NotificationCenter.h"
#include "os/ui/Animation.h"
#include "os/ui/Button.h"
#include "os/ui/AttributedString.h"
#include "os/ui/GestureRecognizer.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/Transition.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// Two independent flows meet here, both touching the chat's views only for a conversation with a
// group ID. For join requests, a notification or the initial setup makes the view model load, its
// unread count comes back through an observer, and the tip is laid out again and faded in, or
// hidden at zero; a tap on it opens the request list over the page. For muting, a query of the
// group's information can only raise the cover, while a pushed payload can raise or lower it.
// Callbacks hold a weak reference to m_alive and do nothing once it has expired.
constexpr const char* kRestCustomDataNotification = "V2TIMGroupNotify_onReceiveRESTCustomData";
constexpr double kTipsRightInset = 30;
// The total added to the text's width, so the centred text has 8 on either side.
constexpr double kTipsPadding = 16;
constexpr double kPendencyFadeSeconds = 0.33;

// "入群申请 n": white at 0.8 in the medium system font of 10, the number in
// the theme colour, centred.
ui::AttributedString chatGroupStateTipText(int count)
{
    // The label before the number holds no digits, so the search below can only match the number
    // itself. Offsets are in bytes: with a count of 12 the four three-byte characters and the
    // blank put it at 13, with length 2.
    const std::string number = std::to_string(count);
    const std::string text = "入群申请 " + number;
    const ui::Font font = ui::Font::systemFont(10, ui::FontWeight::Medium);
    ui::AttributedString styled(text, ui::Color::colorWithWhite(1, 0.8), font);
    styled.setColor(hv_themeColor(), { text.find(number), number.size() });
    ui::ParagraphStyle centred;
    centred.alignment = ui::TextAlignment::Center;
    styled.setParagraphStyle(centred);
    return styled;
}

} // namespace

// The order matters: the tip view exists before the count is observed, because showPendencyCount
// returns without it, and the observer is in place before the first load, so that load's result is
// not missed. Without a group or a view model nothing is built or registered.
void ChatController::setUpGroupState()
{
    if (m_conversationData.groupID.empty() || !m_pendencyViewModel)
        return;
    // The tip is a dark bubble holding one line of text.
    m_tipsView = std::make_shared<ui::View>(ui::Rect {});
    m_tipsView->setBackgroundColor(hv_mediumDarkBgColor());
    m_tipsView->setCornerRadius(kTipsHeight / 2);
    m_tipsLabel = std::make_shared<ui::Label>();
    m_tipsView->addSubview(m_tipsLabel);
    std::weak_ptr<bool> alive = m_alive;
    m_tipsView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this, alive](ui::GestureRecognizer&) {
        if (alive.lock())
            openPendency();
    }));
    view()->addSubview(m_tipsView);
    // The width stays zero and the view transparent until a count other than zero arrives;
    // showPendencyCount then sets the real frame.
    m_tipsView->setFrame({ 0, 0, 0, kTipsHeight });
    m_tipsView->setAlpha(0);

    m_pendencyCountToken = m_pendencyViewModel->unReadCnt().observe([this, alive](const int& count) {
        if (alive.lock())
            showPendencyCount(count);
    });
    getPendencyList();

    foundation::NotificationCenter& centre = foundation::NotificationCenter::defaultCenter();
    m_groupStateObservers.push_back(
        centre.addObserver(ImKitNotification_onReceiveJoinApplication, [this, alive](const foundation::Notification&) {
            if (alive.lock())
                getPendencyList();
        }));
    m_groupStateObservers.push_back(
        centre.addObserver(kRestCustomDataNotification, [this, alive](const foundation::Notification& notification) {
            if (alive.lock())
                resetApiNotification(notification);
        }));
}

// Undoes the registrations of setUpGroupState. The list is emptied and the count token zeroed, so
// a second call removes nothing twice; the tip view itself stays.
void ChatController::removeGroupStateObservers()
{
    for (const foundation::ObserverToken& token : m_groupStateObservers)
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
    m_groupStateObservers.clear();
    if (m_pendencyViewModel && m_pendencyCountToken)
        m_pendencyViewModel->unReadCnt().removeObserver(m_pendencyCountToken);
    m_pendencyCountToken = 0;
}

void ChatController::getPendencyList()
{
    if (m_conversationData.groupID.empty() || !m_pendencyViewModel)
        return;
    m_pendencyViewModel->loadData();
}

// Measures the text first, since the bubble's width and its left edge both depend on it. In a view
// 375 wide, a text of 60 gives a bubble of 76 starting at 375 - 76 - 30 = 269.
void ChatController::showPendencyCount(int count)
{
    if (!m_tipsView)
        return;
    if (count == 0) {
        m_tipsView->setAlpha(0);
        return;
    }
    const ui::AttributedString text = chatGroupStateTipText(count);
    const double width = text.boundingSize({ 0, kTipsHeight }).width + kTipsPadding;
    m_tipsLabel->setAttributedText(text);
    m_tipsView->setFrame({ view()->bounds().width() - width - kTipsRightInset, tipsTop(), width, kTipsHeight });
    m_tipsLabel->setFrame(m_tipsView->bounds());
    // Starting from transparent replays the fade for each new count, even when the tip was already
    // showing.
    m_tipsView->setAlpha(0);
    // The animation holds the tip weakly, so it neither keeps the view alive nor touches one that
    // is gone.
    std::weak_ptr<ui::View> tips = m_tipsView;
    ui::animate(kPendencyFadeSeconds, [tips] {
        if (auto shown = tips.lock())
            shown->setAlpha(1);
    });
}

double ChatController::tipsTop()
{
    // A little below the panel's top bar: ceil(50 × shorter side / 375) in
    // single precision, plus one.
    const ui::Size screen = ui::Screen::mainScreen().bounds().size;
    // Taking the shorter side gives the same result in portrait and landscape. A side of 414 gives
    // 55.2, rounded up to 56, so 57; the single precision drops a tiny double excess that would
    // otherwise push a whole number up by one.
    const double shorter = std::min(screen.width, screen.height);
    return std::ceil(static_cast<float>(50 * shorter / 375)) + 1;
}

void ChatController::openPendency()
{
    // The list goes into the parent of the chat's view, so it covers the whole page and not just
    // the chat panel. It shares the tip's view model.
    ui::View* page = view() ? view()->superview() : nullptr;
    if (!page || !m_pendencyViewModel)
        return;
    std::shared_ptr<ui::View> list = HVPageRoute::makeGroupPendencyView(m_pendencyViewModel);
    if (!list)
        return;
    list->setFrame(page->bounds());
    page->addSubview(list);
    page->bringSubviewToFront(list.get());
    ui::beginTransition(*page, { ui::TransitionType::Fade, ui::TransitionEdge::FromRight, kPendencyFadeSeconds });
}

void ChatController::resetApiNotification(const foundation::Notification& notification)
{
    const nlohmann::json& info = notification.userInfo;
    // The key is checked before it is read, because indexing a const JSON object with a missing
    // key is undefined.
    if (!info.is_object() || !info.contains("groupID"))
        return;
    // A payload for another group, or one without data, leaves the cover as it is.
    if (hv_descriptionOf(info["groupID"]) != m_conversationData.groupID || !info.contains("data"))
        return;
    const nlohmann::json& data = info["data"];
    // COMPAT: every REST custom data of the open group is read as the
    // all-mute tip, whatever its "resetApiType", and the cover lies over the
    // bar of owners and administrators too: the platform server sends no
    // other kind to a group, and its tips name no role to spare.
    const HVGroupAllMuteModel model
        = HVGroupAllMuteModel::fromPayload(data.is_string() ? data.get_ref<const std::string&>() : std::string());
    // This is the path that can take the cover away again: a model that is not muted hides it.
    setAllMuteCoverShown(model.isAllMuted());
}

// Only ever raises the cover. A group that is not muted, a result with an error code, an absent
// mute flag or a failed request leaves the cover's present state alone.
void ChatController::checkGroupAllMute()
{
    if (m_conversationData.groupID.empty())
        return;
    std::weak_ptr<bool> alive = m_alive;
    // Copied into the callback, so the results are matched against the group that was asked about.
    const std::string groupID = m_conversationData.groupID;
    vendors::im::V2TIMManager::sharedInstance().getGroupsInfo(
        { groupID },
        [this, alive, groupID](const std::vector<vendors::im::V2TIMGroupInfoResult>& results) {
            if (!alive.lock())
                return;
            for (const auto& result : results) {
                if (result.resultCode == 0 && result.info.groupID == groupID && result.info.allMuted.value_or(false))
                    setAllMuteCoverShown(true);
            }
        },
        [](int code, const std::string& message) {
            HVLogManager::customLogWithFunction(__func__, __LINE__,
                "group information failed: " + std::to_string(code) + " " + message);
        });
}

void ChatController::setAllMuteCoverShown(bool shown)
{
    if (!m_inputController)
        return;
    // Only a ChatInputBar has the cover; with any other kind of input bar the cast gives null and
    // the call does nothing.
    if (auto bar = std::dynamic_pointer_cast<ChatInputBar>(m_inputController->inputBar()))
        bar->allMuteButton()->setHidden(!shown);
}
