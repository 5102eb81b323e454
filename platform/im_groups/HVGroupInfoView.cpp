/*
 * Lays a group's profile over the chat page by hosting a GroupInfoController and acting as its
 * delegate. The first setGroupId stores the id and builds the bar and the controller; a view model
 * set before or after that reaches the controller either way. Controller callbacks then open the
 * member list or, when this group is quit or dismissed, climb the view tree to the enclosing
 * HVGameChatView and close it.
 */
#include "platform/im_groups/HVGroupInfoView.h"

#include "platform/core/HVFont.h"
#include "platform/im_groups/HVGameChatView.h"
#include "platform/im_groups/HVGroupMemberView.h"
#include "platform/im_groups/HVGroupPageParts.h"

#include "os/ui/Animation.h"
#include "os/ui/VisualEffectView.h"

HVGroupInfoView::HVGroupInfoView(const ui::Rect& frame)
    : ui::View(frame)
{
}

void HVGroupInfoView::setGroupId(const std::string& groupId)
{
    // The controller doubles as the mark of a built page, so a second call leaves even m_groupId
    // as it was.
    if (m_infoController)
        return;
    m_groupId = groupId;
    setupUI();
}

void HVGroupInfoView::setViewModel(std::shared_ptr<vendors::im::GroupPendencyViewModel> viewModel)
{
    m_viewModel = std::move(viewModel);
    if (m_infoController)
        m_infoController->setViewModel(m_viewModel);
}

void HVGroupInfoView::setupUI()
{
    m_bar = HVLevelPageBar::build(*this, "", "groupInfo.back", [this] {
        // The page owns its bar, so it is alive while the button acts.
        backEvent();
    });
    m_infoController = std::make_shared<GroupInfoController>();
    m_infoController->setGroupId(m_groupId);
    // shared_from_this needs a std::shared_ptr owner, so the build runs from setGroupId and not
    // from the constructor.
    m_infoController->setDelegate(std::static_pointer_cast<HVGroupInfoView>(shared_from_this()));
    m_infoController->setViewModel(m_viewModel);
    const std::shared_ptr<ui::View>& content = m_infoController->view();
    content->setBackgroundColor(ui::Color::clearColor());
    m_bar.effectView->contentView()->addSubview(content);
    setNeedsLayout();
}

void HVGroupInfoView::layoutSubviews()
{
    ui::View::layoutSubviews();
    if (!m_infoController)
        return;
    m_bar.layout(*this);
    const ui::Rect area = bounds();
    m_infoController->view()->setFrame({ 0, dp(kContentTop), area.width(), area.height() - dp(kContentTop) });
}

void HVGroupInfoView::backEvent()
{
    hv_fadeOutLevelPage(*this, kFadeSeconds);
}

void HVGroupInfoView::groupInfoControllerDidSelectMembersInGroup(GroupInfoController&, const std::string& groupId)
{
    auto members = std::make_shared<HVGroupMemberView>(bounds());
    members->setGroupId(groupId);
    hv_showGroupOverlay(*this, members);
}

void HVGroupInfoView::groupInfoControllerDidDeleteGroup(GroupInfoController&, const std::string& groupId)
{
    if (groupId == m_groupId)
        backConversationListView();
}

void HVGroupInfoView::groupInfoControllerDidQuitGroup(GroupInfoController&, const std::string& groupId)
{
    if (groupId == m_groupId)
        backConversationListView();
}

void HVGroupInfoView::backConversationListView()
{
    // The chat page may be several levels up, so the next responder of this view and then of each
    // ancestor is tested; without a match nothing closes.
    for (ui::View* current = this; current; current = current->superview()) {
        auto* chat = dynamic_cast<HVGameChatView*>(current->nextResponder());
        if (!chat)
            continue;
        if (m_leaving)
            return;
        // Never reset: a second quit or dismiss callback must not start the chat page's backEvent
        // again.
        m_leaving = true;
        chat->backEvent();
        return;
    }
}
